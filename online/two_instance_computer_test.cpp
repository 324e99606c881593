// One program against the server's computer opponent: a whole game, and the server stopped and
// restarted under a running table.
#include "online/testing/two_instance_fixture.h"

namespace online_test {
namespace {

TEST_F(TwoInstanceClubTest, TheComputerOpponentPlayedToTheEnd) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  // Read before the table exists, so the differences checked at the end cover the whole game and
  // the guest's starting balance need not be known.
  const InstanceState before = a.State();
  ASSERT_GT(CreateTable(a), 0);
  ASSERT_TRUE(a.TapComponent({kTablePlayBot}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("p1kind"), 2) << state.Brief();  // the computer
  const auto started = std::chrono::steady_clock::now();
  int turns = 0;
  std::string why;
  // Only this program is driven, because the server moves for the computer. The limit is 240 s,
  // and why carries the reason into the failure message.
  ASSERT_TRUE(PlayToTheEnd({&a}, 240000, &turns, &why)) << why;
  std::fprintf(stderr, "game against the computer: %d turns in %.1f s\n", turns,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  const InstanceState after = a.State();
  EXPECT_EQ(after.Int("played"), before.Int("played") + 1);
  // Either side may win, so only the size of the change is checked: a balance of 500 may become
  // 510 or 490, and both give 10.
  EXPECT_EQ(std::abs(after.Int("balance") - before.Int("balance")), 10);
}

TEST_F(TwoInstanceClubTest, ServerStoppedShowsTheLostConnectionBoxThenSignInAgainAfterItsRestart) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_GT(CreateTable(a), 0);
  ASSERT_TRUE(a.TapComponent({kTablePlayBot}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  int turns = 0;
  // The condition reads turns by reference while PlayUntil counts through the pointer, so it sees
  // the current count. Two turns make sure that the server stops under a game in progress.
  ASSERT_TRUE(PlayUntil({&a}, a, [&](const InstanceState&) { return turns >= 2; }, 60000, &turns));

  // Kept for the restart: the program runs on with the port it was given when it was constructed,
  // so the new server must listen on the same one or the second sign-in cannot reach it.
  const int port = m_club.Port();
  m_club.Stop();
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("Connection  lost"); }, 30000, &state))
      << state.Brief();
  a.SavePng("lost_connection_box", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.AnswerBox(kIdOk));
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_FALSE(state.Has("game"));
  EXPECT_EQ(state.Int("online"), 0);

  // The same data folder is used again, so the restarted server finds the accounts of the first
  // run.
  ASSERT_TRUE(m_club.Start(m_clubData, {"--allow-registration", "1", "--port", std::to_string(port)}));
  SignInAsGuest(a);
  EXPECT_TRUE(InLobby(a.State()));
}

TEST_F(TwoInstanceClubTest, SettingsOpenAtTheTableWhileTheConnectionDropsCloseFirst) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_GT(CreateTable(a), 0);
  ASSERT_TRUE(a.TapComponent({kTablePlayBot}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  ASSERT_TRUE(a.TapComponent({kTableMenuButton}));
  ASSERT_TRUE(a.TapComponent({kTableMenu, kMenuSettings}));
  ASSERT_TRUE(a.WaitScreen("WndOptions", 5000, &state)) << state.Brief();
  // Stopped while the settings cover the table, so the lost connection has to be handled with
  // another screen on top of the game.
  m_club.Stop();
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("Connection  lost"); }, 30000, &state))
      << state.Brief();
  ASSERT_TRUE(a.AnswerBox(kIdOk));
  // The settings were closed before the box: the main menu comes next, not the settings.
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_TRUE(state.Is("screen", "WndMainMenu"));
  EXPECT_FALSE(state.Has("game"));
}

}  // namespace
}  // namespace online_test
