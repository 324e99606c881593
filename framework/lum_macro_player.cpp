// LumMacroPlayer: reading recorded messages and posting them on the macro timer.
#include "framework/lum_macro_player.h"

#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "platform/files.h"

namespace {
// Shared by the steps of one playback.
LumMacroRecord s_record{};
// True until the first tick has read a record; each new player sets it again, so two playbacks
// cannot overlap.
bool s_firstStep = true;

// Clears the app's pointer before the delete, so the app is not left holding a deleted player.
void EndPlayback(LumApp* app) {
  LumMacroPlayer* player = app->GetMacroPlayer();
  app->SetMacroPlayer(nullptr);
  delete player;
}
}  // namespace

LumMacroPlayer::LumMacroPlayer(const WCHAR* path, int mode) : m_mode(mode) {
  m_file.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  // A new player starts a new playback.
  s_firstStep = true;
}

bool LumMacroPlayer::ReadRecord(LumMacroRecord* record) {
  if (m_mode != kModePlayback) return false;
  uint32_t kind = 0;
  if (m_file.Read(&kind, 4, 1) != 4) return false;
  // A skipped entry is its kind and one word: after 2, 99, 1 the file stands at the record that
  // belongs to the 1.
  while (kind == 2 || kind == 3) {
    uint32_t skipped = 0;
    if (m_file.Read(&skipped, 4, 1) != 4) return false;
    if (m_file.Read(&kind, 4, 1) != 4) return false;
  }
  return m_file.Read(record, sizeof(LumMacroRecord), 1) == sizeof(LumMacroRecord);
}

int LumMacroPlayer::PlaybackStep(LumApp* app, DWORD id, DWORD) {
  LumMacroPlayer* player = app->GetMacroPlayer();
  if (player == nullptr || player->GetMode() != kModePlayback) {
    app->KillTimer(id);
    return 0;
  }
  if (s_firstStep) {
    s_firstStep = false;
    if (!player->ReadRecord(&s_record)) {
      EndPlayback(app);
      app->KillTimer(id);
      return 0;
    }
  }
  app->KillTimer(id);
  POINT p{s_record.x, s_record.y};
  ClientToScreen(app->GetWindow(), &p);
  SetCursorPos(p.x, p.y);
  PostMessageW(app->GetWindow(), s_record.message, s_record.wparam, static_cast<LPARAM>(s_record.lparam));
  if (s_record.state == 2) {
    EndPlayback(app);
    // MessageBoxW runs its own message loop, so playback has to be over before it opens.
    MessageBoxW(nullptr, u"Complete!", u"Lum macro recorder", MB_ICONINFORMATION);
    return 0;
  }
  // Reads ahead, because the next record's own delay sets the timer: 250 gives 300 ms. The record
  // waits in s_record until that tick.
  if (!player->ReadRecord(&s_record)) {
    EndPlayback(app);
    return 0;
  }
  app->SetTimer(LUM_TIMER_MACRO, static_cast<UINT>(s_record.delay * 1.2), &LumMacroPlayer::PlaybackStep);
  return 0;
}
