// Game table: a full repaint, the checker refresh, animation frames and the device's turn.
#include "app/game_table_test_app.h"
#include "app/k7_options.h"
#include "app/wnd_game_test_screen.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "engine/random.h"

#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The started application with a device game in a mid-game position on the table, on virtual
// time with no quiet period, so that the animations' sleeps cost no real time.
struct Table {
  Table() {
    bg::clock::SetQuietPeriod(0);
    app = std::make_unique<TableTestApp>();
    Lum::OpenDisplay(app->GetWindow(), &display);
    app->InitInstance(&display);
    // The start-up's first screen would hand over to the next one on its timer: the table alone.
    delete app->SetSplash(nullptr);
    K7Options* options = app->GetOptions();
    options->SetSoundOn(0);
    options->SetAnimationOn(1);
    options->SetHelpMode(1);
    game = new BGammonGame(false);
    auto* you = new BGammonPlayer;
    you->SetName(u"You");
    auto* bot = new BGammonPlayer;
    bot->SetName(u"Bot");
    bot->SetKind(PlayerKind::Computer);
    game->SetPlayer(0, you);
    game->SetPlayer(1, bot);
    app->SetGame(game);
    screen = new WndGameTestScreen(1);
    app->SetGameScreen(screen);
    screen->Open();
    app->Pump();
    game->m_doublingEnabled = 1;
    game->StartGame(true);
    MidGame();
  }
  ~Table() {
    app->ExitInstance();
    app.reset();
  }
  // Checkers spread over both rows, the bars and trays, dice on the table, a hint shown.
  void MidGame() {
    CBoard* board = game->GetBoard();
    for (int slot = 0; slot < kSlotCount; ++slot) {
      board->SetCheckers(slot, 0, kSideUser);
      board->SetCheckers(slot, 0, kSideOpponent);
    }
    const int user[][2] = {{0, 1}, {5, 2}, {11, 3}, {16, 3}, {18, 4}, {kSlotOff, 2}};
    const int opponent[][2] = {{1, 1}, {6, 2}, {12, 4}, {17, 2}, {22, 2}, {kSlotBar, 1}, {kSlotOff, 3}};
    for (auto& c : user)
      board->SetCheckers(c[0], c[1], kSideUser);
    for (auto& c : opponent)
      board->SetCheckers(c[0], c[1], kSideOpponent);
    board->UpdatePipCounts();
    board->SetTurn(0);
    board->SetState(BoardState::Moving);
    board->SetDie(0, 5);
    board->SetDie(1, 3);
    board->SetMovesUsed(0);
    game->SelectPoint(0);
    screen->UpdateCheckers(0);
    screen->UpdateDice(0);
    screen->UpdateButtons();
    screen->UpdatePipCounts(0, 0);
    screen->UpdateScores(0);
    screen->UpdateCube(0);
    screen->UpdateTurnIndicator(1);
    screen->Repaint();
  }

  bg::clock::VirtualTime time{100000};
  LumDisplayProperties display{};
  std::unique_ptr<TableTestApp> app;
  BGammonGame* game = nullptr;          // owned by the application
  WndGameTestScreen* screen = nullptr;  // owned by the application
};

// A full repaint of a mid-game table, the copy to the display included.
void BM_Repaint(benchmark::State& state) {
  Table table;
  for (auto _ : state)
    table.screen->Repaint();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

// The stacks refreshed from a full board and each drawn at once.
void BM_UpdateCheckersWithRepaint(benchmark::State& state) {
  Table table;
  for (auto _ : state)
    table.screen->UpdateCheckers(1);
}
BENCHMARK(BM_UpdateCheckersWithRepaint)->Unit(benchmark::kMicrosecond);

// Whole animations; the counter "frame" is the real time per frame drawn and flushed (the sleeps
// cost no real time on this clock). A flight also repaints the table once before its frames.
void BM_FlightAcrossTheBoard(benchmark::State& state) {
  Table table;
  CBoard* board = table.game->GetBoard();
  for (auto _ : state) {
    state.PauseTiming();
    board->SetCheckers(23, 0, kSideUser);
    board->SetCheckers(11, 3, kSideUser);
    table.screen->UpdateCheckers(0);
    board->MoveChecker(11, 23, kSideUser);
    state.ResumeTiming();
    table.screen->AnimateCheckerMove(11, 23, kSideUser);
  }
  state.counters["frame"] = benchmark::Counter(11.0 * state.iterations(), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlightAcrossTheBoard)->Unit(benchmark::kMicrosecond);

void BM_DiceRoll(benchmark::State& state) {
  Table table;
  for (auto _ : state)
    table.screen->AnimateDiceRoll();
  state.counters["frame"] =
      benchmark::Counter(7.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiceRoll)->Unit(benchmark::kMicrosecond);

void BM_Victory(benchmark::State& state) {
  Table table;
  for (auto _ : state) {
    state.PauseTiming();
    table.MidGame();
    state.ResumeTiming();
    table.screen->AnimateVictory();
  }
  state.counters["frame"] =
      benchmark::Counter(21.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Victory)->Unit(benchmark::kMicrosecond);

// The device's whole turn (its roll tick and its move tick) from the same position, with the
// table as the game screen and, for comparison, with no game screen at all: the difference is
// what the table adds beyond the engine.
void DeviceTurn(benchmark::State& state, bool withTable, bool animations = true) {
  Table table;
  table.app->GetOptions()->SetAnimationOn(animations ? 1 : 0);
  // Counts the copies to the display, as the "flushes" counter per turn.
  auto* painter = new RecordingPainter(&table.display);
  delete table.app->SetPainter(painter);
  table.screen->Repaint();
  if (!withTable)
    table.app->SetGameScreen(nullptr);  // the screen stays alive, owned here
  std::unique_ptr<WndGameTestScreen> keep(withTable ? nullptr : table.screen);
  CBoard* board = table.game->GetBoard();
  uint32_t seed = 1;
  size_t flushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BG::SeedRandom(seed++);
    table.MidGame();
    table.game->ClearHighlights();
    board->SetTurn(1);
    board->SetState(BoardState::ToRoll);
    state.ResumeTiming();
    painter->flushes.clear();
    table.game->PlayComputerTurn();
    table.game->PlayComputerTurn();
    flushes += painter->flushes.size();
  }
  state.counters["flushes"] = benchmark::Counter(static_cast<double>(flushes), benchmark::Counter::kAvgIterations);
  if (!withTable) {
    table.app->SetGameScreen(keep.release());
  }
}
void BM_DeviceTurnThroughTable(benchmark::State& state) { DeviceTurn(state, true); }
void BM_DeviceTurnEngineOnly(benchmark::State& state) { DeviceTurn(state, false); }
void BM_DeviceTurnThroughTableWithoutAnimations(benchmark::State& state) { DeviceTurn(state, true, false); }
BENCHMARK(BM_DeviceTurnThroughTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceTurnThroughTableWithoutAnimations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceTurnEngineOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
