// ClubTable: one table of the club: its seats and the refereed game or match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/board.h"
#include "engine/game_rules.h"
#include "engine/move.h"
#include "server/club_store.h"
#include "server/club_wire.h"

class ClubTable;

// What a table needs from the club. Called on the club strand, from inside the table's own
// operations: the sink must not delete the table from these calls.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // A message for the person at seat 0 or 1 (never called for a computer seat).
  virtual void Push(ClubTable& table, int seat, const WireMessage& message) = 0;
  // A game ended; the club books it (when `book`) and then calls SendResult.
  virtual void GameEnded(ClubTable& table, int winner, int points, int continuation, bool book) = 0;
  // The computer seat is to act (move, double or answer a double).
  virtual void RobotToAct(ClubTable& table) = 0;
  // Both players confirmed storing: the club commits the table (Serialize) and calls StoreDone.
  virtual void StoreTable(ClubTable& table) = 0;
  // Both players want the stored game back: the club deletes the record and calls RestoreDone.
  virtual void RestoreTable(ClubTable& table) = 0;
};

// Rolls one die, 1 to 6 (the club uses randombytes_uniform; tests may script it).
using DieSource = int (*)();

struct TableSettings {
  int gameType = 1;  // 1 single game, 2 match
  int points = 1;    // match length (1 for a single game)
  int timer = 1;     // 1 off, 2 slow, 3 normal, 4 fast
  int stake = 0;
};

// Rebuilds a move from its from-points (wire numbering, 24 = the bar) and the dice as sent:
// step i uses die i mod 2. Seat 0 plays board side 1, seat 1 side 0.
CMove RebuildMove(const int* froms, int count, int die1, int die2, int seat);
int SeatSide(int seat);

class ClubTable {
 public:
  struct Seat {
    bool taken = false;
    bool robot = false;
    bool present = false;
    bool playAgain = false;
    uint64_t session = 0;  // the club's key of the person's session; 0 for the computer
    AccountRecord account;
    int score = 0;
    int reserveMs = 0;
  };
  enum class Phase { Waiting, Playing, Over };

  ClubTable(int id, const TableSettings& settings, TableSink* sink, DieSource dice);

  int Id() const { return m_id; }
  std::string Key() const { return "1," + std::to_string(m_id); }
  const TableSettings& Settings() const { return m_settings; }
  const Seat& SeatAt(int seat) const { return m_seats[seat]; }
  Seat& MutableSeat(int seat) { return m_seats[seat]; }
  Phase GetPhase() const { return m_phase; }
  bool HasPerson() const;
  bool HasFreeSeat() const { return !m_seats[0].taken || !m_seats[1].taken; }
  int FreeSeat() const { return !m_seats[0].taken ? 0 : (!m_seats[1].taken ? 1 : -1); }
  bool Booking() const { return m_booking; }
  const CBoard& Board() const { return m_board; }

  // Seating (the club checks balances and one seat per player).
  void SeatPerson(int seat, uint64_t session, const AccountRecord& account);
  void SeatRobot(int seat, const std::string& name);
  // The person leaves: a running game is lost (GameEnded with book), the other seat hears of it.
  // keepStored: a person who drops the connection of a stored game keeps it for the next login.
  void Leave(int seat, bool keepStored = false);

  // One game message (type 250) from the person at a seat. False: refused (verdict "0").
  bool OnGameMessage(int seat, const WireMessage& message, int64_t nowMs);
  // Storing messages (types 123 and 323) from the person at a seat. False: refused.
  bool OnStoreMessage(int seat, const WireMessage& message, int64_t nowMs);
  enum class StoreStage { None, Requested, Confirming, Committing, Stored, Restoring };
  StoreStage GetStoreStage() const { return m_storeStage; }
  int64_t StoredId() const { return m_storedId; }
  void StoreDone(bool ok, int64_t storedId, int64_t nowMs);
  void RestoreDone(bool ok, int64_t nowMs);
  // The game as stored: settings, scores, clocks and board.
  std::string Serialize() const;
  // A table of a stored game, its seats' accounts known but nobody seated; null for a bad text.
  static std::unique_ptr<ClubTable> FromSnapshot(int id, const std::string& text, const AccountRecord accounts[2], int64_t storedId,
                                                 TableSink* sink, DieSource dice, double timeScale);
  // Seats the person again at a stored table; the other seat hears that it is back.
  void Rejoin(int seat, uint64_t session, const AccountRecord& account);
  // The whole table for a seat (GAME_STATE).
  WireMessage Snapshot(int forSeat, int64_t nowMs) const;
  // GAME_RESULT after booking; figures for the seats whose records are given.
  void SendResult(int winner, int continuation, const AccountRecord* figures0, const AccountRecord* figures1);
  void SetBooking(bool booking);
  // Starts a game when both seats are there and ready (after booking, after seating the computer).
  void Poke(int64_t nowMs) { TryStart(nowMs); }

  // Clocks: the next moment something times out (-1: none), and the timeout itself.
  int64_t NextDeadline() const;
  void OnClock(int64_t nowMs);

  // The computer's decisions, computed by the club on a worker from a copy of the board.
  bool RobotWantsToAct() const;
  enum class RobotTask { None, Move, Answer, MaybeDouble };
  RobotTask PendingRobotTask() const;
  int RobotSeat() const;
  void RobotMoved(const CMove& move, int64_t nowMs);
  void RobotAnswered(bool take, int64_t nowMs);
  void RobotDoubleDecision(bool wantsDouble, int64_t nowMs);

  // Time limits of a move clock kind, in ms (0/0 for no clock).
  static void ClockLimits(int timer, int* moveMs, int* reserveMs);
  void SetTimeScale(double scale, int graceMs, int doubleAnswerMs);

  // Names a seat's account for the table list ("1,name,2,name").
  std::string SeatsText() const;
  WireMessage PlayerJoined(int seat) const;
  WireMessage PlayerStats(int seat) const;

  int DiceAt(int i) const { return m_dice[i]; }
  int TurnSeat() const { return m_turn; }
  bool DoublePending() const { return m_doublePending; }
  // Tests: place a position.
  CBoard& MutableBoard() { return m_board; }

 private:
  void MarkPresent(int seat);
  void TryStart(int64_t nowMs);
  void StartGame(int64_t nowMs);
  void NextTurn(int64_t nowMs);
  void BeginTurnClock(int64_t nowMs);
  void StopTurnClock(int64_t nowMs);
  void EndGame(int winner, int points);
  bool ApplyMove(int seat, const int* froms, int count, int die1, int die2, int64_t nowMs);
  bool OfferDouble(int seat, int64_t nowMs);
  bool AnswerDouble(int seat, bool take, int64_t nowMs);
  bool CanDouble(int seat) const;
  void PushBoth(const WireMessage& message);
  void PushTo(int seat, const WireMessage& message);
  int Roll() const;
  int ScaledMs(int ms) const;

  void FreezeClock(int64_t nowMs);
  void ResumeClock(int64_t nowMs);
  void CancelStoring(int64_t nowMs);
  std::string PresentSeats() const;

  int m_id;
  TableSettings m_settings;
  StoreStage m_storeStage = StoreStage::None;
  int m_storeRequester = -1;
  bool m_storeConfirmed[2] = {false, false};
  bool m_restoreWanted[2] = {false, false};
  int64_t m_storedId = 0;
  TableSink* m_sink;  // the club; outlives its tables
  DieSource m_dieSource;
  Seat m_seats[2];
  Phase m_phase = Phase::Waiting;
  bool m_booking = false;
  CBoard m_board;
  std::unique_ptr<CGameRules> m_rules;
  int m_turn = -1;
  int m_dice[2] = {0, 0};
  bool m_doublePending = false;
  int m_doubler = -1;
  bool m_robotDoubleAsked = false;  // the computer has decided on doubling this turn
  bool m_openingTurn = false;       // the first move of a game, with the opening dice
  // The clock of the side to move: started at m_clockStart (-1 frozen), m_turnUsedMs before.
  int64_t m_clockStart = -1;
  int64_t m_turnUsedMs = 0;
  int64_t m_doubleDeadline = -1;
  double m_timeScale = 1.0;
  int m_graceMs = 5000;
  int m_doubleAnswerMs = 30000;
  friend class ClubTableTestAccess;
};
