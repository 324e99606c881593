// Two named players store a game, leave, sign in again and restore it.
#include "online/testing/two_instance_fixture.h"

namespace online_test {
namespace {

TEST_F(TwoInstanceClubTest, StoreLeaveSignInAgainAndRestoreTheSamePosition) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // The flag is true for this first sign-in and false when the same names come back after leaving.
  SignInByName(a, "anna", true);
  AnswerLobbyBox(a);
  SignInByName(b, "bert", true);
  AnswerLobbyBox(b);
  const int table = CreateTable(a);
  ASSERT_GT(table, 0);
  ASSERT_NE(RefreshedTables(b), "");
  ASSERT_TRUE(b.TapComponent({kLobbyPlayNow}));
  InstanceState state;
  ASSERT_TRUE(b.WaitFor(Playing, 20000, &state)) << state.Brief();
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  int turns = 0;
  // Three turns take the position away from the opening one, and the stop comes with A on turn at
  // bstate 1, so A is the one to open the menu and ask.
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState& s) { return turns >= 3 && s.MyTurn() && s.Int("bstate") == 1; }, 60000, &turns));

  // A asks to store, B consents.
  ASSERT_TRUE(a.TapComponent({kTableMenuButton}));
  ASSERT_TRUE(a.TapComponent({kTableMenu, kMenuStore}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.BoxHas("requests to store"); }, 20000, &state)) << state.Brief();
  b.SavePng("store_consent", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(b.AnswerBox(kIdYes));
  for (GameInstance* p : {&a, &b}) {
    // Stage and box are both required, and in both programs, before the test goes on to read the
    // stored positions.
    ASSERT_TRUE(p->WaitFor([](const InstanceState& s) { return s.Int("storestage") == 2 && s.BoxHas("successfully stored"); },
                           20000, &state))
        << state.Brief();
    ASSERT_TRUE(p->AnswerBox(kIdOk));
  }
  // Taken after both boxes are answered and before anyone leaves; these are the positions that the
  // restored table is measured against.
  const InstanceState storedA = a.State();
  const InstanceState storedB = b.State();

  // Both leave, keeping the stored game (YES to "Access this game on your next login?").
  for (GameInstance* p : {&a, &b}) {
    ASSERT_TRUE(p->TapComponent({kTableMenuButton}));
    ASSERT_TRUE(p->TapComponent({kTableMenu, kMenuLeaveTable}));
    // Leaving asks two questions in a row. The first confirms leaving, the second decides whether
    // the stored game is offered again, so both need YES for the restore below.
    ASSERT_TRUE(p->WaitFor([](const InstanceState& s) { return s.BoxHas("leave"); }, 10000, &state)) << state.Brief();
    ASSERT_TRUE(p->AnswerBox(kIdYes));
    ASSERT_TRUE(p->WaitFor([](const InstanceState& s) { return s.BoxHas("Access this game"); }, 10000, &state)) << state.Brief();
    p->SavePng("leave_stored_game", BG_SCREENSHOT_DIR);
    ASSERT_TRUE(p->AnswerBox(kIdYes));
    ASSERT_TRUE(p->WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  }

  // Both sign in again and play the stored game out: the same position.
  for (GameInstance* p : {&a, &b}) {
    SignInByName(*p, p == &a ? "anna" : "bert", false);
    ASSERT_TRUE(p->WaitFor([](const InstanceState& s) { return s.BoxHas("play out last stored"); }, 20000, &state))
        << state.Brief();
    if (p == &a) p->SavePng("stored_game_question", BG_SCREENSHOT_DIR);
    ASSERT_TRUE(p->AnswerBox(kIdYes));
    // The players return one after the other, so A sits here without an opponent. Waiting for
    // Playing inside this loop would time out for A before B had signed in; that wait comes after
    // the loop.
    ASSERT_TRUE(p->WaitFor(AtTable, 20000, &state)) << state.Brief();
    if (p == &a) p->SavePng("restore_overlay", BG_SCREENSHOT_DIR);
  }
  // The stage was 2 after storing. Waiting for 0 and for busy 0 keeps the positions from being
  // read while the restore is still under way.
  auto restored = [](const InstanceState& s) { return Playing(s) && s.Int("storestage") == 0 && s.Is("busy", "0"); };
  InstanceState ra, rb;
  ASSERT_TRUE(a.WaitFor(restored, 20000, &ra)) << ra.Brief();
  ASSERT_TRUE(b.WaitFor(restored, 20000, &rb)) << rb.Brief();
  a.SavePng("restored_table", BG_SCREENSHOT_DIR);
  EXPECT_EQ(ra.Int("table"), storedA.Int("table"));
  // Each program is compared with its own snapshot, because user and opponent are seen from its
  // own side of the board.
  EXPECT_EQ(ra.Get("user"), storedA.Get("user"));
  EXPECT_EQ(ra.Get("opponent"), storedA.Get("opponent"));
  EXPECT_EQ(rb.Get("user"), storedB.Get("user"));
  EXPECT_EQ(rb.Get("opponent"), storedB.Get("opponent"));
  // And play goes on from there.
  const int before = turns;
  // The count runs on from the first part, so the goal is relative: with 3 turns before storing,
  // play must reach 5. This shows that the restored game can be played and not just displayed.
  EXPECT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState&) { return turns >= before + 2; }, 60000, &turns));
}

}  // namespace
}  // namespace online_test
