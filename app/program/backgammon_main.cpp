// Backgammon: the game program: registers the application factory and runs the framework's entry.
#include "app/k7_app.h"
#include "app/k7_test_control.h"
#include "framework/lum_app.h"
#include "online/online_register.h"
#include "platform/backend.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The factory is registered from this file, which the linker always keeps (a registration
// inside the k7_app library would be dropped with its unreferenced object file).
static const bool s_registered = [] {
  Lum::AppFactory = &CreateApplication;
  RegisterOnlineScreens();
  return true;
}();

namespace {

// SIGINT and SIGTERM end the game as its close button does (the options are saved on the way
// out). They are blocked in every thread and taken by one waiting thread, which posts the close
// request; SIGUSR1 ends that thread when the program ends by itself.
class SignalWaiter {
 public:
  SignalWaiter() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    sigaddset(&m_set, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    m_thread = std::thread([this] { Run(); });
  }
  ~SignalWaiter() {
    pthread_kill(m_thread.native_handle(), SIGUSR1);
    m_thread.join();
  }
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;

 private:
  void Run() {
    for (;;) {
      int signal = 0;
      if (sigwait(&m_set, &signal) != 0) continue;
      if (signal == SIGUSR1) return;
      if (!bg::input::CloseButton()) std::_Exit(128 + signal);  // no window yet: nothing to save
    }
  }

  sigset_t m_set;
  std::thread m_thread;
};

}  // namespace

int main() {
  (void)s_registered;
  const char* backend = std::getenv("BACKGAMMON_BACKEND");
  bool headlessAsked = backend != nullptr && std::strcmp(backend, "headless") == 0;
  SignalWaiter signals;
  if (!headlessAsked && bg::backend::GetKind() != bg::backend::Kind::Desktop) {
    std::fprintf(stderr,
                 "Backgammon: cannot open a window: no display (set DISPLAY or WAYLAND_DISPLAY to a running "
                 "desktop; BACKGAMMON_BACKEND=headless runs without a window).\n");
    return 1;
  }
  K7TestControl::StartFromEnvironment();
  int result = WinMain(nullptr, nullptr, nullptr, SW_SHOW);
  K7TestControl::Stop();
  return result;
}
