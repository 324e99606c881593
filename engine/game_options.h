// IGameOptions: the settings and statistics that the engine reads and writes.
#pragma once

// The part of the options store (K7Options) that the engine uses, under the store's own
// accessor names. Setters change memory only; LoadSave(1) saves.
class IGameOptions {
 public:
  virtual ~IGameOptions() = default;

  virtual int GetAutoRoll() = 0;
  virtual void SetAutoRoll(int on) = 0;
  // 0 beginner, non-zero advanced.
  virtual int GetComputerStrength() = 0;
  // The store never keeps a balance below 100.
  virtual int GetBalance() = 0;
  virtual void SetBalance(int balance) = 0;
  virtual int GetRating() = 0;
  virtual void SetRating(int rating) = 0;
  virtual int GetOnlineGameWins() = 0;
  virtual int GetOnlineGameLosses() = 0;
  virtual void SetOnlineGameLosses(int count) = 0;
  virtual int GetOnlineMatchWins() = 0;
  virtual int GetOnlineMatchLosses() = 0;
  virtual void SetOnlineMatchLosses(int count) = 0;
  virtual int GetDeviceGameWins() = 0;
  virtual int GetDeviceGameLosses() = 0;
  virtual int GetDeviceMatchWins() = 0;
  virtual int GetDeviceMatchLosses() = 0;
  // mode 1 saves, any other value loads; returns 1.
  virtual int LoadSave(int mode) = 0;
};
