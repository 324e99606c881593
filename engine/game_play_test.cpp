// Whole games and matches of the device against a hint-driven user, in memory, on virtual time.
#include "engine/game.h"

#include "engine/fake_game_host.h"
#include "engine/random.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSoakGames = 60;  // the sanitizer build runs the same paths, fewer times
#else
constexpr int kSoakGames = 1000;
#endif

// Plays the game screen and the user: the device's turn on its timer ticks, the user by the
// hint, with doubles, undo and auto-roll mixed in by the driver's own choices.
class Driver {
 public:
  struct Options {
    bool match = false;
    int matchLength = 1;
    bool doubling = false;
    int strength = 1;
    bool autoRoll = false;
    bool userDoubles = false;    // the user doubles with a pip lead
    bool acceptDoubles = true;   // the user's answer to the device's double
  };

  Driver(uint32_t seed, Options options) : m_options(options) {
    BG::Random();  // the first draw seeds from the clock; reseed after it
    BG::SeedRandom(seed);
    m_mix = seed * 2654435761u + 1;
    host.options.strength = options.strength;
    host.options.autoRoll = options.autoRoll ? 1 : 0;
    host.view.acceptDoubles = options.acceptDoubles;
    host.view.onGameOver = [this](int userWon, int points) { OnGameOver(userWon, points); };
    NewMatch();
  }

  // Plays until `games` games have ended; false (with a failure recorded) when a game stalls.
  void Play(int games) {
    while (m_gamesEnded < games) {
      const int before = m_gamesEnded;
      int actions = 0;
      while (m_gamesEnded == before) {
        ASSERT_LT(++actions, 2000) << "game " << m_gamesEnded << " does not end";
        Act();
        if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
        CheckInvariants();
        if (::testing::Test::HasFailure()) return;
      }
    }
  }

  FakeGameHost host;
  std::unique_ptr<BGammonGame> game;
  std::string transcript;
  int userPoints = 0, devicePoints = 0, matchesEnded = 0, doublesTaken = 0;
  int cubeAbove1 = 0;
  int handMoves = 0;

 private:
  static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

  uint32_t Mix() {
    m_mix ^= m_mix << 13;
    m_mix ^= m_mix >> 17;
    m_mix ^= m_mix << 5;
    return m_mix;
  }

  void NewMatch() {
    game = std::make_unique<BGammonGame>(false);
    auto* you = new BGammonPlayer;
    you->SetName(u"You");
    auto* bot = new BGammonPlayer;
    bot->SetName(u"Bot");
    bot->SetKind(PlayerKind::Computer);
    game->SetPlayer(0, you);
    game->SetPlayer(1, bot);
    game->m_match = m_options.match ? 1 : 0;
    game->m_matchLength = m_options.match ? m_options.matchLength : 1;
    game->m_doublingEnabled = m_options.doubling ? 1 : 0;
    game->ShowPlayerStats();
    game->StartGame(true);
  }

  // What the device-game screen does at the end of a game.
  void OnGameOver(int userWon, int points) {
    EXPECT_FALSE(host.view.opponentTimerRunning) << "opponent timer left running";
    EXPECT_EQ(game->GetBoard()->GetState(), BoardState::Over);
    EXPECT_EQ(game->GetSnapshotCount(), 0);
    const int cube = game->GetBoard()->GetCubeValue();
    EXPECT_TRUE(points == cube || points == 2 * cube || points == 3 * cube);
    if (cube > 1) ++cubeAbove1;
    ++m_gamesEnded;
    (userWon ? userPoints : devicePoints) += points;
    m_matchUser += userWon ? points : 0;
    m_matchDevice += userWon ? 0 : points;
    transcript += (userWon ? 'U' : 'D') + std::to_string(points) + ';';
    BGammonPlayer* you = game->GetPlayer(0);
    BGammonPlayer* bot = game->GetPlayer(1);
    EXPECT_EQ(you->GetScore(), m_matchUser);
    EXPECT_EQ(bot->GetScore(), m_matchDevice);
    if (m_options.match) {
      const int winnerScore = userWon ? you->GetScore() : bot->GetScore();
      if (winnerScore >= m_options.matchLength) {
        ++matchesEnded;
        you->SetScore(0);
        bot->SetScore(0);
        m_matchUser = m_matchDevice = 0;
      }
    }
    // The next game at once, the loser playing first.
    game->StartGame(!userWon);
  }

  void Act() {
    CBoard* board = game->GetBoard();
    ASSERT_EQ(game->GetStatus(), GameStatus::Playing);
    if (!game->IsUserTurn()) {
      ASSERT_TRUE(host.view.opponentTimerRunning) << "device to move without its timer";
      ASSERT_TRUE(game->PlayComputerTurn());
      return;
    }
    EXPECT_FALSE(game->PlayComputerTurn());  // a stray tick on the user's turn does nothing
    switch (board->GetState()) {
      case BoardState::ToRoll:
        if (m_options.userDoubles && game->CanDouble(kSideUser) &&
            board->GetPipCount(kSideOpponent) - board->GetPipCount(kSideUser) > 15) {
          const int cube = board->GetCubeValue();
          game->OfferDouble();
          if (board->GetState() != BoardState::Over && board->GetCubeValue() == 2 * cube)
            ++doublesTaken;
          transcript += 'x';
          return;
        }
        game->RollDice(true);
        transcript += std::to_string(board->GetDice()->GetFirst()) +
                      std::to_string(board->GetDice()->GetSecond());
        return;
      case BoardState::Moving:
        if (Mix() % 2 == 0) {
          PlayHintByHand();
          ASSERT_EQ(board->GetState(), BoardState::Moved);
          return;
        }
        game->PlayBestMoveForUser();
        if (Mix() % 8 == 0) {
          // Take the hint back and play it again.
          ASSERT_TRUE(game->CanUndo());
          game->Undo();
          ASSERT_EQ(board->GetState(), BoardState::Moving);
          game->PlayBestMoveForUser();
        }
        ASSERT_EQ(board->GetState(), BoardState::Moved);
        return;
      case BoardState::Moved:
        game->EndTurn();
        return;
      case BoardState::Over:
      case BoardState::DoubleOffered:
        FAIL() << "the user has nothing to do in state " << static_cast<int>(board->GetState());
    }
  }

  // The hint's move tapped in step by step, swapping the dice first when the move starts with
  // the second die: every generated move must be playable this way.
  void PlayHintByHand() {
    CBoard* board = game->GetBoard();
    const CDice* dice = board->GetDice();
    CMove move;
    game->GetRules()->FindBestMove(move, *board, dice->GetFirst(), dice->GetSecond(), kSideUser,
                                   1);
    const int steps = move.StepCount();
    ASSERT_GT(steps, 0);
    const CMove::Step first = move.steps[0];
    if (first.to != kSlotOff && first.to - first.from != dice->GetFirst()) game->SwapDice();
    for (int i = 0; i < steps; ++i) {
      const int slot = move.steps[i].from == -1 ? kSlotBar : move.steps[i].from;
      if (game->MoveFromPoint(slot)) continue;
      ASSERT_EQ(i, 0) << "step " << i << " of a generated move refused";
      game->SwapDice();
      ASSERT_TRUE(game->MoveFromPoint(slot)) << "first step refused with either die";
    }
    ++handMoves;
  }

  void CheckInvariants() {
    const CBoard* board = game->GetBoard();
    for (int side : {kSideUser, kSideOpponent}) {
      int total = 0;
      for (int s = 0; s < kSlotCount; ++s) {
        const int n = board->GetCheckers(s, side);
        ASSERT_GE(n, 0);
        total += n;
      }
      ASSERT_EQ(board->GetCheckers(25, side), 0);
      ASSERT_EQ(total, 15) << "side " << side;
    }
    for (int s = 0; s < 24; ++s)
      ASSERT_FALSE(board->GetCheckers(s, kSideUser) > 0 && board->GetCheckers(s, kSideOpponent) > 0)
          << "both sides on slot " << s;
    const int cube = board->GetCubeValue();
    ASSERT_TRUE(cube >= 1 && cube <= 64 && (cube & (cube - 1)) == 0) << cube;
    const BoardState state = board->GetState();
    ASSERT_TRUE(state == BoardState::ToRoll || state == BoardState::Moving ||
                state == BoardState::Moved);
    ASSERT_TRUE(board->GetTurn() == 0 || board->GetTurn() == 1);
    if (state == BoardState::Moving) {
      const int a = board->GetDice()->GetFirst(), b = board->GetDice()->GetSecond();
      ASSERT_TRUE(a >= 1 && a <= 6 && b >= 1 && b <= 6);
    }
  }

  Options m_options;
  uint32_t m_mix;
  int m_gamesEnded = 0;
  int m_matchUser = 0, m_matchDevice = 0;
};

class GamePlay : public ::testing::Test {
 protected:
  GamePlay() { bg::clock::SetQuietPeriod(0); }
  ~GamePlay() override { bg::clock::SetQuietPeriod(5); }
  bg::clock::VirtualTime time;
};

}  // namespace

TEST_F(GamePlay, ThousandGamesEndWithValidStatesAndScoresThatAddUp) {
  Driver::Options options;
  options.strength = 0;  // the beginner's noise draws from the dice generator too
  options.autoRoll = true;
  Driver driver(1, options);
  const DWORD before = GetTickCount();
  driver.Play(kSoakGames);
  EXPECT_EQ(driver.game->GetPlayer(0)->GetScore(), driver.userPoints);
  EXPECT_EQ(driver.game->GetPlayer(1)->GetScore(), driver.devicePoints);
  // Every finished game books at least one point for its winner. (The beginner device may win
  // none of the sanitizer build's few games against the advanced hints, so its own share is not
  // required to be positive.)
  EXPECT_GE(driver.userPoints + driver.devicePoints, kSoakGames);
  EXPECT_GT(driver.userPoints, 0);
  EXPECT_GT(driver.handMoves, kSoakGames);
  // The pauses ran on the virtual clock: hours of play in no time.
  EXPECT_GT(GetTickCount() - before, static_cast<DWORD>(kSoakGames) * 10000u);
}

TEST_F(GamePlay, SeededRunRepeatsExactly) {
  Driver::Options options;
  options.strength = 0;
  options.doubling = true;
  options.userDoubles = true;
  std::string first, second;
  {
    Driver a(77, options);
    a.Play(20);
    first = a.transcript;
  }
  {
    Driver b(77, options);
    b.Play(20);
    second = b.transcript;
  }
  EXPECT_EQ(first, second);
  Driver c(78, options);
  c.Play(20);
  EXPECT_NE(c.transcript, first);
}

TEST_F(GamePlay, MatchesToFivePointsWithTheCube) {
  Driver::Options options;
  options.match = true;
  options.matchLength = 5;
  options.doubling = true;
  options.userDoubles = true;
  Driver driver(5, options);
  driver.Play(kSoakGames / 5);
  EXPECT_GT(driver.matchesEnded, 0);
  EXPECT_GT(driver.doublesTaken, 0);
  EXPECT_GT(driver.cubeAbove1, 0);
}
