// K7SoundWrapper: the game's twelve sound effects, ranges of one sound played on two channels.
#include "app/k7_sound_wrapper.h"

#include "app/k7_app.h"
#include "app/k7_log.h"
#include "framework/lu_sound_ogg.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_wave_out.h"
#include "platform/clock.h"
#include "platform/kernel.h"

using Lum::Wave::LuSound;
using Lum::Wave::LuWaveOut;

// Null for a codec other than 1 or 2. Both load methods turn that into 0 before they touch the
// sound already loaded.
static std::unique_ptr<LuSound> MakeSound(int codec) {
  if (codec == 1) return std::make_unique<Lum::Wave::LuSoundWave>();
  if (codec == 2) return std::make_unique<Lum::Wave::LuSoundOGG>(true);  // decoded whole at load
  return nullptr;
}

// A draining channel counts as busy too, so a new cue does not cut off the tail of the last one.
static bool IsBusy(LuWaveOut* channel) {
  int state = channel->GetState();
  return state == LuWaveOut::kPlaying || state == LuWaveOut::kDraining;
}

K7SoundWrapper::K7SoundWrapper() {
  for (auto& channel : m_channels) channel = std::make_unique<LuWaveOut>(4096, 20);
}

K7SoundWrapper::~K7SoundWrapper() {
  // The channels go first because Play hands them a bare pointer to m_sound. Left to the members'
  // own order, m_sound, declared last, would be destroyed before them.
  for (auto& channel : m_channels) channel.reset();
  m_sound.reset();
}

int K7SoundWrapper::Load(const WCHAR* fileName, int codec) {
  std::unique_ptr<LuSound> sound = MakeSound(codec);
  if (!sound) return 0;
  // The old sound is released before the new one is read, so a failed load leaves no sound at all
  // and later cues return 1 silently. An unknown codec returned above and keeps the old sound.
  m_sound.reset();
  int result = sound->LoadFromFile(fileName);
  if (result) m_sound = std::move(sound);
  return result;
}

int K7SoundWrapper::LoadResource(HINSTANCE module, UINT resourceId, const WCHAR* resourceType, int codec) {
  std::unique_ptr<LuSound> sound = MakeSound(codec);
  if (!sound) return 0;
  m_sound.reset();
  int result = sound->LoadFromResource(module, resourceId, resourceType);
  if (result) m_sound = std::move(sound);
  return result;
}

void K7SoundWrapper::SetSoundForTest(LuSound* sound) {
  m_sound.reset(sound);
}

int K7SoundWrapper::PlayCue(K7SoundCue cue) {
  return Play(cue, Lum::Wave::LUPLAY_NOSTOP);
}

int K7SoundWrapper::PlayCueAndWait(K7SoundCue cue) {
  return Play(cue, Lum::Wave::LUPLAY_WAITEND);
}

int K7SoundWrapper::SetVolume(DWORD volume) {
  for (auto& channel : m_channels) channel->SetVolume(volume);
  return 1;
}

int K7SoundWrapper::Play(K7SoundCue cue, DWORD flags) {
  if (K7App* app = K7App::GetApp()) {
    K7Options* options = app->GetOptions();
    // These rules come before the range check, so cue 12 gives 1 while muted but 0 when sound is
    // audible.
    if (!options->GetSoundOn() || app->IsSuspended() || options->GetMuted()) return 1;
  }
  int index = static_cast<int>(cue);
  if (index < 0 || index > 11) return 0;
  if (!m_sound) return 1;
  // Wait for a free channel, trying channel 0 then 1 every 10 ms, for a bounded time.
  DWORD start = GetTickCount();
  int channel = 0;
  while (IsBusy(m_channels[channel].get())) {
    if (channel == 0) {
      channel = 1;
      continue;
    }
    // The unsigned difference stays right when the tick count wraps past zero. The time is checked
    // only after both channels were found busy.
    if (GetTickCount() - start > kChannelWaitMs) {
      K7Log("sound cue %d dropped: no channel became free within %u ms; channel 0 reset", index,
            static_cast<unsigned>(kChannelWaitMs));
      // Only channel 0 is reset, and this cue is not played on it; the next cue finds it free.
      m_channels[0]->Reset();
      return 1;
    }
    Sleep(10);
    channel = 0;
  }
  m_channels[channel]->Play(m_sound.get(), flags, kCues[index].startMs, kCues[index].endMs);
  return 1;
}
