// WndPlayerInfo: the PLAYERS INFO page, the local player and the opponent side by side.
#pragma once

#include "app/wnd_compositor.h"

#include <string>

class LuSurface;

// Built by its caller on its stack from the application's current game and run modally; BACK
// ends it with 1. The values are those of the moment it was built; only the opponent's picture
// follows the network: every network event goes on to the application's game screen, and a
// binary payload or an avatar index refreshes the picture. UI thread only.
class WndPlayerInfo : public WndCompositor {
 public:
  enum ControlId : int { IDC_MY_PICTURE = 6, IDC_OPPONENT_PICTURE = 8, IDC_BACK = 27 };
  // The first value row's ids are 9 (caption), 10 (local player) and 11 (opponent); each
  // further row adds 3.
  static constexpr int kFirstRowId = 9;

  explicit WndPlayerInfo(LumElement* owner);
  ~WndPlayerInfo() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;
  int OnBackClicked(LumApp* app, LumComponent* button, int code);

  // Shows the opponent's current picture on component 8 and redraws the page.
  void UpdateOpponentAvatar();
  // The picture component 8 shows.
  LuSurface* OpponentPicture() const;
  // The text of a component of the value rows ("" for another id).
  std::u16string GetValueText(int id) const;
  // The opponent's picture as the page shows it.
  static LuSurface* OpponentAvatar();
};
