// Null-safe access to the engine's host services for the game object.
#include "engine/game_services.h"

#include "engine/game_host.h"
#include "engine/game_net_client.h"
#include "engine/game_options.h"
#include "engine/shell_notifier.h"

namespace BG {

namespace {

// Stands in for a missing screen: keeps the cursor index and draws nothing.
class NullView final : public IGameView {
 public:
  void CloseToolbars(int, int, int) override {}
  void UpdateButtons() override {}
  void StartOpponentTimer() override {}
  void UpdateTurnIndicator(int) override {}
  bool IsFrontmost() override { return false; }
  int GetCursorIndex() override { return m_cursor; }
  void SetCursorIndex(int index) override { m_cursor = index; }
  void UpdateCursor(int) override {}
  void SetStatusText(const WCHAR*, COLORREF, int) override {}
  void UpdateDice(int) override {}
  void UpdateCheckers(int) override {}
  void Repaint() override {}
  void UpdatePipCounts(int, int) override {}
  void UpdateScores(int) override {}
  void UpdateMoveClock(int) override {}
  // Returns true at once, as there is no screen that could ask the user.
  bool HandleDoubleOffer(int) override { return true; }
  void UpdateCube(int) override {}
  void AnimateDiceRoll() override {}
  void AnimateCheckerMove(int, int, int) override {}
  void OnGameOver(int, int) override {}

 private:
  // Keeps the last index set. CurrentView hands out one shared NullView, so the value is seen by
  // later callers as well.
  int m_cursor = 30;
};

// Stands in for a missing options store: defaults, nothing kept.
class NullOptions final : public IGameOptions {
 public:
  int GetAutoRoll() override { return 0; }
  void SetAutoRoll(int) override {}
  int GetComputerStrength() override { return 0; }
  // Setters here discard their argument: after SetBalance(50) this still returns 100.
  int GetBalance() override { return 100; }
  void SetBalance(int) override {}
  int GetRating() override { return 0; }
  void SetRating(int) override {}
  int GetOnlineGameWins() override { return 0; }
  int GetOnlineGameLosses() override { return 0; }
  void SetOnlineGameLosses(int) override {}
  int GetOnlineMatchWins() override { return 0; }
  int GetOnlineMatchLosses() override { return 0; }
  void SetOnlineMatchLosses(int) override {}
  int GetDeviceGameWins() override { return 0; }
  int GetDeviceGameLosses() override { return 0; }
  int GetDeviceMatchWins() override { return 0; }
  int GetDeviceMatchLosses() override { return 0; }
  int LoadSave(int) override { return 1; }
};

}  // namespace

IGameView& CurrentView() {
  static NullView nullView;
  IGameHost* host = GetGameHost();
  IGameView* view = host ? host->GetGameView() : nullptr;
  return view ? *view : nullView;
}

IGameOptions& CurrentOptions() {
  static NullOptions nullOptions;
  IGameHost* host = GetGameHost();
  // A missing host and a host without options lead to the same defaults, so callers need no null
  // check.
  IGameOptions* options = host ? host->GetGameOptions() : nullptr;
  return options ? *options : nullOptions;
}

IGameNetClient* CurrentNetClient() {
  IGameHost* host = GetGameHost();
  return host ? host->GetGameNetClient() : nullptr;
}

void PlaySoundCue(K7SoundCue cue) {
  IGameHost* host = GetGameHost();
  // Without a host or a sound service the cue is dropped silently; callers get no sign of it.
  if (ISoundCues* sounds = host ? host->GetSoundCues() : nullptr) sounds->PlayCue(cue);
}

void ShowShellNotification(const WCHAR* text) {
  IGameHost* host = GetGameHost();
  // The text is dropped in the same way when there is nobody to show it.
  if (IShellNotifier* shell = host ? host->GetShellNotifier() : nullptr)
    shell->ShowNotification(text);
}

void KillGameTimer(GameTimer timer) {
  IGameHost* host = GetGameHost();
  if (!host) return;
  IElementTimers* timers = host->GetElementTimers();
  IGameView* view = host->GetGameView();
  if (timers && view) timers->KillElementTimer(view, timer);
}

}  // namespace BG
