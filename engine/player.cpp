// BGammonPlayer: one seated player with names, seat, balance, rating, score and statistics.
#include "engine/player.h"

#include "engine/game_host.h"
#include "engine/game_options.h"

#include <cmath>
#include <cstdint>

// Keeps a player's names and figures, and mirrors the balance and rating of seat 0 into the
// options as whole numbers. The player itself holds the full double. Without a host there are no
// options, and the mirroring is skipped.
static IGameOptions* Options() {
  IGameHost* host = BG::GetGameHost();
  return host ? host->GetGameOptions() : nullptr;
}

// Truncates toward zero into the int range (values from the server may lie outside it).
static int TruncateToInt(double value) {
  if (!(value == value)) return 0;  // NaN
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(value);
}

void BGammonPlayer::SetName(const WCHAR* text) {
  std::u16string name;
  if (text) {
    for (size_t i = 0; i < 99 && text[i] != 0; ++i) name.push_back(text[i]);
  }
  // Searched before the cut to 15, so a mark further along still counts.
  if (name.find(u"GUEST_") != std::u16string::npos) name = u"Guest";
  m_longName = name.substr(0, 15);
  m_shortName = name.substr(0, 5);
}

void BGammonPlayer::SetBalance(double balance) {
  m_balance = balance;
  if (m_seat != 0) return;
  // Stored (a durable write) only when the stored figure changes.
  if (IGameOptions* options = Options(); options != nullptr && options->GetBalance() != TruncateToInt(balance)) {
    options->SetBalance(TruncateToInt(balance));
    options->LoadSave(1);
  }
}

void BGammonPlayer::SetRating(double rating) {
  m_rating = rating;
  if (m_seat != 0) return;
  if (IGameOptions* options = Options(); options != nullptr && options->GetRating() != TruncateToInt(rating)) {
    options->SetRating(TruncateToInt(rating));
    options->LoadSave(1);
  }
}

// Falls from 5 at no experience to 1 at 400 and stays there; 250 gives 2.5.
static double ExperienceFactor(double experience) {
  const double f = 5.0 - 0.01 * experience;
  return f < 1.0 ? 1.0 : f;
}

void BGammonPlayer::UpdateRatingsAfterUserLoss(BGammonPlayer& user, BGammonPlayer& opponent,
                                               int matchLength) {
  if (matchLength < 1) matchLength = 1;
  // Both old ratings are read first, so the opponent's update does not affect the user's.
  const double ru = user.GetRating();
  const double ro = opponent.GetRating();
  const double rootN = std::sqrt(static_cast<double>(matchLength));
  // The gap is unsigned, so p is at most 0.5: 400 points over length 1 give z = 0.2 and p =
  // 0.3869.
  const double z = std::fabs(ro - ru) * rootN * 0.0005;
  const double p = 1.0 / (std::pow(10.0, z) + 1.0);
  const double k = 4.0 * rootN;
  opponent.SetRating(ro + ExperienceFactor(opponent.GetExperience()) * k * p);
  // Equal ratings, no experience and length 1 give 5 * 4 * 0.5 = 10 lost.
  const double newUser = ru - ExperienceFactor(user.GetExperience()) * k * (1.0 - p);
  user.SetRating(newUser);
  if (IGameOptions* options = Options()) options->SetRating(TruncateToInt(newUser));
}
