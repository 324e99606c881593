// ClubTable: one table of the club: its seats and the refereed game or match.
#include "server/club_table.h"

#include <algorithm>
#include <cstdio>

#include "engine/game.h"

namespace {

// The code is the first part of every type 250 message, so the numbers are part of the wire
// format. OnGameMessage takes state, stats, clock, moves, resign, double, double answer and play
// again from a seat; the rest only go out.
enum GameCode {
  kGameState = 1,
  kGameStart = 2,
  kGameResult = 3,
  kGameMoves = 5,
  kGameResign = 6,
  kGameDouble = 7,
  kGameDoubleAnswer = 8,
  kGameStats = 10,
  kGameNextTurn = 11,
  kGamePlayAgain = 12,
  kGamePlayerJoined = 13,
  kGamePlayerLeft = 14,
  kGameClock = 15,
};
constexpr int kGameType = 250;

// Figures go on the wire with two decimals, so 1500.0 is sent as "1500.00".
std::string Real(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}
std::string Int(long value) { return std::to_string(value); }

// Puts the code in front, so the values of a message start at part 1, both here and where
// OnGameMessage reads them.
WireMessage Game(int code, std::vector<std::string> parts) {
  parts.insert(parts.begin(), Int(code));
  return MakeMessage(kGameType, std::move(parts));
}

int Other(int seat) { return seat == 0 ? 1 : 0; }

// User moves up from a bar that counts as -1, the other side down from 24. A User step from the
// bar with a 3 lands on slot 2; from slot 20 with a 5 it gives 25, which is past 23 and so off the
// board. The other side enters with a 3 on slot 21.
int StepTarget(int from, int die, int side) {
  if (side == kSideUser) {
    int t = (from == kSlotBar ? -1 : from) + die;
    return t > 23 ? kSlotOff : t;
  }
  int t = (from == kSlotBar ? kSlotBar : from) - die;
  return t < 0 ? kSlotOff : t;
}

}  // namespace

int SeatSide(int seat) { return seat == 0 ? kSideUser : kSideOpponent; }

// The wire carries only the starting slots, so the targets are worked out from the dice: steps 0
// and 2 use die1, steps 1 and 3 use die2. With dice 6 and 1, User steps from 0 and 6 become 0 to 6
// and 6 to 7. Nothing is checked for legality here; ApplyMove does that.
CMove RebuildMove(const int* froms, int count, int die1, int die2, int seat) {
  CMove move;
  const int side = SeatSide(seat);
  for (int i = 0; i < count && i < CMove::kSteps; ++i) {
    const int from = froms[i];
    const int die = i % 2 == 0 ? die1 : die2;
    move.steps[i].to = StepTarget(from, die, side);
    // The bar is -1 for side 1 in the engine's moves, 24 for side 0.
    move.steps[i].from = from == kSlotBar && side == kSideUser ? -1 : from;
  }
  return move;
}

// The start position is laid out at once, so a snapshot asked for before the first game has a
// board to show. The table calls the sink through the given pointer for as long as it lives, so
// the sink must outlive it.
ClubTable::ClubTable(int id, const TableSettings& settings, TableSink* sink, DieSource dice)
    : m_id(id), m_settings(settings), m_sink(sink), m_dieSource(dice), m_rules(std::make_unique<CGameRules>()) {
  m_rules->SetupStartPosition(m_board);
}

// Call it before a game starts, since reserves already handed out are not rescaled. The scale must
// not be zero: NextTurn, Snapshot and Serialize divide by it.
void ClubTable::SetTimeScale(double scale, int graceMs, int doubleAnswerMs) {
  m_timeScale = scale;
  m_graceMs = graceMs;
  m_doubleAnswerMs = doubleAnswerMs;
}

int ClubTable::ScaledMs(int ms) const { return static_cast<int>(ms * m_timeScale); }

// Gives unscaled milliseconds; the reserve is ten times the move time. Timers outside 2 to 4 have
// no clock. BeginTurnClock, AnswerDouble and ResumeClock test that same range themselves, so a new
// timer must be added there too.
void ClubTable::ClockLimits(int timer, int* moveMs, int* reserveMs) {
  switch (timer) {
    case 2: *moveMs = 60000; *reserveMs = 600000; return;
    case 3: *moveMs = 30000; *reserveMs = 300000; return;
    case 4: *moveMs = 15000; *reserveMs = 150000; return;
    default: *moveMs = 0; *reserveMs = 0; return;
  }
}

bool ClubTable::HasPerson() const {
  return (m_seats[0].taken && !m_seats[0].robot) || (m_seats[1].taken && !m_seats[1].robot);
}

int ClubTable::RobotSeat() const {
  for (int seat = 0; seat < 2; ++seat)
    if (m_seats[seat].taken && m_seats[seat].robot) return seat;
  return -1;
}

int ClubTable::Roll() const { return m_dieSource(); }

// Messages to an empty or robot seat are dropped here, so callers push without checking who sits
// there.
void ClubTable::PushTo(int seat, const WireMessage& message) {
  if (m_seats[seat].taken && !m_seats[seat].robot) m_sink->Push(*this, seat, message);
}

void ClubTable::PushBoth(const WireMessage& message) {
  PushTo(0, message);
  PushTo(1, message);
}

// Seats count from 1 in this text, as in the type 123 messages, while the type 250 messages count
// them from 0. Two guests give "1,GUEST_7,2,GUEST_9".
std::string ClubTable::SeatsText() const {
  std::string text;
  for (int seat = 0; seat < 2; ++seat) {
    if (!m_seats[seat].taken) continue;
    if (!text.empty()) text += ",";
    text += Int(seat + 1) + "," + m_seats[seat].account.name;
  }
  return text;
}

WireMessage ClubTable::PlayerJoined(int seat) const {
  const AccountRecord& a = m_seats[seat].account;
  return Game(kGamePlayerJoined, {Int(seat), a.name, Real(a.balance), Real(a.experience), Real(a.rating)});
}

WireMessage ClubTable::PlayerStats(int seat) const {
  const AccountRecord& a = m_seats[seat].account;
  return Game(kGameStats, {Int(seat), Real(a.balance), Real(a.rating), Real(a.experience), Int(a.gamesPlayed), Int(a.gamesWon),
                           Int(a.matchesPlayed), Int(a.matchesWon)});
}

// The seat starts with score 0 and not yet present. Nobody is told until the client's first state
// or stats message reaches MarkPresent, and TryStart waits for that too.
void ClubTable::SeatPerson(int seat, uint64_t session, const AccountRecord& account) {
  Seat& s = m_seats[seat];
  s = Seat{};
  s.taken = true;
  s.session = session;
  s.account = account;
}

// A robot sends no messages, so it counts as present and ready to play again from the start. A
// person who is seated but not yet present is not told here; MarkPresent introduces the robot
// later. The game itself begins only through TryStart.
void ClubTable::SeatRobot(int seat, const std::string& name) {
  Seat& s = m_seats[seat];
  s = Seat{};
  s.taken = true;
  s.robot = true;
  s.present = true;
  s.playAgain = true;
  s.account.name = name;
  int other = Other(seat);
  if (m_seats[other].taken && m_seats[other].present) {
    PushTo(other, PlayerJoined(seat));
    PushTo(other, PlayerStats(seat));
  }
  // A fresh opponent starts a fresh game or match.
  m_phase = Phase::Waiting;
  m_seats[0].score = m_seats[1].score = 0;
}

// Works once per seating. The newcomer gets its own figures first, then each side is introduced to
// the other if the other is already present.
void ClubTable::MarkPresent(int seat) {
  Seat& s = m_seats[seat];
  if (s.present) return;
  s.present = true;
  PushTo(seat, PlayerStats(seat));
  int other = Other(seat);
  if (m_seats[other].taken && m_seats[other].present) {
    PushTo(seat, PlayerJoined(other));
    PushTo(seat, PlayerStats(other));
    PushTo(other, PlayerJoined(seat));
    PushTo(other, PlayerStats(seat));
  }
}

// Either puts the seat on hold, when the game is stored and is to be kept, or empties it. Emptying
// a seat during a game hands the win to the other seat.
void ClubTable::Leave(int seat, bool keepStored) {
  Seat& s = m_seats[seat];
  if (!s.taken) return;
  int other = Other(seat);
  if (m_storeStage == StoreStage::Stored && keepStored) {
    // The game stays stored; the seat keeps its account for the next login.
    PushTo(other, MakeMessage(123, {"4", "0", Int(seat + 1)}));
    // The seat is no longer taken, but score and reserve stay behind for Rejoin to pick up.
    Seat kept;
    kept.account = s.account;
    kept.score = s.score;
    kept.reserveMs = s.reserveMs;
    s = kept;
    m_restoreWanted[seat] = false;
    return;
  }
  // With one player gone the agreement to store cannot be completed, so the one who remains is
  // told that it is off.
  if (m_storeStage == StoreStage::Requested || m_storeStage == StoreStage::Confirming) {
    PushTo(other, MakeMessage(123, {"5", "0"}));
    m_storeStage = StoreStage::None;
  }
  // Giving up a stored game loses it like a running one.
  if (m_storeStage == StoreStage::Stored) m_storeStage = StoreStage::None;
  // A stored table still has phase Playing, so giving up a stored game is booked as a loss as
  // well. In the other phases nobody loses anything.
  bool running = m_phase == Phase::Playing;
  PushTo(other, Game(kGamePlayerLeft, {Int(seat)}));
  if (running) {
    m_phase = Phase::Over;
    m_doublePending = false;
    m_clockStart = -1;
    m_doubleDeadline = -1;
    // Leaving costs the cube value alone, without looking at the position, and ends a whole match
    // at once. The seat is cleared only afterwards, so the table still holds the leaver's account
    // during this call.
    m_sink->GameEnded(*this, other, m_board.GetCubeValue(), m_settings.gameType == 2 ? 2 : 1, true);
  }
  s = Seat{};
  // A new opponent starts a fresh game or match.
  m_phase = Phase::Waiting;
  m_seats[0].score = m_seats[1].score = 0;
}

// False means that the message was refused. A refused move is also answered with a snapshot, which
// puts the client back on the table's own position.
bool ClubTable::OnGameMessage(int seat, const WireMessage& message, int64_t nowMs) {
  long code = 0;
  if (!ReadInt(message.Part(0), 0, 1000, &code)) return false;
  // Taken before MarkPresent changes it: a first message already brings the seat its own figures,
  // and a stats request would otherwise get them twice.
  const bool firstMessage = !m_seats[seat].present;
  switch (code) {
    case kGameState:
      MarkPresent(seat);
      PushTo(seat, Snapshot(seat, nowMs));
      // Comes after the snapshot, so the client knows the table before a game start message can
      // reach it.
      TryStart(nowMs);
      return true;
    case kGameStats:
      MarkPresent(seat);
      if (!firstMessage) PushTo(seat, PlayerStats(seat));
      TryStart(nowMs);
      return true;
    case kGameClock:
      // A clock message changes nothing; it is only accepted or refused. Whether time has run out
      // is decided in OnClock from the table's own deadline.
      return m_phase == Phase::Playing && m_turn == seat;
    case kGameMoves: {
      long die1 = 0, die2 = 0, count = 0;
      // The number of parts must match the announced steps exactly. Two steps make six parts:
      // code, two dice, count and two starting slots. A count of 0 is let through here, and the
      // rules decide in ApplyMove whether passing is legal.
      if (message.Count() < 4 || message.Count() > 8 || !ReadInt(message.Part(1), 1, 6, &die1) ||
          !ReadInt(message.Part(2), 1, 6, &die2) || !ReadInt(message.Part(3), 0, 4, &count) ||
          message.Count() != static_cast<size_t>(4 + count)) {
        PushTo(seat, Snapshot(seat, nowMs));
        return false;
      }
      int froms[4] = {-1, -1, -1, -1};
      for (int i = 0; i < count; ++i) {
        long from = 0;
        // On the wire the bar is 24 for both sides; RebuildMove turns it into -1 where the engine
        // wants that.
        if (!ReadInt(message.Part(4 + static_cast<size_t>(i)), 0, 24, &from)) {
          PushTo(seat, Snapshot(seat, nowMs));
          return false;
        }
        froms[i] = static_cast<int>(from);
      }
      if (!ApplyMove(seat, froms, static_cast<int>(count), static_cast<int>(die1), static_cast<int>(die2), nowMs)) {
        PushTo(seat, Snapshot(seat, nowMs));
        return false;
      }
      return true;
    }
    case kGameResign: {
      // Either seat may resign, on turn or not, but not while storing is being arranged or the
      // game is stored.
      if (m_phase != Phase::Playing || m_storeStage != StoreStage::None) return false;
      int winner = Other(seat);
      PushTo(winner, Game(kGameResign, {Int(seat), "0"}));
      EndGame(winner, BGammonGame::GameValueOf(m_board, SeatSide(winner)));
      return true;
    }
    case kGameDouble:
      return OfferDouble(seat, nowMs);
    case kGameDoubleAnswer: {
      long answer = 0;
      if (!ReadInt(message.Part(1), 0, 1, &answer)) return false;
      return AnswerDouble(seat, answer == 1, nowMs);
    }
    case kGamePlayAgain:
      // Before the first game the request is accepted without effect; during a game it is refused.
      if (m_phase != Phase::Over) return m_phase == Phase::Waiting;
      m_seats[seat].playAgain = true;
      TryStart(nowMs);
      return true;
    default:
      return false;
  }
}

// Can be called after any event, because it does nothing until every condition holds: both seats
// taken and present, no booking under way, no game running and, after a finished game, both seats
// willing to go on.
void ClubTable::TryStart(int64_t nowMs) {
  for (const Seat& s : m_seats)
    if (!s.taken || !s.present) return;
  if (m_booking) return;
  if (m_phase == Phase::Playing) return;
  if (m_phase == Phase::Over && !(m_seats[0].playAgain && m_seats[1].playAgain)) return;
  StartGame(nowMs);
}

// Clearing the flag starts nothing by itself. Play-again wishes that came in meanwhile are kept in
// the seats, so a TryStart must follow for them to take effect.
void ClubTable::SetBooking(bool booking) { m_booking = booking; }

void ClubTable::StartGame(int64_t nowMs) {
  // A finished match or single game starts over at 0:0.
  bool matchGoesOn = m_settings.gameType == 2 && m_seats[0].score < m_settings.points && m_seats[1].score < m_settings.points;
  // In a match to 5, a score of 3:4 carries over into the next game, while 5:2 means the match is
  // finished and the new one starts at 0:0.
  if (!matchGoesOn) m_seats[0].score = m_seats[1].score = 0;
  if (m_settings.gameType != 2) m_seats[0].score = m_seats[1].score = 0;
  m_rules->SetupStartPosition(m_board);
  m_board.SetCubeValue(1);
  m_board.SetCubeAccess(CubeAccess::Both);
  m_board.UpdatePipCounts();
  int a = 0, b = 0;
  // Seat 0 rolls a and seat 1 rolls b; ties are rolled again, so there is always a higher die to
  // name the starter. With a = 2 and b = 5 seat 1 begins and plays 5 and 2.
  do {
    a = Roll();
    b = Roll();
  } while (a == b);
  int first = a > b ? 0 : 1;
  m_turn = first;
  m_dice[0] = std::max(a, b);
  m_dice[1] = std::min(a, b);
  m_board.SetTurn(first);
  m_board.SetDie(0, m_dice[0]);
  m_board.SetDie(1, m_dice[1]);
  m_board.SetState(BoardState::ToRoll);
  m_phase = Phase::Playing;
  m_doublePending = false;
  m_doubler = -1;
  // Makes PendingRobotTask go straight to the move in the opening turn.
  m_robotDoubleAsked = true;
  m_openingTurn = true;  // the opening roll is played at once: no double before it
  int moveMs = 0, reserveMs = 0;
  ClockLimits(m_settings.timer, &moveMs, &reserveMs);
  for (Seat& s : m_seats) {
    s.reserveMs = ScaledMs(reserveMs);
    // People must ask again after each game; a robot is always willing.
    s.playAgain = s.robot;
  }
  // Sends a and b as rolled, not sorted like m_dice, so that each client can tell whose die is
  // whose.
  PushBoth(Game(kGameStart, {Int(m_seats[0].score), Int(m_seats[1].score), Int(a), Int(b), Int(first)}));
  BeginTurnClock(nowMs);
  // Comes last, when the turn is completely set up, so a sink that acts at once finds a consistent
  // game.
  if (m_seats[m_turn].robot) m_sink->RobotToAct(*this);
}

// A start of -1 means that no clock is running, either because the timer has none or because the
// clock is halted.
void ClubTable::BeginTurnClock(int64_t nowMs) {
  m_turnUsedMs = 0;
  m_clockStart = m_settings.timer >= 2 && m_settings.timer <= 4 ? nowMs : -1;
}

// Only time beyond the move time is taken from the reserve. With 60 s per move and 600 s in
// reserve, a turn of 75 s leaves 585 s. It charges the seat in m_turn, so it must run before the
// turn passes on.
void ClubTable::StopTurnClock(int64_t nowMs) {
  if (m_clockStart < 0) return;
  int moveMs = 0, reserveMs = 0;
  ClockLimits(m_settings.timer, &moveMs, &reserveMs);
  int64_t used = m_turnUsedMs + (nowMs - m_clockStart);
  int64_t over = used - ScaledMs(moveMs);
  // The grace period lets a turn run past the reserve, hence the floor at 0.
  if (over > 0) m_seats[m_turn].reserveMs = static_cast<int>(std::max<int64_t>(0, m_seats[m_turn].reserveMs - over));
  m_clockStart = -1;
  m_turnUsedMs = 0;
}

// Returns -1 when nothing is due, which includes every stage of storing. A waiting double has its
// own deadline, ahead of the turn clock.
int64_t ClubTable::NextDeadline() const {
  if (m_phase != Phase::Playing || m_storeStage != StoreStage::None) return -1;
  if (m_doublePending) return m_doubleDeadline;
  if (m_clockStart < 0) return -1;
  int moveMs = 0, reserveMs = 0;
  ClockLimits(m_settings.timer, &moveMs, &reserveMs);
  // Time used before a halt moves the deadline forward. At scale 1, a start at 100000 with 20000
  // used, 30000 for the move, 300000 in reserve and 2000 grace gives 412000.
  return m_clockStart - m_turnUsedMs + ScaledMs(moveMs) + m_seats[m_turn].reserveMs + ScaledMs(m_graceMs);
}

// The deadline is worked out afresh, so a call that comes too early or after the game has moved on
// does nothing.
void ClubTable::OnClock(int64_t nowMs) {
  int64_t deadline = NextDeadline();
  if (deadline < 0 || nowMs < deadline) return;
  if (m_doublePending) {
    // An unanswered double is taken.
    AnswerDouble(Other(m_doubler), true, nowMs);
    return;
  }
  int loser = m_turn;
  int winner = Other(loser);
  m_seats[loser].reserveMs = 0;
  m_clockStart = -1;
  PushBoth(Game(kGameClock, {Int(loser)}));
  EndGame(winner, BGammonGame::GameValueOf(m_board, SeatSide(winner)));
}

// The dice for the turn are rolled and sent here, and ApplyMove accepts no others. Clearing
// m_robotDoubleAsked lets a robot consider one double in the new turn.
void ClubTable::NextTurn(int64_t nowMs) {
  m_turn = Other(m_turn);
  m_dice[0] = Roll();
  m_dice[1] = Roll();
  m_board.SetTurn(m_turn);
  m_board.SetDie(0, m_dice[0]);
  m_board.SetDie(1, m_dice[1]);
  m_board.SetState(BoardState::ToRoll);
  m_robotDoubleAsked = false;
  m_openingTurn = false;
  // Reserves are kept in scaled time but shown in nominal seconds: at scale 0.1, 60000 ms is sent
  // as 600.
  int reserveSeconds = static_cast<int>(m_seats[m_turn].reserveMs / m_timeScale / 1000.0);
  PushBoth(Game(kGameNextTurn, {Int(m_dice[0]), Int(m_dice[1]), Int(m_turn), Int(reserveSeconds)}));
  BeginTurnClock(nowMs);
  if (m_seats[m_turn].robot) m_sink->RobotToAct(*this);
}

// Everything that can refuse the move comes before the first change to the board, so false leaves
// the game untouched.
bool ClubTable::ApplyMove(int seat, const int* froms, int count, int die1, int die2, int64_t nowMs) {
  if (m_phase != Phase::Playing || seat != m_turn || m_doublePending || m_storeStage != StoreStage::None) return false;
  // Either order of the dice is accepted, because the order tells which die each step uses.
  bool sameDice = (die1 == m_dice[0] && die2 == m_dice[1]) || (die1 == m_dice[1] && die2 == m_dice[0]);
  if (!sameDice) return false;
  CMove move = RebuildMove(froms, count, die1, die2, seat);
  CDice dice;
  dice.SetFirst(die1);
  dice.SetSecond(die2);
  const int side = SeatSide(seat);
  if (!m_rules->IsLegalMove(m_board, dice, move, side)) return false;
  for (int i = 0; i < count; ++i) m_rules->PlayGeneratedStep(m_board, move.steps[i].from, move.steps[i].to, side);
  m_board.UpdatePipCounts();
  // Must come before NextTurn changes m_turn and before EndGame drops the clock, or the time used
  // would not be charged to the mover.
  StopTurnClock(nowMs);
  std::vector<std::string> parts = {Int(die1), Int(die2), Int(count)};
  // Always four starting slots, padded with -1, so the seat to move next has a fixed place in the
  // message.
  for (int i = 0; i < 4; ++i) parts.push_back(Int(i < count ? froms[i] : -1));
  parts.push_back(Int(Other(seat)));
  // The mover gets no echo; the next turn message goes to both seats. Sent before the test for the
  // end, so the opponent also sees the last move of a game.
  PushTo(Other(seat), Game(kGameMoves, parts));
  if (m_board.GetCheckers(kSlotOff, side) == kCheckersPerSide) {
    EndGame(seat, BGammonGame::GameValueOf(m_board, side));
    return true;
  }
  NextTurn(nowMs);
  return true;
}

bool ClubTable::CanDouble(int seat) const {
  if (m_phase != Phase::Playing || m_turn != seat || m_doublePending || m_openingTurn) return false;
  if (m_storeStage != StoreStage::None) return false;
  if (m_board.GetCubeValue() >= 64) return false;
  if (m_settings.gameType == 2) {
    // Once either player is within a point of winning the match, nobody may double. In a match to
    // 5 a score of 4 on either side is enough.
    for (const Seat& s : m_seats)
      if (s.score >= m_settings.points - 1) return false;
  }
  CubeAccess access = m_board.GetCubeAccess();
  CubeAccess mine = seat == 0 ? CubeAccess::User : CubeAccess::Opponent;
  return access == CubeAccess::Both || access == mine;
}

// Only records the offer; the cube itself is not turned until AnswerDouble takes it.
bool ClubTable::OfferDouble(int seat, int64_t nowMs) {
  if (!CanDouble(seat)) return false;
  // The clock stands still while the double waits.
  if (m_clockStart >= 0) {
    // The time used so far is set aside and counts again when the clock goes on.
    m_turnUsedMs += nowMs - m_clockStart;
    m_clockStart = -1;
  }
  m_doublePending = true;
  m_doubler = seat;
  // This deadline holds at tables without a turn clock as well, since NextDeadline looks at the
  // double first.
  m_doubleDeadline = nowMs + ScaledMs(m_doubleAnswerMs);
  PushTo(Other(seat), Game(kGameDouble, {Int(seat)}));
  if (m_seats[Other(seat)].robot) m_sink->RobotToAct(*this);
  return true;
}

// Any seat but the doubler's may answer, and only once. OnClock uses it too, to take for a player
// who stays silent.
bool ClubTable::AnswerDouble(int seat, bool take, int64_t nowMs) {
  if (m_phase != Phase::Playing || !m_doublePending || seat == m_doubler) return false;
  m_doublePending = false;
  m_doubleDeadline = -1;
  if (!take) {
    PushBoth(Game(kGameDoubleAnswer, {Int(seat), "0", "", "0"}));
    // The cube has not been turned yet, so a refused double is settled at the old cube value.
    EndGame(m_doubler, BGammonGame::GameValueOf(m_board, SeatSide(m_doubler)));
    return true;
  }
  m_board.DoubleCube();
  // The cube passes to the taker, who alone may double next. The last part of the message names
  // the owner as the snapshot does: 1 for seat 0, 2 for seat 1.
  m_board.SetCubeAccess(seat == 0 ? CubeAccess::User : CubeAccess::Opponent);
  PushBoth(Game(kGameDoubleAnswer, {Int(seat), "1", "", Int(seat + 1)}));
  // The doubler's turn goes on with its clock.
  if (m_settings.timer >= 2 && m_settings.timer <= 4) m_clockStart = nowMs;
  // The turn is still the doubler's; if that is the robot, it now has its move to make.
  if (m_seats[m_turn].robot) m_sink->RobotToAct(*this);
  return true;
}

// Phase and clocks are settled before the sink hears of it, so no deadline or robot task is left
// over. The result message is not sent here but by SendResult.
void ClubTable::EndGame(int winner, int points) {
  m_phase = Phase::Over;
  m_board.SetState(BoardState::Over);
  m_clockStart = -1;
  m_doublePending = false;
  m_doubleDeadline = -1;
  m_seats[winner].score += points;
  int continuation = 1;
  // 0 means the match goes on, 1 a finished single game, 2 a finished match. In a match to 5,
  // going from 3 to 5 gives 2, from 3 to 4 gives 0. The last argument of GameEnded is true for 1
  // and 2.
  if (m_settings.gameType == 2) continuation = m_seats[winner].score >= m_settings.points ? 2 : 0;
  for (Seat& s : m_seats) s.playAgain = s.robot;
  m_sink->GameEnded(*this, winner, points, continuation, continuation >= 1);
}

// Figures come in seat order. A null record takes one part, "0"; a given one takes four, "1" and
// three figures, so a reader must check the flag to find the second seat.
void ClubTable::SendResult(int winner, int continuation, const AccountRecord* figures0, const AccountRecord* figures1) {
  std::vector<std::string> parts = {Int(winner), Int(continuation)};
  for (const AccountRecord* figures : {figures0, figures1}) {
    if (figures == nullptr) {
      parts.push_back("0");
      continue;
    }
    parts.push_back("1");
    parts.push_back(Real(figures->balance));
    parts.push_back(Real(figures->rating));
    parts.push_back(Real(figures->experience));
  }
  PushBoth(Game(kGameResult, parts));
}

// A flat list that must be read in order. Six parts come first, the last being the number of
// players, then eleven parts for each taken seat; the place of the board therefore depends on that
// number.
WireMessage ClubTable::Snapshot(int forSeat, int64_t nowMs) const {
  (void)forSeat;
  std::vector<std::string> parts;
  parts.push_back(Int(m_settings.gameType == 2 ? 1 : 0));
  parts.push_back(Int(m_settings.gameType == 2 ? m_settings.points : 1));
  parts.push_back(Int(m_settings.timer));
  parts.push_back(Int(m_settings.stake));
  parts.push_back(Int(m_phase == Phase::Playing ? 3 : (m_phase == Phase::Over ? 2 : 1)));
  int players = (m_seats[0].taken ? 1 : 0) + (m_seats[1].taken ? 1 : 0);
  parts.push_back(Int(players));
  for (int seat = 0; seat < 2; ++seat) {
    const Seat& s = m_seats[seat];
    if (!s.taken) continue;
    const AccountRecord& a = s.account;
    for (std::string part : {Int(seat), a.name, Int(s.robot ? 2 : 1), Real(a.experience), Real(a.balance), Real(a.rating),
                             Int(s.score), Int(a.gamesPlayed), Int(a.gamesWon), Int(a.matchesPlayed), Int(a.matchesWon)}) {
      parts.push_back(part);
    }
  }
  int boardState = 0;
  int toMove = -1;
  if (m_phase == Phase::Playing) {
    boardState = m_doublePending ? 4 : 1;
    // While a double waits this names the doubler, not the seat that has to answer; board state 4
    // tells the two cases apart.
    toMove = m_doublePending ? m_doubler : m_turn;
  }
  parts.push_back(Int(boardState));
  parts.push_back(Int(m_board.GetCubeValue()));
  int owner = 3;
  switch (m_board.GetCubeAccess()) {
    case CubeAccess::Nobody: owner = 0; break;
    case CubeAccess::User: owner = 1; break;
    case CubeAccess::Opponent: owner = 2; break;
    case CubeAccess::Both: owner = 3; break;
  }
  parts.push_back(Int(owner));
  // m_dice keeps its values after a game, so zeros are sent instead when none is running.
  parts.push_back(Int(m_phase == Phase::Playing ? m_dice[0] : 0));
  parts.push_back(Int(m_phase == Phase::Playing ? m_dice[1] : 0));
  parts.push_back(Int(m_board.GetPipCount(kSideUser)));
  parts.push_back(Int(m_board.GetPipCount(kSideOpponent)));
  for (int side : {kSideUser, kSideOpponent}) {
    // Each side takes 26 parts: slots 0 to 23, then the bar, then the checkers borne off.
    for (int slot = 0; slot < 24; ++slot) parts.push_back(Int(m_board.GetCheckers(slot, side)));
    parts.push_back(Int(m_board.GetCheckers(kSlotBar, side)));
    parts.push_back(Int(m_board.GetCheckers(kSlotOff, side)));
  }
  parts.push_back(Int(toMove));
  int reserve = 0;
  // Outside a game toMove is -1 and must not index the seats; the reserve then reads 0.
  if (toMove >= 0) {
    int64_t left = m_seats[toMove].reserveMs;
    (void)nowMs;
    reserve = static_cast<int>(left / m_timeScale / 1000.0);
  }
  parts.push_back(Int(reserve));
  return Game(kGameState, parts);
}

// Derived from the table's state at every call, not stored. The robot's replies check it again, so
// a decision that arrives after the situation has changed is dropped.
ClubTable::RobotTask ClubTable::PendingRobotTask() const {
  int robot = RobotSeat();
  if (robot < 0 || m_phase != Phase::Playing || m_storeStage != StoreStage::None) return RobotTask::None;
  if (m_doublePending) return m_doubler != robot ? RobotTask::Answer : RobotTask::None;
  if (m_turn != robot) return RobotTask::None;
  if (!m_robotDoubleAsked && CanDouble(robot)) return RobotTask::MaybeDouble;
  return RobotTask::Move;
}

bool ClubTable::RobotWantsToAct() const { return PendingRobotTask() != RobotTask::None; }

// Turns the engine's steps into wire form and plays them through ApplyMove, so a robot's move
// passes the same checks as a person's.
void ClubTable::RobotMoved(const CMove& move, int64_t nowMs) {
  int robot = RobotSeat();
  if (PendingRobotTask() != RobotTask::Move) return;
  int count = move.StepCount();
  int froms[4] = {-1, -1, -1, -1};
  for (int i = 0; i < count; ++i) froms[i] = move.steps[i].from == -1 ? kSlotBar : move.steps[i].from;
  // The dice in the order the steps use them.
  int orders[2][2] = {{m_dice[0], m_dice[1]}, {m_dice[1], m_dice[0]}};
  // The engine's steps do not say which die each one used, so both orders are tried. With dice 6
  // and 1, seat 1 playing 12 to 11 to 5 does not fit 6 then 1, which gives 12 to 6, but it fits 1
  // then 6.
  for (auto& order : orders) {
    CMove rebuilt = RebuildMove(froms, count, order[0], order[1], robot);
    bool same = true;
    for (int i = 0; i < count; ++i) same = same && rebuilt.steps[i].to == move.steps[i].to;
    if (same && ApplyMove(robot, froms, count, order[0], order[1], nowMs)) return;
  }
  // FIXME: a chosen move that no dice order rebuilds; the computer forfeits rather than stall.
  int winner = Other(robot);
  PushTo(winner, Game(kGameResign, {Int(robot), "0"}));
  EndGame(winner, BGammonGame::GameValueOf(m_board, SeatSide(winner)));
}

void ClubTable::RobotAnswered(bool take, int64_t nowMs) {
  if (PendingRobotTask() != RobotTask::Answer) return;
  AnswerDouble(RobotSeat(), take, nowMs);
}

void ClubTable::RobotDoubleDecision(bool wantsDouble, int64_t nowMs) {
  if (PendingRobotTask() != RobotTask::MaybeDouble) return;
  // Set before anything else: the task then becomes the move, and the call to the sink below does
  // not ask about doubling again.
  m_robotDoubleAsked = true;
  if (wantsDouble && OfferDouble(RobotSeat(), nowMs)) return;
  m_sink->RobotToAct(*this);
}

// ---- Storing ----------------------------------------------------------------------------------

void ClubTable::FreezeClock(int64_t nowMs) {
  // Sets the used time aside without touching the reserve; StopTurnClock settles the whole turn
  // later.
  if (m_clockStart < 0) return;
  m_turnUsedMs += nowMs - m_clockStart;
  m_clockStart = -1;
}

// Unlike BeginTurnClock it keeps the time already used, so a player who had spent 20 s of 60 has
// 40 s left before the reserve is touched.
void ClubTable::ResumeClock(int64_t nowMs) {
  if (m_phase == Phase::Playing && m_settings.timer >= 2 && m_settings.timer <= 4 && m_clockStart < 0) m_clockStart = nowMs;
}

// Puts the game back in play as it was, after a refusal or a failed save.
void ClubTable::CancelStoring(int64_t nowMs) {
  m_storeStage = StoreStage::None;
  PushBoth(MakeMessage(123, {"5", "0"}));
  ResumeClock(nowMs);
}

// Goes by taken seats, not by their present flag, and gives "1", "2" or "1,2".
std::string ClubTable::PresentSeats() const {
  std::string text;
  for (int seat = 0; seat < 2; ++seat) {
    if (!m_seats[seat].taken) continue;
    if (!text.empty()) text += ",";
    text += Int(seat + 1);
  }
  return text;
}

// Storing goes through fixed stages: a request, the other seat's consent, a confirmation from
// both, the commit, then Stored. Two wishes to play on lead through Restoring back to None. Each
// message is accepted only in its own stage, and false means that nothing changed.
bool ClubTable::OnStoreMessage(int seat, const WireMessage& message, int64_t nowMs) {
  if (message.type == 323) {
    if (m_storeStage != StoreStage::Confirming || message.Part(0) != "b") return false;
    // Kept per seat, so one player confirming twice does not stand in for the other.
    m_storeConfirmed[seat] = true;
    if (m_storeConfirmed[0] && m_storeConfirmed[1]) {
      // The stage is set before the sink is called, because StoreDone ignores an answer that finds
      // any other stage.
      m_storeStage = StoreStage::Committing;
      m_sink->StoreTable(*this);
    }
    return true;
  }
  long code = 0;
  if (!ReadInt(message.Part(0), 0, 100, &code)) return false;
  int other = Other(seat);
  switch (code) {
    case 1: {  // a request to store
      bool people = true;
      // Both seats must hold named accounts; a robot or a guest rules storing out.
      for (const Seat& s : m_seats) people = people && s.taken && !s.robot && !s.account.guest;
      // A waiting double also bars storing, since Serialize writes nothing about it.
      if (!people || m_phase != Phase::Playing || m_storeStage != StoreStage::None || m_doublePending || m_turn != seat) return false;
      FreezeClock(nowMs);
      m_storeStage = StoreStage::Requested;
      m_storeRequester = seat;
      // Clears confirmations left from an earlier attempt.
      m_storeConfirmed[0] = m_storeConfirmed[1] = false;
      PushTo(other, MakeMessage(123, {"1", Int(seat + 1)}));
      return true;
    }
    case 2: {  // the other seat's answer
      long accept = 0;
      // The one who asked cannot consent to the own request.
      if (m_storeStage != StoreStage::Requested || seat == m_storeRequester || !ReadInt(message.Part(1), 0, 1, &accept)) return false;
      PushBoth(MakeMessage(123, {"2", Int(accept), Int(seat + 1)}));
      if (accept == 0) {
        CancelStoring(nowMs);
        return true;
      }
      m_storeStage = StoreStage::Confirming;
      PushBoth(MakeMessage(123, {"5", "1"}));
      return true;
    }
    case 3: {  // play the stored game out
      if (m_storeStage != StoreStage::Stored) return false;
      m_restoreWanted[seat] = true;
      PushBoth(MakeMessage(123, {"3", PresentSeats()}));
      // Both seats must be back and willing; until then a wish is only noted and shown to both.
      if (m_seats[0].taken && m_seats[1].taken && m_restoreWanted[0] && m_restoreWanted[1]) {
        m_storeStage = StoreStage::Restoring;
        m_sink->RestoreTable(*this);
      }
      return true;
    }
    case 4: {  // presence: going offline
      PushTo(other, MakeMessage(123, {"4", message.Part(1) == "1" ? "1" : "0", Int(seat + 1)}));
      return true;
    }
    default:
      return false;
  }
}

// A failed save returns the players to the running game. After a good one the phase stays Playing,
// but the stage holds back moves, doubles and deadlines.
void ClubTable::StoreDone(bool ok, int64_t storedId, int64_t nowMs) {
  if (m_storeStage != StoreStage::Committing) return;
  if (!ok) {
    CancelStoring(nowMs);
    return;
  }
  m_storedId = storedId;
  m_storeStage = StoreStage::Stored;
  m_restoreWanted[0] = m_restoreWanted[1] = false;
  PushBoth(MakeMessage(123, {"5", "2"}));
}

void ClubTable::RestoreDone(bool ok, int64_t nowMs) {
  if (m_storeStage != StoreStage::Restoring) return;
  if (!ok) {
    // The record stays; the players may ask again.
    m_storeStage = StoreStage::Stored;
    // Both wishes are cleared, so each player has to ask again for another try.
    m_restoreWanted[0] = m_restoreWanted[1] = false;
    PushBoth(MakeMessage(123, {"0"}));
    return;
  }
  m_storedId = 0;
  m_storeStage = StoreStage::None;
  PushBoth(MakeMessage(123, {"5", "3"}));
  // Each client gets the full position before the clock starts to run again.
  PushTo(0, Snapshot(0, nowMs));
  PushTo(1, Snapshot(1, nowMs));
  ResumeClock(nowMs);
  if (m_seats[m_turn].robot) m_sink->RobotToAct(*this);
}

// Writes 15 figures and then the checkers of each side, slot by slot. FromSnapshot reads them by
// position, so the two must change together. CubeAccess is written as its number, so reordering
// that enum would change the meaning of games already stored.
std::string ClubTable::Serialize() const {
  std::vector<long> values = {m_settings.gameType, m_settings.points, m_settings.timer, m_settings.stake, m_seats[0].score,
                              m_seats[1].score, m_turn, m_dice[0], m_dice[1], m_board.GetCubeValue(),
                              static_cast<long>(m_board.GetCubeAccess()), m_openingTurn ? 1 : 0,
                              static_cast<long>(m_seats[0].reserveMs / m_timeScale), static_cast<long>(m_seats[1].reserveMs / m_timeScale),
                              static_cast<long>(m_turnUsedMs / m_timeScale)};
  for (int side : {kSideUser, kSideOpponent}) {
    for (int slot = 0; slot < kSlotCount; ++slot) values.push_back(m_board.GetCheckers(slot, side));
  }
  std::string text;
  for (long v : values) {
    if (!text.empty()) text += ",";
    text += std::to_string(v);
  }
  return text;
}

// Rebuilds a table that is stored and has nobody seated; Rejoin brings the players back. Text that
// does not fit gives nullptr, and no table is made.
std::unique_ptr<ClubTable> ClubTable::FromSnapshot(int id, const std::string& text, const AccountRecord accounts[2], int64_t storedId,
                                                   TableSink* sink, DieSource dice, double timeScale) {
  std::vector<long> v;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    long value = 0;
    if (!ReadInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), -1, 100000000, &value)) return nullptr;
    v.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // 15 is the number of leading figures in Serialize; adding one there means changing this count
  // and the start of the checkers below.
  if (v.size() != 15 + 2 * kSlotCount) return nullptr;
  TableSettings settings;
  settings.gameType = static_cast<int>(v[0]);
  settings.points = static_cast<int>(v[1]);
  settings.timer = static_cast<int>(v[2]);
  settings.stake = static_cast<int>(v[3]);
  // The turn indexes the seats and the dice go straight into the game, so they are checked before
  // use.
  if (settings.gameType < 1 || settings.gameType > 2 || v[6] < 0 || v[6] > 1 || v[7] < 1 || v[7] > 6 || v[8] < 1 || v[8] > 6) return nullptr;
  auto table = std::make_unique<ClubTable>(id, settings, sink, dice);
  // Set directly and before the reserves, which are scaled with it; the grace and double answer
  // times keep their initial values.
  table->m_timeScale = timeScale;
  table->m_seats[0].score = static_cast<int>(v[4]);
  table->m_seats[1].score = static_cast<int>(v[5]);
  table->m_turn = static_cast<int>(v[6]);
  table->m_dice[0] = static_cast<int>(v[7]);
  table->m_dice[1] = static_cast<int>(v[8]);
  table->m_openingTurn = v[11] != 0;
  table->m_seats[0].reserveMs = static_cast<int>(v[12] * timeScale);
  table->m_seats[1].reserveMs = static_cast<int>(v[13] * timeScale);
  table->m_turnUsedMs = static_cast<int64_t>(v[14] * timeScale);
  CBoard& board = table->m_board;
  board.Reset();
  size_t at = 15;
  for (int side : {kSideUser, kSideOpponent}) {
    for (int slot = 0; slot < kSlotCount; ++slot) board.SetCheckers(slot, static_cast<int>(v[at++]), side);
  }
  board.SetCubeValue(static_cast<int>(v[9]));
  board.SetCubeAccess(static_cast<CubeAccess>(v[10]));
  board.SetTurn(table->m_turn);
  board.SetDie(0, table->m_dice[0]);
  board.SetDie(1, table->m_dice[1]);
  board.SetState(BoardState::ToRoll);
  board.UpdatePipCounts();
  table->m_phase = Phase::Playing;
  table->m_storeStage = StoreStage::Stored;
  table->m_storedId = storedId;
  // The seats get their accounts but are not marked as taken, so pushes to them are dropped until
  // the players rejoin.
  for (int seat = 0; seat < 2; ++seat) table->m_seats[seat].account = accounts[seat];
  return table;
}

// Differs from SeatPerson in keeping score and reserve from the stored game. The account is
// replaced by the one passed in, and play resumes only after both seats have asked for it.
void ClubTable::Rejoin(int seat, uint64_t session, const AccountRecord& account) {
  Seat& s = m_seats[seat];
  int score = s.score;
  int reserve = s.reserveMs;
  s = Seat{};
  s.taken = true;
  s.session = session;
  s.account = account;
  s.score = score;
  s.reserveMs = reserve;
  PushTo(Other(seat), MakeMessage(123, {"4", "1", Int(seat + 1)}));
}
