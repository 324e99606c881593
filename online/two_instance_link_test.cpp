// Two programs at one table while links break: a brief cut, the main menu over the table, the same
// account signing in elsewhere.
#include "online/testing/two_instance_fixture.h"

namespace online_test {
namespace {

TEST_F(TwoInstanceClubTest, PlayNowLinkCutBrieflyAndMainMenuDuringTheOpponentsTurn) {
  club_test::TcpRelay relay(m_club.Port());
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", relay.Port());
  SeatTwoGuests(a, b);
  if (HasFatalFailure()) return;
  int turns = 0;
  // A few turns, then B's link is cut: play goes on after the transport reconnects, no box.
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState&) { return turns >= 4; }, 60000, &turns));
  const int connections = relay.Connections();
  relay.Cut();
  const int before = turns;
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState&) { return turns >= before + 4; }, 90000, &turns))
      << a.State().Brief() << "\n" << b.State().Brief();
  EXPECT_GT(relay.Connections(), connections);  // B came back through the relay
  EXPECT_TRUE(AtTable(b.State()));
  EXPECT_EQ(b.State().Int("resyncs"), 0);

  // MAIN MENU while B is to move; B's turn ends; RESUME shows the position the table now holds
  // (a new one unless B could not move).
  ASSERT_TRUE(PlayUntil({&a, &b}, a,
                        [](const InstanceState& s) { return Playing(s) && s.Is("userturn", "0") && s.Is("busy", "0"); },
                        60000, &turns));
  ASSERT_TRUE(a.TapComponent({kTableMenuButton}));
  ASSERT_TRUE(a.TapComponent({kTableMenu, kMenuMainMenu}));
  InstanceState state;
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 5000, &state)) << state.Brief();
  const std::string shownBefore = state.Get("opponent");
  const int bMoves = turns;
  ASSERT_TRUE(PlayUntil({&b}, a, [](const InstanceState& s) { return s.Is("userturn", "1") && s.Is("busy", "0"); },
                        60000, &turns))
      << a.State().Brief() << "\n" << b.State().Brief();
  const std::string afterTurn = a.State().Get("opponent");
  a.SavePng("main_menu_over_the_table", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kMainMenuResume}));
  ASSERT_TRUE(a.WaitScreen("WndGameOnline", 5000, &state)) << state.Brief();
  EXPECT_EQ(state.Get("opponent"), afterTurn);
  if (turns > bMoves) {
    EXPECT_NE(state.Get("opponent"), shownBefore);  // B moved
  }
  a.SavePng("resumed_table", BG_SCREENSHOT_DIR);
}

TEST_F(TwoInstanceClubTest, TheSameAccountSigningInOnAnotherInstance) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance c(BACKGAMMON_PATH, "c", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_EQ(a.Stop(), 0);
  // The other instance has the same data, so the same guest identity.
  std::filesystem::copy(a.Folder() + "/home", c.Folder() + "/home",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_TRUE(c.Start());

  // In the lobby: string 10, then the main menu.
  SignInAsGuest(c);
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("signed  in  on  another  device"); }, 20000, &state))
      << state.Brief();
  ASSERT_TRUE(a.AnswerBox(kIdOk));
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("online"), 0);

  // At a table: the table's box, then the main menu with no game.
  ASSERT_GT(CreateTable(c), 0);
  SignInAsGuest(a);
  ASSERT_TRUE(c.WaitFor([](const InstanceState& s) { return s.BoxHas("signed  in  on  another  device"); }, 20000, &state))
      << state.Brief();
  c.SavePng("signed_in_elsewhere_at_the_table", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(c.AnswerBox(kIdOk));
  ASSERT_TRUE(c.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_FALSE(state.Has("game"));
  EXPECT_TRUE(InLobby(a.State()));
}

}  // namespace
}  // namespace online_test
