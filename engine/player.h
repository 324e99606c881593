// BGammonPlayer: one seated player with names, seat, balance, rating, score and statistics.
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>

enum class PlayerKind : int32_t { Human = 1, Computer = 2 };

class BGammonPlayer {
 public:
  BGammonPlayer() = default;
  virtual ~BGammonPlayer() = default;

  // Keeps at most 99 characters; a text with "GUEST_" in it becomes "Guest". The long name is
  // the first 15 characters, the short name the first 5. Null clears both.
  void SetName(const WCHAR* text);
  const WCHAR* GetShortName() const { return m_shortName.c_str(); }
  const WCHAR* GetLongName() const { return m_longName.c_str(); }
  int GetAvatarIndex() const { return m_avatarIndex; }
  void SetAvatarIndex(int index) { m_avatarIndex = index; }
  int GetSeat() const { return m_seat; }
  void SetSeat(int seat) { m_seat = seat; }
  double GetBalance() const { return m_balance; }
  // For the player in seat 0 also stores the truncated value in the options and saves them.
  void SetBalance(double balance);
  PlayerKind GetKind() const { return m_kind; }
  void SetKind(PlayerKind kind) { m_kind = kind; }
  int GetPresence() const { return m_presence; }
  void SetPresence(int presence) { m_presence = presence; }
  double GetRating() const { return m_rating; }
  // For the player in seat 0 also stores the truncated value in the options and saves them.
  void SetRating(double rating);
  double GetExperience() const { return m_experience; }
  void SetExperience(double experience) { m_experience = experience; }
  int GetScore() const { return m_score; }
  void SetScore(int score) { m_score = score; }

  // The rating update after a loss of `user` (seat 0) against `opponent` (seat 1) in a game of
  // `matchLength` points: the opponent gains f(Eo) K P, the user loses f(Eu) K (1 - P), and the
  // options keep the user's new rating.
  static void UpdateRatingsAfterUserLoss(BGammonPlayer& user, BGammonPlayer& opponent,
                                         int matchLength);

  // Statistics, written directly by the game and the online handlers.
  int32_t m_gamesWon = 0;
  int32_t m_gamesPlayed = 0;
  int32_t m_matchesWon = 0;
  int32_t m_matchesPlayed = 0;

 private:
  std::u16string m_shortName;
  std::u16string m_longName;
  int32_t m_avatarIndex = 0;
  int32_t m_seat = -1;
  double m_balance = 0.0;
  PlayerKind m_kind = PlayerKind::Human;
  double m_rating = 0.0;
  double m_experience = 0.0;
  int32_t m_presence = 0;
  int32_t m_score = 0;
};
