// Two programs at a match with the move clock and the cube, and a reserve running out.
#include "online/testing/two_instance_fixture.h"

namespace online_test {
namespace {

TEST_F(TwoInstanceClubTest, AThreePointMatchWithTheMoveClockADoubleTakenAndOnePassed) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  SignInAsGuest(a);
  SignInAsGuest(b);
  const InstanceState a0 = a.State(), b0 = b.State();
  // A three-point match on the normal clock.
  ASSERT_TRUE(a.TapComponent({kLobbyCreate}));
  ASSERT_TRUE(a.TapComponent({kCreateMatch}));
  // Two taps bring the match length down to the 3 points that both programs are checked for at the
  // table.
  ASSERT_TRUE(a.TapComponent({kCreatePointsDown}));
  ASSERT_TRUE(a.TapComponent({kCreatePointsDown}));
  ASSERT_TRUE(a.TapComponent({kCreateDone}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Is("top", "WndGameOnline"); }, 20000, &state))
      << state.Brief();
  EXPECT_EQ(state.Int("matchlength"), 3);
  // A's table must be in B's list before PLAY NOW; an empty list fails here and not after a 20 s
  // wait for a game.
  ASSERT_NE(RefreshedTables(b), "");
  ASSERT_TRUE(b.TapComponent({kLobbyPlayNow}));
  ASSERT_TRUE(b.WaitFor(Playing, 20000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("matchlength"), 3);
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();

  // Whoever may double before a roll doubles; the first offer is taken, every later one passed.
  int taken = 0, passed = 0, turns = 0;
  bool clockShown = false;
  // Index 0 is A and 1 is B. An entry turns true once that program is back in the lobby, and from
  // then on it is skipped.
  std::vector<bool> done(2, false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(200);
  while ((!done[0] || !done[1]) && std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 2; ++i) {
      GameInstance& p = i == 0 ? a : b;
      if (done[i]) continue;
      // Each pass acts on a freshly read state. After a box answer or a tap on the cube, continue
      // skips PlayStep, which would otherwise act on a state that is already out of date.
      InstanceState s = p.State();
      ASSERT_TRUE(s.valid) << p.Describe();
      if (InLobby(s)) {
        done[i] = true;
        continue;
      }
      // The box is looked for before the turn, since the player who must answer is not the one who
      // doubled. Both programs share the counter: the first offer finds taken at 0 and gets YES,
      // the next finds 1 and gets NO, whichever side receives it.
      if (s.BoxHas("requests doubling")) {
        if (taken == 0) {
          p.SavePng("double_offered", BG_SCREENSHOT_DIR);
          ASSERT_TRUE(p.AnswerBox(kIdYes));
          ++taken;
        } else {
          ASSERT_TRUE(p.AnswerBox(kIdNo));
          ++passed;
        }
        continue;
      }
      // There is no continue here: the result box is only pictured, and PlayStep below still gets
      // this state to carry on from.
      if (s.BoxHas("match")) p.SavePng("match_result", BG_SCREENSHOT_DIR);
      if (AtTable(s) && s.MyTurn() && s.Int("bstate") == 1) {
        if (!clockShown && Shown(p, kTableMoveClock)) {
          clockShown = true;
          p.SavePng("playing_with_the_clock", BG_SCREENSHOT_DIR);
        }
        const int access = s.Int("cubeaccess");
        // Only these two access values let this player turn the cube, and 64 is its highest value,
        // so at 64 the turn goes on to PlayStep.
        if ((access == 1 || access == 3) && s.Int("cube") < 64) {
          ASSERT_TRUE(p.TapComponent({kTableCube}));
          continue;
        }
      }
      ASSERT_TRUE(PlayStep(p, s, &turns)) << s.Brief();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The loop also ends when its 200 s are over, so this tells a finished match from one that ran
  // out of time.
  ASSERT_TRUE(done[0] && done[1]) << a.State().Brief() << "\n" << b.State().Brief();
  EXPECT_TRUE(clockShown);
  EXPECT_EQ(taken, 1);
  // How many offers follow the first depends on the dice, so only a lower bound can be checked.
  EXPECT_GE(passed, 1);
  const int aGain = a.State().Int("balance") - a0.Int("balance");
  const int bGain = b.State().Int("balance") - b0.Int("balance");
  // The stake is booked once for the whole match: 10 changes hands, however many games were played
  // and wherever the cube stood.
  EXPECT_TRUE((aGain == 10 && bGain == -10) || (aGain == -10 && bGain == 10)) << aGain << " " << bGain;
  EXPECT_GT(a.State().Int("played"), a0.Int("played"));
}

TEST_F(TwoInstanceClubTest, AReserveRunningOutEndsTheGame) {
  // The server's clocks at a fiftieth: the fast clock gives 0.3 s a move and 3 s of reserve.
  m_club.Stop();
  // The scale multiplies the clock times: 15 s a move becomes 0.3 s, and 150 s of reserve becomes
  // 3 s.
  ASSERT_TRUE(m_club.Start(m_clubData, {"--allow-registration", "1", "--time-scale", "0.02"}));
  // Constructed after the restart, because no port is passed to the server and Port() must give
  // the one it uses now.
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  SignInAsGuest(a);
  SignInAsGuest(b);
  const InstanceState a0 = a.State(), b0 = b.State();
  ASSERT_TRUE(a.TapComponent({kLobbyCreate}));
  ASSERT_TRUE(a.TapComponent({kCreateFast}));
  ASSERT_TRUE(a.TapComponent({kCreateDone}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Is("top", "WndGameOnline"); }, 20000, &state))
      << state.Brief();
  ASSERT_NE(RefreshedTables(b), "");
  ASSERT_TRUE(b.TapComponent({kLobbyPlayNow}));
  // Nobody moves: the first player's clock runs out and the game ends with its result box.
  InstanceState sa, sb;
  // Neither program is waited for as playing first: with about 3.3 s on the clock the game could
  // be over before such a wait saw it.
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("Would you like"); }, 30000, &sa)) << sa.Brief();
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.BoxHas("Would you like"); }, 30000, &sb)) << sb.Brief();
  a.SavePng("result_after_a_time_out", BG_SCREENSHOT_DIR);
  const bool aLost = sa.BoxHas("Opponent won");
  // Each program words the result from its own side, so exactly one of the two boxes may say that
  // the opponent won.
  EXPECT_NE(aLost, sb.BoxHas("Opponent won"));
  // The balances come from the states caught with the result box still open, so the stake must be
  // booked by then. If A lost, A shows -10 and B +10.
  EXPECT_EQ(sa.Int("balance") - a0.Int("balance"), aLost ? -10 : 10);
  EXPECT_EQ(sb.Int("balance") - b0.Int("balance"), aLost ? 10 : -10);
  ASSERT_TRUE(a.AnswerBox(kIdNo));
  ASSERT_TRUE(b.AnswerBox(kIdNo));
  AnswerLobbyBox(a);
  AnswerLobbyBox(b);
}

}  // namespace
}  // namespace online_test
