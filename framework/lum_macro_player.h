// LumMacroPlayer: replays a recorded file of window messages into the main window.
#pragma once

#include "framework/lu_file.h"

class LumApp;

// One recorded message; the point is in main-window client coordinates.
struct LumMacroRecord {
  DWORD message;
  DWORD wparam;
  DWORD lparam;
  int32_t x;
  int32_t y;
  DWORD delay;  // ms after the previous record
  DWORD state;  // 2 = last record
};

// The file: little-endian 32-bit words; a kind word, then for kinds 2 and 3 one more word
// (skipped), for any other kind a 28-byte LumMacroRecord. UI thread only.
class LumMacroPlayer {
 public:
  static constexpr int kModePlayback = 1;

  // Opens the recorded file (a device path) for reading.
  LumMacroPlayer(const WCHAR* path, int mode = kModePlayback);
  virtual ~LumMacroPlayer() = default;
  LumMacroPlayer(const LumMacroPlayer&) = delete;
  LumMacroPlayer& operator=(const LumMacroPlayer&) = delete;

  int GetMode() const { return m_mode; }
  bool IsOpen() const { return m_file.IsOpen(); }
  // True when a whole message record was read (only in playback mode).
  bool ReadRecord(LumMacroRecord* record);
  // Function-timer callback of LUM_TIMER_MACRO: posts one record per tick, each record's delay
  // x 1.2 after the one before; deletes the player when playback ends.
  static int PlaybackStep(LumApp* app, DWORD id, DWORD tick);

 private:
  LuFile m_file;
  int m_mode = 0;
};
