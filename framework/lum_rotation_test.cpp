// Tests of the rotation of pointer and arrow-key input (own program: it writes the registry).
#include "framework/lum_app.h"

#include "framework/lum_test_app.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

namespace {

// Checks that pointer positions and arrow keys are turned to match the window orientation and the
// device angle in the registry, and that a settings change announces a new rotation code just
// once. Both tests write the same registry value, so each sets it before use and puts it back to 0
// at the end.
class LumRotationTest : public ::testing::Test {
 protected:
  bg::clock::VirtualTime m_time{100000};
};

TEST_F(LumRotationTest, RotationTurnsPointerAndArrowKeys) {
  struct Case {
    int orientation;
    int registryAngle;  // device rotation in the registry
    int angle;
    POINT in, out;
    UINT key, turned;
  };
  // CX = 240, CY = 320.
  const Case cases[] = {
      {0, 0, 0, {5, 7}, {5, 7}, VK_LEFT, VK_LEFT},
      {1, 0, 90, {0, 0}, {319, 0}, VK_DOWN, VK_LEFT},
      {2, 0, 270, {0, 0}, {0, 239}, VK_LEFT, VK_DOWN},
      {1, 0, 90, {10, 20}, {299, 10}, VK_UP, VK_RIGHT},
      {2, 90, 180, {10, 20}, {229, 299}, VK_UP, VK_DOWN},
      // A portrait screen at code 2 counts as code 0, so orientation 1 stays at 90 degrees.
      {1, 270, 90, {0, 0}, {319, 0}, VK_DOWN, VK_LEFT},
  };
  // Every row writes its angle first and then builds a new app, so no rotation state of an earlier
  // app object is carried over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    DWORD value = static_cast<DWORD>(c.registryAngle);
    RegSetValueExW(key, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    LumTestApp app;
    app.GetWindowSettings()->orientation = c.orientation;
    app.UpdateRotation();
    EXPECT_EQ(app.GetRotationAngle(), c.angle);
    UINT msg = WM_LBUTTONDOWN;
    WPARAM wp = 0;
    // At 90 degrees the expected point is (319 - y, x), so 10,20 becomes 299,10. At 180 degrees it
    // is (239 - x, 319 - y), giving 229,299.
    LPARAM lp = MAKELPARAM(c.in.x, c.in.y);
    app.TranslateInput(&msg, &wp, &lp);
    EXPECT_EQ(GET_X_LPARAM(lp), c.out.x);
    EXPECT_EQ(GET_Y_LPARAM(lp), c.out.y);
    // The same variables now carry a key message, with the key code in wp.
    msg = WM_KEYUP;
    wp = c.key;
    app.TranslateInput(&msg, &wp, &lp);
    EXPECT_EQ(wp, c.turned);
    wp = VK_RETURN;
    app.TranslateInput(&msg, &wp, &lp);
    EXPECT_EQ(wp, static_cast<WPARAM>(VK_RETURN)) << "other keys never turn";
  }
  // The registry outlives this test, so the angle goes back to 0 for whatever runs next.
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, nullptr, 0, 0, nullptr, &key, nullptr);
  DWORD zero = 0;
  RegSetValueExW(key, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
  RegCloseKey(key);
}

void SetDeviceAngle(DWORD angle) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, nullptr, 0, 0, nullptr, &key, nullptr);
  RegSetValueExW(key, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&angle), sizeof angle);
  RegCloseKey(key);
}

TEST_F(LumRotationTest, SettingChangeReportsANewRotationCodeOnly) {
  struct Case {
    DWORD angle;
    int code;
    bool rotated;
  };
  SetDeviceAngle(0);
  LumTestApp app;
  std::vector<LumSeenMessage> log;
  auto* screen = new LumTestScreen(1, &log);
  screen->Open();
  // Sets the known starting code against which the first row, angle 0, must count as unchanged.
  Lum::g_RotationCode = 0;
  // The rows build on each other: the second 90 is no change, while 180 gives code 0 and counts as
  // one because the code before it was 1.
  const Case cases[] = {{0, 0, false}, {90, 1, true}, {90, 1, false}, {180, 0, true}, {270, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    SetDeviceAngle(c.angle);
    // Cleared for each row so that the counts below cover a single settings change.
    log.clear();
    SendMessageW(app.GetWindow(), WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(Lum::GetScreenRotation(), c.code);
    EXPECT_EQ(LumCountSeen(log, WM_LUM_ROTATE), c.rotated ? 1 : 0);
    EXPECT_EQ(LumCountSeen(log, WM_PAINT), c.rotated ? 1 : 0);
    EXPECT_EQ(LumCountSeen(log, WM_SETTINGCHANGE), 1) << "routed like any other message";
    if (c.rotated) {
      for (const auto& m : log) {
        if (m.msg == WM_LUM_ROTATE) {
          EXPECT_EQ(m.wparam, static_cast<WPARAM>(c.code));
        }
      }
    }
  }
  SetDeviceAngle(0);
  screen->Close();
  delete screen;
}

}  // namespace
