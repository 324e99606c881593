// Test stand-ins for the engine's host: a recording game screen, options, timers and client.
#pragma once

#include "engine/element_timers.h"
#include "engine/game_host.h"
#include "engine/game_net_client.h"
#include "engine/game_options.h"
#include "engine/game_view.h"
#include "engine/shell_notifier.h"
#include "engine/sound_cues.h"

#include <functional>
#include <string>
#include <vector>

// A game screen that records what the engine asks of it.
class FakeGameView : public IGameView {
 public:
  void CloseToolbars(int, int, int) override { ++closeToolbars; }
  // The refresh methods share one counter, so a test can see that something was redrawn but not
  // which part.
  void UpdateButtons() override { ++updates; }
  // No real timer runs and nothing fires later. The flag stays up until the host's
  // KillElementTimer clears it for the opponent's turn.
  void StartOpponentTimer() override {
    ++timerStarts;
    opponentTimerRunning = true;
  }
  void UpdateTurnIndicator(int) override { ++updates; }
  bool IsFrontmost() override { return frontmost; }
  int GetCursorIndex() override { return cursor; }
  void SetCursorIndex(int index) override { cursor = index; }
  void UpdateCursor(int) override { ++updates; }
  // Null clears the current status but is not logged, so statusLog keeps the earlier messages in
  // order even after the engine has wiped the line.
  void SetStatusText(const WCHAR* text, COLORREF, int) override {
    status = text ? std::u16string(text) : std::u16string();
    if (text) statusLog.push_back(status);
  }
  void UpdateDice(int) override { ++updates; }
  void UpdateCheckers(int) override { ++updates; }
  void Repaint() override { ++repaints; }
  void UpdatePipCounts(int, int) override { ++updates; }
  void UpdateScores(int) override { ++updates; }
  void UpdateMoveClock(int) override { ++updates; }
  // With ask 0 the double is just announced and the answer is true. Otherwise the call counts as a
  // question and acceptDoubles supplies the user's reply.
  bool HandleDoubleOffer(int ask) override {
    if (ask == 0) {
      ++doublesAnnounced;
      return true;
    }
    ++doublesAsked;
    return acceptDoubles;
  }
  void UpdateCube(int) override { ++updates; }
  void AnimateDiceRoll() override { ++diceRolls; }
  // The move is recorded before the hook runs, so a test can inspect it there or act on the game
  // in the middle of an animation.
  void AnimateCheckerMove(int from, int to, int side) override {
    animated.push_back({from, to, side});
    if (onAnimate) onAnimate();
  }
  // The hook runs last and this object touches nothing afterwards, which lets a test dispose of
  // the game from inside it.
  void OnGameOver(int userWon, int points) override {
    gameOvers.push_back({userWon, points});
    if (onGameOver) onGameOver(userWon, points);
  }

  struct Flight {
    int from, to, side;
  };
  struct Result {
    int userWon, points;
  };
  bool frontmost = true;
  bool acceptDoubles = true;
  bool opponentTimerRunning = false;
  int cursor = 30;
  int closeToolbars = 0, updates = 0, repaints = 0, timerStarts = 0, diceRolls = 0;
  int doublesAsked = 0, doublesAnnounced = 0;
  std::u16string status;
  std::vector<std::u16string> statusLog;
  std::vector<Flight> animated;
  std::vector<Result> gameOvers;
  std::function<void()> onAnimate;
  std::function<void(int, int)> onGameOver;
};

// Options with the store's rule that the balance never drops below 100.
class FakeGameOptions : public IGameOptions {
 public:
  int GetAutoRoll() override { return autoRoll; }
  // Keeps just the low byte, so 257 is stored as 1 and 256 as 0.
  void SetAutoRoll(int on) override { autoRoll = on & 0xFF; }
  int GetComputerStrength() override { return strength; }
  int GetBalance() override { return balance; }
  void SetBalance(int value) override { balance = value < 100 ? 100 : value; }
  int GetRating() override { return rating; }
  void SetRating(int value) override { rating = value; }
  int GetOnlineGameWins() override { return onlineGameWins; }
  int GetOnlineGameLosses() override { return onlineGameLosses; }
  // The counters have setters for losses but none for wins; a test changes wins through the public
  // fields.
  void SetOnlineGameLosses(int n) override { onlineGameLosses = n; }
  int GetOnlineMatchWins() override { return onlineMatchWins; }
  int GetOnlineMatchLosses() override { return onlineMatchLosses; }
  void SetOnlineMatchLosses(int n) override { onlineMatchLosses = n; }
  int GetDeviceGameWins() override { return deviceGameWins; }
  int GetDeviceGameLosses() override { return deviceGameLosses; }
  int GetDeviceMatchWins() override { return deviceMatchWins; }
  int GetDeviceMatchLosses() override { return deviceMatchLosses; }
  // Mode 1 counts as a save. Other modes leave the counter alone, and the result is 1 either way.
  int LoadSave(int mode) override {
    if (mode == 1) ++saves;
    return 1;
  }

  int autoRoll = 0, strength = 1, balance = 500, rating = 0, saves = 0;
  int onlineGameWins = 0, onlineGameLosses = 0, onlineMatchWins = 0, onlineMatchLosses = 0;
  int deviceGameWins = 0, deviceGameLosses = 0, deviceMatchWins = 0, deviceMatchLosses = 0;
};

// Keeps what the engine would send to the other player, so a test can check the messages without a
// connection.
class FakeNetClient : public IGameNetClient {
 public:
  struct Moves {
    // The number of steps is held apart from the origins, because the four entries are stored as
    // received, including those that mark an unused step.
    int count;
    int origins[4];
    int first, second;
  };
  void SendMoves(int count, const int origins[4], int firstDie, int secondDie) override {
    // The origins are copied one by one because the array belongs to the caller; EndTurn passes a
    // local one that is gone after it returns.
    Moves m{count, {origins[0], origins[1], origins[2], origins[3]}, firstDie, secondDie};
    moves.push_back(m);
  }
  void SendResign() override { ++resigns; }
  void SendDoubleOffer() override { ++doubleOffers; }

  std::vector<Moves> moves;
  int resigns = 0, doubleOffers = 0;
};

// The whole host; installs itself for its lifetime.
class FakeGameHost : public IGameHost,
                     public ISoundCues,
                     public IShellNotifier,
                     public IElementTimers {
 public:
  // The engine reaches its host through one global pointer. Two of these must not overlap: the
  // destructor sets the pointer to null and does not restore an earlier host.
  FakeGameHost() { BG::SetGameHost(this); }
  ~FakeGameHost() override { BG::SetGameHost(nullptr); }
  // A copy would not be registered itself, yet its destructor would still unregister the original.
  FakeGameHost(const FakeGameHost&) = delete;
  FakeGameHost& operator=(const FakeGameHost&) = delete;

  // Setting viewGone makes the screen disappear for the engine while the recorded view stays
  // readable for the test.
  IGameView* GetGameView() override { return viewGone ? nullptr : &view; }
  IGameOptions* GetGameOptions() override { return &options; }
  // The host plays three of the smaller roles itself, so cues, notifications and timer kills are
  // collected in one object.
  ISoundCues* GetSoundCues() override { return this; }
  IShellNotifier* GetShellNotifier() override { return this; }
  IElementTimers* GetElementTimers() override { return this; }
  // Null while online is false, so a test of an online game must set the flag before the engine
  // looks for the client.
  IGameNetClient* GetGameNetClient() override { return online ? &net : nullptr; }

  int PlayCue(K7SoundCue cue) override {
    cues.push_back(cue);
    return 1;
  }
  void ShowNotification(const WCHAR* text) override { notifications.push_back(text); }
  // The view argument is ignored because there is one view. Each kill is logged, but just the
  // opponent's timer has a running flag to lower.
  void KillElementTimer(IGameView*, GameTimer timer) override {
    kills.push_back(timer);
    if (timer == GameTimer::OpponentTurn) view.opponentTimerRunning = false;
  }

  FakeGameView view;
  FakeGameOptions options;
  FakeNetClient net;
  bool online = false;
  bool viewGone = false;
  std::vector<K7SoundCue> cues;
  std::vector<std::u16string> notifications;
  std::vector<GameTimer> kills;
};
