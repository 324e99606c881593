// Tests of AppDialog: the veil and frame it draws, its time-out, close modes and result.
#include "framework/app_dialog.h"

#include "framework/app_image.h"
#include "framework/lum_control_test.h"

namespace {

// Each test builds a 100 by 60 dialog at 40,40 on the fixture's screen, then either draws it
// straight into the painter and reads pixels back, or runs it modally. Messages meant for the
// modal loop are posted before DoModal, because that call returns only once the dialog has ended.
class AppDialogTest : public LumControlTest {
 protected:
  AppDialogTest() { Open(); }
  // Gives the pixels a known start value, so a veil of 0 can be told from one that lightened them.
  void FillBlack() { Painter()->FillRectAlpha(0, 0, 239, 319, 0, 0, 100); }
};

TEST_F(AppDialogTest, VeilLevels) {
  struct Case {
    int veil;
    bool unchanged;
    bool white;
  } cases[] = {{0, true, false}, {30, false, false}, {100, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.veil);
    AppDialog dialog(2, 40, 40, 100, 60, m_screen);
    dialog.SetVeilAlpha(c.veil);
    FillBlack();
    dialog.Draw(Painter());
    // 5,5 lies outside the dialog, which starts at 40,40, so this pixel shows the veil alone.
    COLORREF behind = PixelAt(5, 5);
    EXPECT_EQ(behind == 0, c.unchanged);
    EXPECT_EQ(behind == 0xFFFFFF, c.white);
    EXPECT_EQ(PixelAt(60, 60), 0xC0C0C0u) << "the frame box";
  }
}

TEST_F(AppDialogTest, BackgroundLayerReplacesTheFrame) {
  AppDialog dialog(2, 40, 40, 100, 60, m_screen);
  dialog.SetVeilAlpha(0);
  // Draw looks for layer 1 before it fills the frame; an empty layer is enough to suppress the
  // fill.
  dialog.CreateLayer(1);
  FillBlack();
  dialog.Draw(Painter());
  EXPECT_EQ(PixelAt(60, 60), 0u);
}

TEST_F(AppDialogTest, TimeOutEndsWithZeroAndStopsItsTimer) {
  AppDialog dialog(2, 40, 40, 100, 60, m_screen);
  DWORD start = GetTickCount();
  EXPECT_EQ(dialog.DoModal(500), 0);
  // The unsigned difference stays right even if the tick count wraps between the two reads.
  EXPECT_GE(GetTickCount() - start, 500u);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_FALSE(Lum::KillElementTimer(&dialog, AppDialog::kTimeoutTimer)) << "timer already gone";
}

TEST_F(AppDialogTest, CloseModes) {
  struct Case {
    const char* id;
    int mode;
    UINT msg;
  } cases[] = {{"pointer", APPDLG_CLOSE_POINTER, WM_LBUTTONDOWN}, {"key", APPDLG_CLOSE_KEY, WM_KEYDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AppDialog dialog(2, 40, 40, 100, 60, m_screen);
    dialog.m_closeMode = c.mode;
    // With -1 no timer is set, so the close mode alone has to end the dialog.
    PostMessageW(Window(), c.msg, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(dialog.DoModal(-1), 0);
  }
}

// A dialog that ends with a result of its own choosing.
class ResultDialog : public AppDialog {
 public:
  using AppDialog::AppDialog;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override {
    if (msg == WM_USER + 0x200) {
      EndModal(static_cast<int>(wparam), true);
      *handled = 1;
      return 0;
    }
    // The rest goes to the base, which keeps the time-out, close modes and painting working.
    return AppDialog::OnMessage(app, msg, wparam, lparam, handled);
  }
};

TEST_F(AppDialogTest, EndedBeforeTheTimeOutKeepsItsResult) {
  auto dialog = std::make_unique<ResultDialog>(2, 40, 40, 100, 60, m_screen);
  PostMessageW(Window(), WM_USER + 0x200, 42, 0);
  EXPECT_EQ(dialog->DoModal(60000), 42);
  dialog.reset();  // deleted before its time-out: no tick may reach it
  Wait(61000);
}

}  // namespace
