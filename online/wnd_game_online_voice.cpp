// WndGameOnline: voice messages at the table: receiving and playing, the talk button's replay, the
// poll of the end of playback and MENU TALK.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "framework/app_button.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_wave_out.h"
#include "framework/lum_app.h"
#include "online/voice_message.h"
#include "online/wnd_push_to_talk.h"

namespace {

// The player of received messages: 4 buffers of 32 KiB, as the dialog's.
constexpr DWORD kVoiceBufferBytes = 32768;
constexpr DWORD kVoiceBufferCount = 4;
constexpr DWORD kVoicePollMs = 100;

}  // namespace

int WndGameOnline::OnVoiceMessage(const MessageParts& parts) {
  K7Options* options = ShellUi::Options();
  if (options == nullptr || options->GetShareVoice() == 0) return 0;
  auto message = std::make_unique<Lum::Wave::LuSoundWave>();
  if (!LoadVoiceMessage(parts.Raw(2), message.get())) return 0;
  Notify(u"You received a voice message.");
  // The player lets go of the old message before it is replaced.
  if (m_voicePlayer != nullptr) m_voicePlayer->Reset();
  m_voiceMessage = std::move(message);
  if (!PlayVoiceMessage()) return 1;
  Lum::SetElementTimer(this, IDT_VOICE_POLL, kVoicePollMs);
  m_talk->SetDisabled(true);
  return 1;
}

bool WndGameOnline::PlayVoiceMessage() {
  if (m_voiceMessage == nullptr) return false;
  if (m_voicePlayer == nullptr) m_voicePlayer = std::make_unique<Lum::Wave::LuWaveOut>(kVoiceBufferBytes, kVoiceBufferCount);
  m_voicePlayer->OpenDefault();
  // The wait flag: the table is held for the length of the message, at most 3.1 s.
  return m_voicePlayer->Play(m_voiceMessage.get(), Lum::Wave::LUPLAY_WAITEND, 0, m_voiceMessage->GetDuration()) != 0;
}

int WndGameOnline::OnVoiceClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  if (!PlayVoiceMessage()) return 0;
  Lum::SetElementTimer(this, IDT_VOICE_POLL, kVoicePollMs);
  m_talk->SetDisabled(true);
  if (IsFrontmost()) DrawComponent(m_talk);
  return 1;
}

bool WndGameOnline::OnVoicePoll() {
  const int state = m_voicePlayer != nullptr ? m_voicePlayer->GetState() : Lum::Wave::LuWaveOut::kClosed;
  const bool done = state == Lum::Wave::LuWaveOut::kDone || state == Lum::Wave::LuWaveOut::kClosed;
  if (!done || !IsFrontmost() || IsPopupOpen(IDC_GB_TOOLBAR_MENU)) return false;
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
  m_talk->SetDisabled(false);
  DrawComponent(m_talk);
  return true;
}

void WndGameOnline::RunPushToTalk() {
  int result = 0;
  {
    WndPushToTalk dialog(this);
    result = dialog.RunModal();
  }
  if (HandleConnectionLoss(result)) return;
  Repaint();
}
