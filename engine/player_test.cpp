// Tests of BGammonPlayer: names, options write-through and the rating update.
#include "engine/player.h"

#include "engine/fake_game_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Checks the player's defaults, the name forms, which changes reach the options, and the rating
// update against worked figures. The tests that look at stored values create a FakeGameHost and
// read its options member, one of them counting saves as well. Seat decides what is stored: a new
// player has seat -1 and does not write through.
TEST(BGammonPlayer, NewPlayer) {
  BGammonPlayer p;
  EXPECT_EQ(p.GetSeat(), -1);
  EXPECT_EQ(p.GetKind(), PlayerKind::Human);
  EXPECT_EQ(p.GetAvatarIndex(), 0);
  EXPECT_EQ(p.GetScore(), 0);
  EXPECT_EQ(std::u16string(p.GetShortName()), u"");
}

TEST(BGammonPlayer, SetNameKeepsLongAndShortForms) {
  struct Case {
    const char16_t* text;
    const char16_t* longName;
    const char16_t* shortName;
  };
  const Case cases[] = {
      {u"GUEST_123", u"Guest", u"Guest"},
      {u"xGUEST_", u"Guest", u"Guest"},
      {u"guest_1", u"guest_1", u"guest"},
      {u"Nightingale", u"Nightingale", u"Night"},
      {u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNO", u"ABCDE"},
      {u"Bo", u"Bo", u"Bo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    BGammonPlayer p;
    p.SetName(c.text);
    EXPECT_EQ(std::u16string(p.GetLongName()), c.longName);
    EXPECT_EQ(std::u16string(p.GetShortName()), c.shortName);
  }
  // Text past 99 characters is not looked at.
  std::u16string late(120, u'a');
  // Starts at index 100, while SetName copies indexes 0 to 98.
  late.replace(100, 6, u"GUEST_");
  BGammonPlayer p;
  p.SetName(late.c_str());
  EXPECT_EQ(std::u16string(p.GetShortName()), u"aaaaa");
}

TEST(BGammonPlayer, SeatZeroWritesBalanceAndRatingThrough) {
  FakeGameHost host;
  BGammonPlayer user, other;
  user.SetSeat(0);
  other.SetSeat(1);
  // The player keeps 42.9, yet the options then read 100 rather than 42, so the stored figure need
  // not equal the one passed in.
  user.SetBalance(42.9);
  EXPECT_DOUBLE_EQ(user.GetBalance(), 42.9);
  EXPECT_EQ(host.options.balance, 100);
  user.SetBalance(734.8);
  EXPECT_EQ(host.options.balance, 734);
  user.SetBalance(1e12);  // a value from the server beyond the store's range
  EXPECT_EQ(host.options.balance, INT32_MAX);
  user.SetBalance(734.8);
  user.SetRating(1523.9);
  EXPECT_EQ(host.options.rating, 1523);
  const int saves = host.options.saves;
  // Four balance changes and one rating change, each altering the stored figure.
  EXPECT_EQ(saves, 5);
  other.SetRating(2000);
  other.SetBalance(5000);
  BGammonPlayer unseated;
  unseated.SetRating(1800);
  EXPECT_EQ(host.options.rating, 1523);
  EXPECT_EQ(host.options.balance, 734);
  EXPECT_EQ(host.options.saves, saves);
}

TEST(BGammonPlayer, RatingUpdateAfterUserLoss) {
  struct Case {
    const char* id;
    double ru, ro, eu, eo;
    int length;
    double userAfter, opponentAfter;
  };
  const double p = 1.0 / (std::pow(10.0, 0.2) + 1.0);  // 0.3869
  // No experience and length 1 give 5 * 4 = 20, to be weighted by p or 1 - p. Experience 400 and
  // 250 give factors 1 and 2.5, so the changes are 4 * 0.5 = 2 and 2.5 * 2 = 5. Length 4 has root
  // 2, making 5 * 8 * 0.5 = 20.
  const Case cases[] = {
      {"equal ratings", 1500, 1500, 0, 0, 1, 1490, 1510},
      {"lower user", 1500, 1900, 0, 0, 1, 1500 - 20 * (1 - p), 1900 + 20 * p},
      {"higher user", 1900, 1500, 0, 0, 1, 1900 - 20 * (1 - p), 1500 + 20 * p},
      {"experienced", 1500, 1500, 400, 250, 1, 1500 - 2, 1500 + 2.5 * 2},
      {"match of 4", 1500, 1500, 0, 0, 4, 1500 - 20, 1500 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FakeGameHost host;
    BGammonPlayer user, opponent;
    user.SetSeat(0);
    opponent.SetSeat(1);
    user.SetRating(c.ru);
    opponent.SetRating(c.ro);
    user.SetExperience(c.eu);
    opponent.SetExperience(c.eo);
    BGammonPlayer::UpdateRatingsAfterUserLoss(user, opponent, c.length);
    EXPECT_NEAR(user.GetRating(), c.userAfter, 1e-9);
    EXPECT_NEAR(opponent.GetRating(), c.opponentAfter, 1e-9);
    // The options hold the truncated rating: 1487.74 for the lower user is stored as 1487.
    EXPECT_EQ(host.options.rating, static_cast<int>(c.userAfter));
    EXPECT_DOUBLE_EQ(user.GetExperience(), c.eu);
  }
  EXPECT_NEAR(p, 0.3869, 5e-5);
  EXPECT_NEAR(20 * p, 7.74, 5e-3);
}
