// BGammonGame: one game or match with its players, board, undo snapshots and turn flow.
#pragma once

#include "engine/board.h"
#include "engine/element_timers.h"
#include "engine/game_rules.h"
#include "engine/player.h"

#include "platform/win_types.h"

#include <cstdint>
#include <memory>

class IGameView;

// 3 while a game is played; 4 after construction and when a table has no game running; 1 and 2
// come from the online table state.
enum class GameStatus : int32_t { Waiting = 1, Ended = 2, Playing = 3, Stopped = 4 };

// Move-clock kinds.
enum class TimeControl : int32_t { Off = 1, Slow = 2, Normal = 3, Fast = 4 };

// Colour that marks a line of the chat and status line as a status message.
constexpr COLORREF kStatusColour = 0xA0000;

// Slot value of an empty move origin.
constexpr int kNoOrigin = -10;

// One game or match, against the device or online. Player index 0 is always the local user
// (board side 1), index 1 the opponent (side 0). The engine calls the application's current game
// screen (IGameHost) after each change. User-interface thread only.
class BGammonGame {
 public:
  explicit BGammonGame(bool online);
  virtual ~BGammonGame();
  BGammonGame(const BGammonGame&) = delete;
  BGammonGame& operator=(const BGammonGame&) = delete;

  // ---- Players and online state -------------------------------------------------------------
  // The player at index 0 or 1; null for an empty seat or any other index.
  BGammonPlayer* GetPlayer(int index);
  BGammonPlayer* GetUserPlayer() { return GetPlayer(0); }
  // Seats the player at index 0 or 1 (the game owns it from then on; an earlier player there is
  // deleted). False for any other index: the caller keeps the player.
  bool SetPlayer(int index, BGammonPlayer* player);
  // Unseats the player and returns it (the caller owns it); null for an empty or invalid index.
  BGammonPlayer* DetachPlayer(int index);
  bool IsSeatTaken(int index) const;
  // Local seat 0 or 1 online, -1 while unknown (0 in a device game); other values are ignored.
  void SetLocalSeat(int seat);
  int GetLocalSeat() const { return m_localSeat; }
  GameStatus GetStatus() const { return m_status; }
  CBoard* GetBoard() { return m_board.get(); }
  CGameRules* GetRules() { return m_rules.get(); }
  bool IsUserTurn() const { return m_board->GetTurn() == 0; }
  // Both dice unordered; values outside 1-6 are refused (false, nothing written).
  bool SetDice(int a, int b);
  // The dice the server sent for the user's next roll; values outside 1-6 are refused.
  bool SetReceivedDice(int a, int b);
  // Board turn for a server seat (mirrored when the local seat is 1); other seats are ignored.
  void SetTurnForSeat(int seat);
  static GameStatus NormalizeStatus(int value);
  static BoardState NormalizeBoardState(int value);
  // Online: the source slot of step `step` (0-3) for the wire, mirrored for local seat 1.
  void RecordMoveOrigin(int slot, int step);
  // Online: empties all origins, or only the newest one.
  void ClearMoveOrigins(bool newestOnly);
  int GetMoveOrigin(int step) const;
  int GetHighlightFrom(int index) const;
  int GetHighlightTo(int index) const;
  void ClearHighlights();
  void AddHighlight(int from, int to);
  int FindHighlightTarget(int slot) const;

  // ---- The turn (the user's side) -----------------------------------------------------------
  // Start position and status Playing; the previous game's undo snapshots, move origins and
  // highlights are dropped. Against the device the user or the device (its timer started)
  // moves first; online only the clocks are set.
  void StartGame(bool userFirst);
  // The user's roll in state ToRoll (online: the received dice). Without a legal move the turn
  // passes after a 1000 ms pause.
  void RollDice(bool clearStatus);
  // A tap on a slot (24 the bar): the user's next step, or online the opponent's replayed step.
  // True when a step was played.
  bool MoveFromPoint(int slot);
  // Help mode: a tap shows the checker's targets, a tap on a target plays it (the dice are
  // swapped first when only the second die makes that step).
  bool SelectPoint(int slot);
  // Swaps the dice before the first step of the user's roll.
  void SwapDice();
  bool CanUndo() const;
  void Undo();
  // Done: online the steps are sent; against the device the turn passes, the game ends when a
  // side is off, and otherwise the device's timer starts.
  void EndTurn();
  // Places the screen's cursor on the slot or the nearest usable point (at most seven tries).
  void SnapCursor(int slot);
  bool PushSnapshot();
  bool PopSnapshot();
  // Frees the snapshot places whose flag is set.
  void FreeSnapshots(bool first, bool second, bool third, bool fourth);
  void FreeAllSnapshots() { FreeSnapshots(true, true, true, true); }
  int GetSnapshotCount() const;

  // ---- Doubling, game end, scoring, move clock ----------------------------------------------
  void SetTimeControl(int kind);
  TimeControl GetTimeControl() const { return m_timeControl; }
  // side 1 the user, 0 the opponent.
  bool CanDouble(int side) const;
  // The user doubles: online the offer is sent; against the device it takes or the user wins.
  void OfferDouble();
  // Ends the game when a side has borne off all 15; true when it did (the game may then be gone:
  // the caller must not touch it).
  bool CheckGameOver();
  // Points of the game for the winner (1 the user, 0 the opponent); 0 for any other argument.
  int GetGameValue(int winner) const;
  // The same for any board (the club server scores its refereed games with it).
  static int GameValueOf(const CBoard& board, int winner);
  // The user gives up the running game (nothing happens once it is over): online the forfeit
  // is sent, against the device the opponent scores the game value and the game ends.
  void Resign();
  // Online, leaving a running table: the stake, one loss and the rating update are booked.
  void RecordUserLoss();
  // Copies the stored statistics into the players' counters.
  void ShowPlayerStats();

  // ---- The device's turn, the hint and replayed moves ---------------------------------------
  // One tick of the device's turn in a running game against the device (a double or the roll,
  // then the move on the next tick); true when it did something. A tick on any other turn
  // stops the opponent timer and does nothing.
  bool PlayComputerTurn();
  // The hint: the advanced move for the user, played as generated, 400 ms per step; one undo
  // takes it back. Online its origins are recorded for the move sent, the dice swapped first when
  // the move starts with the second die.
  void PlayBestMoveForUser();
  // Online: the opponent's whole move, checked as a whole first; false (board untouched) when
  // it is not a legal move for the board's dice.
  bool PlayReceivedMoves(const CMove& move);
  // Online, between games: start position, nobody to move, state Over.
  void ResetBoard();

  bool IsBusy() const { return m_busy != 0; }

  // ---- Fields that the screens read and write directly --------------------------------------
  const BYTE m_online;
  GameStatus m_status = GameStatus::Stopped;
  BYTE m_match = 0;
  int32_t m_matchLength = 1;
  int32_t m_stake = 0;
  int32_t m_tableId = 0;
  BYTE m_doublingEnabled = 0;
  int32_t m_reserveClock = 0;
  int32_t m_moveClock = 0;
  int32_t m_reserveLimit = 0;
  int32_t m_moveLimit = 0;

 private:
  bool StepOpponent(int slot);
  // Plays the opponent's move as generated, step by step, each animated and followed by the
  // step pause (the device's move and a move received from the network).
  void PlayOpponentSteps(const CMove& move);
  // Ends the game for the winner (1 the user): state Over, the turn's leftovers freed, timers
  // stopped, the score booked, OnGameOver called. The caller must not touch the game afterwards.
  void FinishGame(int winner, int value);
  // Undo snapshots, move origins and highlights of the turn that is handed on or ends.
  void DiscardTurnState();
  bool TurnComplete(const CDice& copy, int k, int side);
  void StepDice(CDice& copy, int& k) const;
  void StopTimer(GameTimer timer);

  int32_t m_localSeat = -1;
  std::unique_ptr<BGammonPlayer> m_players[2];
  BYTE m_seatTaken[2] = {0, 0};
  std::unique_ptr<CBoard> m_board;
  std::unique_ptr<CBoard> m_snapshots[4];
  std::unique_ptr<CGameRules> m_rules;
  BYTE m_busy = 0;
  TimeControl m_timeControl = TimeControl::Off;
  int32_t m_moveOrigins[4] = {kNoOrigin, kNoOrigin, kNoOrigin, kNoOrigin};
  int32_t m_receivedDice[2] = {0, 0};
  int32_t m_highlights[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
};
