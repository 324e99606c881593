// WndStartScreen: the first screen of the program until the splash takes its place.
#include "app/wnd_start_screen.h"

#include "app/k7_app.h"
#include "framework/lu_surface.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"

// Paints a full-screen background and then whatever components the base class holds. The
// background picture is looked up at each draw, so the screen also works before the application or
// its skin exists: a plain fill stands in until then.
WndStartScreen::WndStartScreen() : WndCompositor(1, 0, 0, 240, 320, nullptr) {}

WndStartScreen::~WndStartScreen() = default;

int WndStartScreen::Draw(Lum::LumPainter* painter) {
  if (painter == nullptr) return 0;
  K7App* app = K7App::GetApp();
  LuSurface* background = app != nullptr && app->GetBackgroundSkin() != nullptr
                              ? app->GetBackgroundSkin()->GetImage("wndBackgroundAll")
                              : nullptr;
  // Taken before PushClip changes the clip, so PopClip can put the caller's rectangle back.
  RECT saved = painter->GetClipRect();
  painter->PushClip(nullptr, nullptr);
  if (background != nullptr)
    painter->Blit(0, 0, background->GetWidth(), background->GetHeight(), background, 0, 0, 0xFFFFFFFF, 100, 0);
  else
    painter->FillRectAlpha(0, 0, 239, 319, 0, 0, 100);
  // Comes after the background, which would otherwise cover the components.
  WndCompositor::Draw(painter);
  painter->PopClip(&saved);
  return 1;
}
