// WndSplash: the first screen's pictures, animation and hand-over to the main menu.
#include "app/wnd_splash.h"

#include "app/k7_app.h"
#include "app/shell_ui.h"
#include "app/wnd_main_menu.h"
#include "controls/app_antialias_image.h"
#include "framework/lum_app.h"
#include "framework/lum_component_group.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "resources/resource_names.h"

namespace {

const char* const kFrames[4] = {"wndSplashAnim1", "wndSplashAnim2", "wndSplashAnim3", "wndSplashAnim4"};

// An image control at its splash-skin entry's position and size, with the entry's transparent colour.
template <class Image>
Image* PlaceImage(LumSkin* skin, const char* name, int id, LumElement* parent) {
  const POINT at = ShellUi::Position(skin, name);
  const SIZE size = ShellUi::ImageSize(skin, name);
  auto* image = new Image(id, at.x, at.y, size.cx, size.cy, ShellUi::Image(skin, name), parent);
  image->SetTransparentColor(ShellUi::Colour(skin, name));
  return image;
}

}  // namespace

WndSplash::WndSplash() : WndCompositor(1, 0, 0, 240, 320, nullptr), m_skin(std::make_unique<LumSkin>()) {
  m_skin->Load(Lum::GetAppInstance(), res::kSkinSplash);
  LumSkin* background = ShellUi::BackgroundSkin();
  AddComponent(1, new AppImage(2, 0, 0, 240, 320, ShellUi::Image(background, "wndBackgroundAll"), this));
  AddComponent(2, PlaceImage<AppImage>(m_skin.get(), "wndSplashVeltraLogo", 3, this));
  AddComponent(3, PlaceImage<AppImage>(m_skin.get(), "wndSplashCopyright", 3, this));
  auto* logo = PlaceImage<AppAntialiasImage>(m_skin.get(), "wndSplashGameLogo", 3, this);
  logo->SetRadius(2);
  AddComponent(4, logo);
  AddComponent(5, PlaceImage<AppImage>(m_skin.get(), "wndSplashMultiplayer", 3, this));
  auto* frame = PlaceImage<AppAntialiasImage>(m_skin.get(), kFrames[0], 4, this);
  frame->SetRadius(4);
  AddComponent(6, frame);
  m_frame = frame;
}

WndSplash::~WndSplash() {
  // The controls go first: they show the splash skin's pictures.
  LumDeleteLayers(m_layers);
  m_frame = nullptr;
}

int WndSplash::Draw(Lum::LumPainter* painter) {
  if (painter == nullptr) return 0;
  if (s_firstDraw) {
    s_firstDraw = false;
    ShellUi::Fade(this, painter, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 10);
    for (int i = 0; i < kAnimationFrames; ++i) {
      painter->PushClip(nullptr, nullptr);
      m_frame->SetImage(ShellUi::Image(m_skin.get(), kFrames[i % 4]));
      LumCompositor::Draw(painter);
      Sleep(kFramePauseMs);
      painter->PopClip(nullptr);
    }
  }
  painter->PushClip(nullptr, nullptr);
  LumCompositor::Draw(painter);
  painter->PopClip(nullptr);
  return 1;
}

int WndSplash::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  const bool volumeKey = (msg == WM_KEYDOWN || msg == WM_KEYUP) && (wparam == VK_F6 || wparam == VK_F7);
  if (msg == WM_LUM_SHOWN) {
    app->SetElementTimer(this, kSplashTimer, 1);
  } else if (((msg == WM_KEYDOWN || msg == WM_KEYUP) && !volumeKey) || msg == WM_LUM_TIMER) {
    if (!m_left) Leave(app);
    *handled = 1;
    return 0;  // the splash may be gone once the loop runs: nothing of it is touched here
  }
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

void WndSplash::Leave(LumApp* app) {
  m_left = true;
  app->KillElementTimer(this, kSplashTimer);
  Lum::LumPainter* painter = app->GetPainter();
  Draw(painter);
  ShellUi::Fade(this, painter, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 5);
  K7App* k7 = K7App::GetApp();
  auto* menu = new WndMainMenu();
  if (k7 != nullptr) delete k7->SetMainMenu(menu);
  // The splash is handed to the loop before the menu opens and no longer belongs to the
  // application, so nothing reaches or frees it twice.
  if (k7 != nullptr && k7->GetSplash() == this) k7->SetSplash(nullptr);
  Lum::DeleteLater(this);
  menu->Open();
}
