// LuVolume: master volume steps and key clicks, with the two process-wide values they remember.
#include "framework/lu_volume.h"

#include "platform/registry.h"

#include <mutex>

namespace Lum::Wave::LuVolume {

static std::mutex s_lock;            // guards the two values below
static DWORD s_rememberedKeyClick = 0;  // the user's first non-zero BeepMode
static int s_fullVolumeCount = 0;
static bool s_wroteKeyClick = false;   // BeepMode holds a value this program wrote...
static DWORD s_writtenKeyClick = 0;    // ...this one

int Decrease(DWORD step) {
  DWORD v = 0;
  waveOutGetVolume(nullptr, &v);
  if (v == 0) return 0;
  DWORD left = v & 0xFFFF, right = v >> 16;
  left = left > step ? left - step : 0;
  right = right > step ? right - step : 0;
  waveOutSetVolume(nullptr, left | right << 16);
  return 1;
}

int Increase(DWORD step) {
  std::lock_guard lock(s_lock);
  DWORD v = 0;
  waveOutGetVolume(nullptr, &v);
  DWORD left = v & 0xFFFF, right = v >> 16;
  if (left == 0xFFFF && right == 0xFFFF && s_fullVolumeCount == 2) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExW(&info) && info.dwMajorVersion == 3) waveOutSetVolume(nullptr, 0);
    s_fullVolumeCount = 0;
    return 0;
  }
  if (left + step < 0xFFFF) {
    left += step;
  } else {
    left = 0xFFFF;
    ++s_fullVolumeCount;
  }
  right = right + step < 0xFFFF ? right + step : 0xFFFF;
  waveOutSetVolume(nullptr, left | right << 16);
  return 1;
}

MMRESULT GetDeviceVolume(DWORD* volume) {
  return waveOutGetVolume(nullptr, volume);
}

LONG SetKeyClick(int active) {
  std::lock_guard lock(s_lock);
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, 0, &key);
  if (result != ERROR_SUCCESS) return result;
  DWORD mode = 0, size = sizeof mode, type = 0;
  // The value this program wrote itself is not the user's mode: remembering it would leave key
  // clicks on for good when the user had them off.
  if (RegQueryValueExW(key, u"BeepMode", nullptr, &type, reinterpret_cast<LPBYTE>(&mode), &size) == ERROR_SUCCESS &&
      s_rememberedKeyClick == 0 && mode != 0 && !(s_wroteKeyClick && mode == s_writtenKeyClick))
    s_rememberedKeyClick = mode;
  DWORD value = active ? 7 : s_rememberedKeyClick;
  if (RegSetValueExW(key, u"BeepMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
      ERROR_SUCCESS) {
    s_wroteKeyClick = true;
    s_writtenKeyClick = value;
  }
  return RegCloseKey(key);
}

void ResetForTest() {
  std::lock_guard lock(s_lock);
  s_rememberedKeyClick = 0;
  s_fullVolumeCount = 0;
  s_wroteKeyClick = false;
  s_writtenKeyClick = 0;
}

}  // namespace Lum::Wave::LuVolume
