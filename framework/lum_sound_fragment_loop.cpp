// LumSoundFragmentLoop: fragment order, muting, fading and stopping of the music loop.
#include "framework/lum_sound_fragment_loop.h"

#include "framework/lu_sound_ogg.h"
#include "framework/lu_sound_wave.h"
#include "platform/registry.h"

#include <cstdlib>

namespace Lum::Wave {

LumSoundFragmentLoop::LumSoundFragmentLoop() = default;

LumSoundFragmentLoop::~LumSoundFragmentLoop() {
  // The loop thread uses this object's player, sound and fragments, so it must have ended before
  // the members are destroyed.
  Stop();
}

std::unique_ptr<LuSound> LumSoundFragmentLoop::MakeSource(int kind) {
  if (kind == kWave) return std::make_unique<LuSoundWave>();
  if (kind == kOgg) return std::make_unique<LuSoundOGG>(false);
  return nullptr;
}

int LumSoundFragmentLoop::LoadFromFile(LPCWSTR path, int kind) {
  std::unique_ptr<LuSound> sound = MakeSource(kind);
  if (!sound) return 0;
  // An unknown kind keeps the previous source, but a failed load does not, as the replacement
  // comes first. The loop thread plays the source through a raw pointer, so load only while it is
  // not running.
  m_sound = std::move(sound);
  return m_sound->LoadFromFile(path);
}

int LumSoundFragmentLoop::LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType, int kind) {
  std::unique_ptr<LuSound> sound = MakeSource(kind);
  if (!sound) return 0;
  m_sound = std::move(sound);
  return m_sound->LoadFromResource(instance, resourceId, resourceType);
}

int LumSoundFragmentLoop::InsertFragment(LONG start, LONG end) {
  // Index 0 is the introduction, so this fragment takes that role and the former first one joins
  // the loop body. Fill the list before Start: the thread reads it without a lock.
  m_fragments.insert(m_fragments.begin(), Fragment{start, end});
  return 1;
}

int LumSoundFragmentLoop::AddFragment(LONG start, LONG end) {
  m_fragments.push_back(Fragment{start, end});
  return 1;
}

int LumSoundFragmentLoop::Start() {
  m_stopped = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, 0, &key) == ERROR_SUCCESS) {
    DWORD mute = 0, size = sizeof mute, type = 0;
    LONG read = RegQueryValueExW(key, u"Mute", nullptr, &type, reinterpret_cast<LPBYTE>(&mute), &size);
    RegCloseKey(key);
    // Bit 1 clear means muted: 0 refuses to start, 2 starts. A missing key or value counts as not
    // muted.
    if (read == ERROR_SUCCESS && !(mute & 0x2)) {
      m_stopped = true;
      return 0;
    }
  }
  if (m_thread) return 1;
  // A thread that ended by itself cleared m_thread but left its handle open; it is closed here
  // before the new one replaces it.
  if (m_threadHandle) {
    CloseHandle(m_threadHandle);
    m_threadHandle = nullptr;
  }
  // Created suspended so that both fields are set before it runs. With no fragments it ends at
  // once, and a later assignment would overwrite its null and make IsRunning stay true.
  HANDLE thread = CreateThread(nullptr, 65536, &LumSoundFragmentLoop::LoopThread, this, CREATE_SUSPENDED, nullptr);
  if (!thread) return 0;
  m_threadHandle = thread;
  m_thread = thread;
  ResumeThread(thread);
  return 1;
}

DWORD LumSoundFragmentLoop::LoopThread(LPVOID param) {
  auto* self = static_cast<LumSoundFragmentLoop*>(param);
  size_t count = self->m_fragments.size();
  size_t index = 0;
  while (count > 0 && self->m_sound) {
    const Fragment& f = self->m_fragments[index];
    self->m_player.Play(self->m_sound.get(), LUPLAY_NOINTERRUPT | LUPLAY_NONE, DWORD(f.start), DWORD(f.end));
    size_t next = 0;
    if (count > 1) {
      do {
        // Draws from 1 to count - 1, so the introduction never returns. With three fragments it
        // redraws until the choice differs from the current one; with two, only 1 exists and must
        // repeat, or the redraw would never end. A single fragment keeps next at 0.
        next = size_t(std::rand()) % (count - 1) + 1;
      } while (next == index && count != 2);
    }
    if (self->m_stopped) break;
    index = next;
  }
  self->m_thread = nullptr;
  return 0;
}

void LumSoundFragmentLoop::WaitForThreadEnd() {
  if (!m_threadHandle) return;
  // Must not be reached from the loop thread, which would wait for itself.
  WaitForSingleObject(m_threadHandle, INFINITE);
  CloseHandle(m_threadHandle);
  m_threadHandle = nullptr;
  m_thread = nullptr;
}

int LumSoundFragmentLoop::StopPlayback(int fade) {
  if (m_stopped) {
    WaitForThreadEnd();
    return 1;
  }
  if (fade == 1) {
    DWORD volume = m_player.GetVolume();
    // Each 16-bit channel is divided by itself, so no bits of the upper one slip into the lower:
    // 0x80008000 gives 0x08000800.
    DWORD step = ((volume & 0xFFFF) >> 4) | (((volume >> 16) >> 4) << 16);
    DWORD current = volume;
    // A volume below a sixteenth step per channel gives step 0: nothing left to fade.
    while (step > 0 && step < current) {
      Sleep(100);
      current = current < step ? 0 : current - step;
      m_player.SetVolume(current);
    }
    // Set before Reset, so that a Play returning because of it finds the flag and no further
    // fragment begins.
    m_stopped = true;
    m_player.Reset();
    WaitForThreadEnd();
    // Restored only after the thread has ended, so no music sounds at full volume again, yet the
    // next Start does.
    m_player.SetVolume(volume);
  } else {
    m_stopped = true;
    m_player.Reset();
    WaitForThreadEnd();
  }
  m_player.Close(1);
  return 1;
}

void LumSoundFragmentLoop::Stop() {
  // Comes first because it waits for the thread, which still refers to the fragments and the
  // sound.
  StopPlayback(0);
  m_player.Close(1);
  m_fragments.clear();
  m_sound.reset();
}

}  // namespace Lum::Wave
