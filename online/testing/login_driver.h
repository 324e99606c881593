// LoginDriver: plays the player of the login screen in tests: presses GUEST or NEXT, reads the
// boxes that open and answers them. Beside it, the set-up the online tests share: the started
// application without its splash, and the server settings pointed at a local port.
#pragma once

#include "app/k7_message_box.h"
#include "app/k7_test_app.h"
#include "app/wnd_compositor.h"
#include "framework/lum_messages.h"
#include "online/wnd_login.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace online_test {

// The application with a hook into the idle time of every message loop.
class LoginTestApp : public K7TestApp {
 public:
  int OnIdle(int count) override {
    if (onIdle) onIdle();
    return K7TestApp::OnIdle(count);
  }
  std::function<void()> onIdle;
};

// Starts the application and closes its first screen, for tests that open their own; the
// result of Start.
inline int StartWithoutSplash(K7TestApp* app) {
  const int started = app->Start();
  if (WndCompositor* splash = app->SetSplash(nullptr)) {
    splash->Close();
    delete splash;
  }
  return started;
}

// Points the program at 127.0.0.1:`port`, with one reconnect after `reconnectDelayMs`.
inline void PointServerAt(K7TestApp* app, int port, int reconnectDelayMs) {
  NetClientParams* server = app->GetOptions()->GetServerSettings();
  std::memset(server, 0, sizeof *server);
  std::snprintf(server->ip, sizeof server->ip, "127.0.0.1");
  server->port = port;
  server->reconnectCount = 1;
  server->reconnectDelay = reconnectDelayMs;
}

// A plain screen that owns a modal login run.
class OwnerScreen : public WndCompositor {
 public:
  OwnerScreen() : WndCompositor(40, 0, 0, 240, 320, nullptr) {}
};

class LoginDriver {
 public:
  // A box whose text holds `text` is ended with `result` (after `before` ran); with kLeaveOpen
  // only `before` runs and the box stays for the network to end.
  static constexpr int kLeaveOpen = -1000000;
  struct Answer {
    std::u16string text;
    int result;
    std::function<void()> before = nullptr;
  };

  explicit LoginDriver(LoginTestApp* app) : m_app(app) {
    m_app->onIdle = [this] { Play(); };
  }
  ~LoginDriver() { m_app->onIdle = nullptr; }

  // Runs a login modally over an owner screen, pressing GUEST or NEXT at the first idle
  // moment; the result of the run (0 when the flow left the screen idle). A run that lasts
  // longer than `limitMs` on the platform clock is ended with every box cancelled.
  int RunModalLogin(bool guest, DWORD limitMs = 60000) {
    OwnerScreen owner;
    owner.Open();
    auto login = std::make_unique<WndLogin>(&owner);
    bool pressed = false;
    const DWORD start = GetTickCount();
    timedOut = false;
    m_app->onIdle = [&] {
      if (GetTickCount() - start > limitMs) {
        // Too long: the boxes are cancelled one by one, then the screen's own loop ends.
        timedOut = true;
        answers.clear();
        if (LumCompositor* top = GetTopmostScreen(); top != nullptr && top != &owner) top->EndModal(IDCANCEL, true);
        return;
      }
      if (!pressed && GetTopmostScreen() == login.get()) {
        pressed = true;
        if (guest) {
          login->OnGuestClicked(m_app, nullptr, LUMN_CLICKED);
        } else {
          login->OnNextClicked(m_app, nullptr, LUMN_CLICKED);
        }
        if (login->IsRunning()) login->EndModal(0, false);
        return;
      }
      Play();
    };
    const int result = login->RunModal();
    m_app->onIdle = [this] { Play(); };
    login.reset();
    owner.Close();
    return result;
  }

  void Play() {
    auto* box = dynamic_cast<K7MessageBox*>(GetTopmostScreen());
    if (box == nullptr || !box->IsRunning()) return;
    const std::u16string text = box->GetText();
    if (seen.empty() || seen.back() != text) {
      seen.push_back(text);
      if (onNewBox) onNewBox(box);
    }
    if (!answers.empty() && text.find(answers.front().text) != std::u16string::npos) {
      const int result = answers.front().result;
      if (answers.front().before) answers.front().before();
      answers.pop_front();
      if (result != kLeaveOpen) box->EndModal(result, true);
    }
  }

  bool Saw(const std::u16string& part) const {
    for (const auto& text : seen)
      if (text.find(part) != std::u16string::npos) return true;
    return false;
  }

  std::deque<Answer> answers;
  std::vector<std::u16string> seen;
  std::function<void(K7MessageBox*)> onNewBox;  // a box that opened or changed its text
  bool timedOut = false;

 private:
  LoginTestApp* m_app;  // not owned
};

}  // namespace online_test
