// Tests of the master volume steps and the key-click setting.
#include "framework/lu_volume.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

using namespace Lum::Wave;

namespace {

// Runs the volume steps against waveOut and the key-click switch against the registry value,
// reading both back instead of relying on return codes alone. Scenarios begin with a reset,
// because the full-volume counter and the remembered mode outlive a call and would leak from one
// scenario into the next. The cases of the volume test share one counter, so their order matters.
DWORD Volume() {
  DWORD v = 0;
  LuVolume::GetDeviceVolume(&v);
  return v;
}

TEST(LuVolume, StepsDownAndUp) {
  LuVolume::ResetForTest();
  struct Case {
    const char* id;
    bool up;
    DWORD before, after;
    int result;
  } cases[] = {
      {"down to zero", false, 0x00050005u, 0, 1},
      {"down from zero", false, 0, 0, 0},
      {"down", false, 0x80008000u, 0x80008000u - 10922 * 0x10001u, 1},
      {"up to the top", true, 0xF000F000u, 0xFFFFFFFFu, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Each case sets its own start level, but the counter carries over: 0xF000 + 10922 passes
    // 0xFFFF, so the last row caps and counts one.
    waveOutSetVolume(nullptr, c.before);
    EXPECT_EQ(c.up ? LuVolume::Increase(10922) : LuVolume::Decrease(10922), c.result);
    EXPECT_EQ(Volume(), c.after);
  }
  // Capped once above; a second capped press, then the third returns 0 and resets the counter.
  EXPECT_EQ(LuVolume::Increase(10922), 1);
  EXPECT_EQ(LuVolume::Increase(10922), 0);
  EXPECT_EQ(Volume(), 0xFFFFFFFFu);  // the desktop system is not major version 3
  EXPECT_EQ(LuVolume::Increase(10922), 1);
}

DWORD BeepMode() {
  HKEY key = nullptr;
  // 0xDEAD matches no mode the tests expect, so a key that cannot be opened does not pass for
  // clicks off (0).
  DWORD mode = 0xDEAD, size = sizeof mode, type = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, 0, &key) != ERROR_SUCCESS) return 0xDEAD;
  RegQueryValueExW(key, u"BeepMode", nullptr, &type, reinterpret_cast<LPBYTE>(&mode), &size);
  RegCloseKey(key);
  return mode;
}

void SetBeepMode(DWORD mode) {
  HKEY key = nullptr;
  // Creates the key when absent, since SetKeyClick only opens it; a failed ASSERT leaves this
  // helper, not the calling test.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, nullptr, 0, 0, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"BeepMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
}

TEST(LuVolume, KeyClicksComeBackToTheUsersMode) {
  struct Case {
    const char* id;
    DWORD userMode;
  } cases[] = {{"clicks on", 3}, {"clicks off", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LuVolume::ResetForTest();
    SetBeepMode(c.userMode);
    EXPECT_EQ(LuVolume::SetKeyClick(1), ERROR_SUCCESS);
    EXPECT_EQ(BeepMode(), 7u);
    EXPECT_EQ(LuVolume::SetKeyClick(0), ERROR_SUCCESS);
    EXPECT_EQ(BeepMode(), c.userMode);
    // In this second round with user mode 0, the value read is the 0 just restored, so nothing is
    // remembered and 0 comes back again.
    EXPECT_EQ(LuVolume::SetKeyClick(1), ERROR_SUCCESS);
    EXPECT_EQ(LuVolume::SetKeyClick(0), ERROR_SUCCESS);
    EXPECT_EQ(BeepMode(), c.userMode);
  }
  // Changed in the background to another mode, the first mode read is still written back.
  LuVolume::ResetForTest();
  SetBeepMode(3);
  LuVolume::SetKeyClick(0);
  SetBeepMode(5);
  LuVolume::SetKeyClick(1);
  LuVolume::SetKeyClick(0);
  EXPECT_EQ(BeepMode(), 3u);
}

}  // namespace
