// A whole single game for a stake between two programs: created, found, filtered, joined and played to
// the end, with both accounts booked.
#include "online/testing/two_instance_fixture.h"

namespace online_test {
namespace {

TEST_F(TwoInstanceClubTest, CreateForAStakeFindFilterJoinAndPlayToTheEnd) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  SignInAsGuest(a);
  SignInAsGuest(b);
  const InstanceState a0 = a.State();
  const InstanceState b0 = b.State();

  // A creates a single game for a stake of 15 (the default 10 and five steps up).
  ASSERT_TRUE(a.TapComponent({kLobbyCreate}));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(a.TapComponent({kCreateStakeRight}));
  a.SavePng("lobby_create_panel", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kCreateDone}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Is("top", "WndGameOnline"); }, 20000, &state))
      << state.Brief();
  const int table = state.Int("table");
  EXPECT_GT(table, 0);
  EXPECT_EQ(state.Int("stake"), 15);
  a.SavePng("game_waiting", BG_SCREENSHOT_DIR);

  // B sees it, filters it out by type and by stake, and back in.
  const std::string listed = std::to_string(table) + ":1:";
  ASSERT_EQ(RefreshedTables(b).rfind(listed, 0), 0u) << b.State().Get("tables");
  b.SavePng("lobby_one_table", BG_SCREENSHOT_DIR);
  EXPECT_EQ(Filtered(b, {kFilterMatch}), "");
  EXPECT_EQ(Filtered(b, {kFilterMatch, kFilterSingle}).rfind(listed, 0), 0u);
  // The stake filter down from 200 to 14 (a table of 15 is above it), then up to 15.
  ASSERT_TRUE(b.TapComponent({kLobbyFilter}));
  for (int i = 0; i < 186; ++i) ASSERT_TRUE(b.TapComponent({kFilterStakeLeft}));
  b.SavePng("lobby_filter_panel", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(b.TapComponent({kFilterDone}));
  AnswerLobbyBox(b);
  EXPECT_EQ(b.State().Get("filter"), "1|0,1,1|2|3|4,14");
  EXPECT_EQ(b.State().Get("tables"), "");
  EXPECT_EQ(Filtered(b, {kFilterStakeRight}).rfind(listed, 0), 0u);

  // B joins at seat 2 of the first row; both tables fill and the game runs.
  ASSERT_TRUE(b.TapComponent({kRow0, kRowJoin2}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Int("status") == 3; }, 20000, &state))
      << state.Brief();
  EXPECT_EQ(state.Int("table"), table);
  EXPECT_EQ(state.Int("seat"), 1);
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Int("status") == 3; }, 20000, &state))
      << state.Brief();

  const auto started = std::chrono::steady_clock::now();
  int turns = 0;
  std::string why;
  ASSERT_TRUE(PlayToTheEnd({&a, &b}, 240000, &turns, &why)) << why;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "whole game: %d turns in %.1f s\n", turns, seconds);

  // Both balances, ratings and counters changed, in the programs and in the server's accounts.
  const InstanceState a1 = a.State();
  const InstanceState b1 = b.State();
  EXPECT_EQ(a1.Int("played"), a0.Int("played") + 1);
  EXPECT_EQ(b1.Int("played"), b0.Int("played") + 1);
  const int aGain = a1.Int("balance") - a0.Int("balance");
  const int bGain = b1.Int("balance") - b0.Int("balance");
  EXPECT_TRUE((aGain == 15 && bGain == -15) || (aGain == -15 && bGain == 15)) << aGain << " " << bGain;
  EXPECT_NE(a1.Int("rating"), a0.Int("rating"));
  EXPECT_NE(b1.Int("rating"), b0.Int("rating"));
  const std::vector<Account> accounts = ReadAccounts(m_clubData + "/club.sqlite");
  ASSERT_EQ(accounts.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const InstanceState& after = i == 0 ? a1 : b1;
    EXPECT_EQ(accounts[i].played, 1);
    EXPECT_EQ(static_cast<int>(accounts[i].balance), after.Int("balance")) << accounts[i].name;
    EXPECT_EQ(static_cast<int>(accounts[i].rating), after.Int("rating")) << accounts[i].name;
  }
  EXPECT_EQ(accounts[0].won + accounts[1].won, 1);
}

}  // namespace
}  // namespace online_test
