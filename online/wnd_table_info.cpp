// WndTableInfo: the popup's lines from the current game and its CLOSE.
#include "online/wnd_table_info.h"

#include "app/k7_app.h"
#include "app/shell_ui.h"
#include "controls/app_shape_image.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "platform/gdi.h"
#include "platform/wide_format.h"

#include <algorithm>

namespace {

// Builds a modal popup whose lines depend on whether the application's current game is online. The
// constructor does nearly all the work: it sizes the window, places the background and CLOSE, then
// formats the game's values into texts, so later changes in the game do not reach an open popup.
// The helper here answers false without an application or a game, and it reads no member, so the
// base-class initializer can call it. The left soft key is handed to the CLOSE button, whose
// handler ends the modal loop.
bool IsOnlineGame() {
  K7App* app = ShellUi::App();
  return app != nullptr && app->GetGame() != nullptr && app->GetGame()->m_online != 0;
}

}  // namespace

// The popup is centred in a height of 320: its top is (320 - 116) / 2 = 102 online and (320 - 60)
// / 2 = 130 otherwise.
WndTableInfo::WndTableInfo(LumElement* owner)
    : WndCompositor(3, 20, (320 - HeightFor(IsOnlineGame())) / 2, 200, HeightFor(IsOnlineGame()), owner) {
  K7App* app = ShellUi::App();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  const bool online = game != nullptr && game->m_online != 0;
  const int height = HeightFor(online);
  auto* background = new AppShapeImage(IDC_BACKGROUND, 0, 0, 200, height,
                                       ShellUi::Image(ShellUi::BackgroundSkin(), "wndBackgroundAll"), this);
  background->SetFillColor(0x2583);
  AddComponent(1, background);
  LumSkin* skin = ShellUi::MainSkin();
  auto* close = new AppButton(IDC_CLOSE, 10, height - 25, 180, 20, this);
  close->SetNormalImage(ShellUi::Image(skin, "wndMainMenuButton"));
  close->SetPressedImage(ShellUi::Image(skin, "wndMainMenuButton"));
  close->SetTransparentColor(ShellUi::Colour(skin, "wndMainMenuButton"));
  close->SetNormalFont(ShellUi::Font("14"));
  close->SetPressedFont(ShellUi::Font("14Pushed"));
  close->SetTextFormat(DT_CENTER | DT_VCENTER);
  close->SetText(u"CLOSE");
  close->SetHandler(this, &ShellUi::Handler<WndTableInfo, &WndTableInfo::OnCloseClicked>);
  AddComponent(2, close);

  // A line is 10 pixels high, or as high as the font's line when that is taller (a bitmap font
  // draws no line that does not fit).
  int lineHeight = 10;
  if (LumFontBuffer* font = ShellUi::Font("Button"); font != nullptr && font->GetImage() != nullptr)
    lineHeight = std::max(lineHeight, static_cast<int>(font->GetImage()->height));
  auto line = [&](int id, int y, const std::u16string& text) {
    ShellUi::AddText(this, 3, id, 10, y, 180, lineHeight, "Button", DT_VCENTER, text.c_str());
  };
  // The row of the game type is a, that of the score b, at 15 pixels a row. Online a = 2 and b = 4
  // put the type at 40, the timer at 55 and the score at 70; otherwise 0 and 1 give 10 and 25.
  const int a = online ? 2 : 0;
  const int b = online ? a + 2 : a + 1;
  // Without a game the popup keeps its background and CLOSE, so it can still be ended.
  if (game == nullptr) return;
  if (online) {
    line(IDC_TABLE, 10, bg::FormatWide(u"TABLE ID      %d", game->m_tableId));
    line(IDC_STAKE, 25, bg::FormatWide(u"STAKE         %d", game->m_stake));
  }
  line(IDC_TYPE, 15 * a + 10,
       game->m_match ? bg::FormatWide(u"GAME TYPE    MATCH %d", game->m_matchLength) : std::u16string(u"GAME TYPE    SINGLE"));
  if (online) {
    const char16_t* timer = u"TIMER       OFF";
    switch (game->GetTimeControl()) {
      case TimeControl::Slow: timer = u"TIMER         SLOW"; break;
      case TimeControl::Normal: timer = u"TIMER         NORMAL"; break;
      case TimeControl::Fast: timer = u"TIMER         FAST"; break;
      case TimeControl::Off: break;
    }
    line(IDC_TIMER, 15 * a + 25, timer);
  }
  // A blank stands for the score until seat 1 is taken and both players exist.
  std::u16string score = u" ";
  if (game->IsSeatTaken(1) && game->GetPlayer(0) != nullptr && game->GetPlayer(1) != nullptr) {
    score = bg::FormatWide(u"SCORE         %d-%d", game->GetPlayer(0)->GetScore(), game->GetPlayer(1)->GetScore());
  }
  line(IDC_SCORE, 15 * b + 10, score);
}

WndTableInfo::~WndTableInfo() = default;

int WndTableInfo::OnSoftKeyLeft(LumApp* app, int pressed) {
  (void)app;
  ShellUi::Press(GetComponent(IDC_CLOSE), pressed);
  return 1;
}

int WndTableInfo::OnCloseClicked(LumApp* app, LumComponent* button, int code) {
  (void)app;
  (void)button;
  (void)code;
  ShellUi::PlayClick();
  EndModal(1, true);
  return 1;
}
