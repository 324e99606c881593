// ClubScreenTest: the fixture of the screens' tests against a real club server on the real
// clock: the started application without its splash, a club process with its own data folder,
// the program pointed at it, and a login driver for the sign-in.
#pragma once

#include "app/k7_test_support.h"
#include "online/online_session.h"
#include "online/testing/login_driver.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace online_test {

class ClubScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    char pattern[] = "/tmp/bg-club-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_clubData = pattern;
    ASSERT_EQ(StartWithoutSplash(&m_app), 1);
  }
  // The club's data stays for a look when the test failed.
  void TearDown() override {
    m_app.onIdle = nullptr;
    if (WndCompositor* lobby = m_app.SetLobby(nullptr)) {
      lobby->Close();
      delete lobby;
    }
    OnlineSession::Drop();
    m_club.Stop();
    std::error_code ignored;
    if (HasFailure()) {
      std::fprintf(stderr, "club data kept in %s\n", m_clubData.c_str());
    } else {
      std::filesystem::remove_all(m_clubData, ignored);
    }
  }

  // Starts the club with `flags` and registration open, and points the program at it.
  void StartClub(std::vector<std::string> flags = {}) {
    flags.insert(flags.end(), {"--allow-registration", "1"});
    ASSERT_TRUE(m_club.Start(m_clubData, flags));
    PointAt(m_club.Port());
  }
  void PointAt(int port) { PointServerAt(&m_app, port, 300); }

  // Pumps on the real clock until `done` or `limitMs` passed; the result of `done`.
  bool PumpUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      m_app.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  LoginTestApp m_app;
  LoginDriver m_driver{&m_app};
  club_test::ClubProcess m_club;
  std::string m_clubData;
};

}  // namespace online_test
