// Backend selection and the headless backend (no window, scripted input, readable frame buffer).
#include "platform/backend.h"

#include "platform/wide_string.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace bg::backend {

// Made by backend_sdl.cpp; null when no display can be opened.
std::unique_ptr<Backend> MakeDesktopBackend();

namespace {

std::mutex g_headlessMutex;  // guards the message-box record below
int g_answer = IDOK;
int g_boxCount = 0;
std::u16string g_lastText;
std::u16string g_lastCaption;

// Stands in for a window by doing nothing, except that message boxes are recorded. The record
// lives in the variables above and not in the object, so the bg::headless functions reach it
// without a backend.
class HeadlessBackend final : public Backend {
 public:
  Kind GetKind() const override { return Kind::Headless; }
  void OnShow(HWND, const std::u16string&) override {}
  void OnMinimize(HWND) override {}
  void OnRaise(HWND) override {}
  void OnDestroy(HWND) override {}
  void PumpEvents() override {}
  DWORD GetPollInterval() const override { return 0; }
  void Present() override {}
  int ShowMessageBox(const std::u16string& text, const std::u16string& caption, UINT) override {
    // The lock is held until the line is written, so the count, the texts and the output of one
    // box stay together.
    std::lock_guard lock(g_headlessMutex);
    ++g_boxCount;
    g_lastText = text;
    g_lastCaption = caption;
    WriteMessageBoxLine(text, caption);
    // The answer is the same whatever buttons the box asked for.
    return g_answer;
  }
};

std::mutex g_mutex;  // guards g_backend and g_noDisplay
std::unique_ptr<Backend> g_backend;
bool g_noDisplay = false;

// The caller must hold g_mutex, which is not recursive, so this function cannot lock it itself.
// Once a backend exists the environment is not read again.
Backend& CurrentLocked() {
  if (g_backend) return *g_backend;
  const char* choice = std::getenv("BACKGAMMON_BACKEND");
  if (choice != nullptr && std::strcmp(choice, "headless") == 0) {
    g_backend = std::make_unique<HeadlessBackend>();
    return *g_backend;
  }
  if (choice != nullptr && *choice != 0 && std::strcmp(choice, "desktop") != 0)
    std::fprintf(stderr, "backend: unknown BACKGAMMON_BACKEND \"%s\", using desktop\n", choice);
  g_backend = MakeDesktopBackend();
  // The headless backend fills the gap so that a reference can be returned in every case; the flag
  // keeps the difference visible.
  if (!g_backend) {
    g_noDisplay = true;
    g_backend = std::make_unique<HeadlessBackend>();
  }
  return *g_backend;
}

}  // namespace

void WriteMessageBoxLine(const std::u16string& text, const std::u16string& caption) {
  std::string line = bg::ToUtf8(caption) + ": " + bg::ToUtf8(text);
  // Runs before the final line break is added, which would otherwise become a space too. "a\r\nb"
  // gives two spaces.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The lock ends with the return, so the reference holds only until UseHeadless replaces a desktop
// backend.
Backend& Current() {
  std::lock_guard lock(g_mutex);
  return CurrentLocked();
}

Kind GetKind() {
  return Current().GetKind();
}

bool NoDisplay() {
  std::lock_guard lock(g_mutex);
  // Called for its effect: the flag means something only after the choice is made.
  CurrentLocked();
  return g_noDisplay;
}

void UseHeadless() {
  std::lock_guard lock(g_mutex);
  // Cleared before the early return, so a headless backend that stood in for a missing display
  // counts as chosen from here on.
  g_noDisplay = false;
  if (g_backend && g_backend->GetKind() == Kind::Headless) return;
  g_backend = std::make_unique<HeadlessBackend>();
}

}  // namespace bg::backend

namespace bg::headless {

void SetMessageBoxAnswer(int answer) {
  std::lock_guard lock(bg::backend::g_headlessMutex);
  bg::backend::g_answer = answer;
}

int GetMessageBoxCount() {
  std::lock_guard lock(bg::backend::g_headlessMutex);
  return bg::backend::g_boxCount;
}

std::u16string GetLastMessageBoxText() {
  std::lock_guard lock(bg::backend::g_headlessMutex);
  return bg::backend::g_lastText;
}

std::u16string GetLastMessageBoxCaption() {
  std::lock_guard lock(bg::backend::g_headlessMutex);
  return bg::backend::g_lastCaption;
}

}  // namespace bg::headless
