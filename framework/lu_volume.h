// LuVolume: the device's master volume and the system key-click setting.
#pragma once

#include "platform/win32.h"

namespace Lum::Wave::LuVolume {

// Volumes hold the left channel in the low 16 bits and the right channel in the high 16 bits.
// Lowers both channels by `step` (to 0 at least); 1 when the volume changed.
int Decrease(DWORD step);
// Raises both channels by `step` (to 0xFFFF at most); 0 when already at full volume twice over.
int Increase(DWORD step);
// The waveOut result of reading the master volume into `volume`.
MMRESULT GetDeviceVolume(DWORD* volume);
// Key clicks on (BeepMode 7) while the program has the focus, the user's own mode otherwise; 0 or
// the registry error code.
LONG SetKeyClick(int active);

// Forgets the remembered key-click mode and the full-volume counter (tests).
void ResetForTest();

}  // namespace Lum::Wave::LuVolume
