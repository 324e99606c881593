// WndGame: the game-table screen: board, checkers, dice, cube, player panels, cursor and status line.
#pragma once

#include "app/wnd_compositor.h"
#include "engine/game_view.h"

#include "platform/win_types.h"

#include <array>
#include <memory>

class AppButton;
class AppCheckerImage;
class AppImage;
class AppImageAnimation;
class AppText;
class BGammonGame;
class LuSurface;
class LumSkin;
namespace Lum {
class AppRichEdit;
class LumPainter;
}  // namespace Lum

// Component ids of the game table; the derived screens add the ones marked "added".
enum WndGameId : int {
  IDC_GB_BACKGROUND = 1,
  IDC_GB_CURSOR = 8,
  IDC_GB_DICE1 = 11,  // added
  IDC_GB_DICE2 = 12,  // added
  IDC_GB_CUBE = 15,
  IDC_GB_POINT0 = 16,  // points 0-23 are ids 16-39
  IDC_GB_BAR_USER = 40,
  IDC_GB_BAR_OPPONENT = 41,
  IDC_GB_TRAY_USER = 42,
  IDC_GB_TRAY_OPPONENT = 43,
  IDC_GB_NAME0 = 44,   // 44 + player index
  IDC_GB_SCORE0 = 46,  // 46 + player index
  IDC_GB_PIPS0 = 48,   // 48 + player index
  IDC_GB_ROLL = 54,    // added
  IDC_GB_DONE = 55,    // added
  IDC_GB_STATUS = 56,
  IDC_GB_TURN = 58,
  IDC_GB_TOOLBAR_MENU = 60,      // added, layer 32
  IDC_GB_BUTTON_MENU = 61,       // added
  IDC_GB_TOOLBAR_GAME = 62,      // added, layer 33
  IDC_GB_BUTTON_GAME = 63,       // added
  IDC_GB_PANEL0 = 70,            // 70 + player index
  IDC_GB_AVATAR_FRAME0 = 80,     // 80 + player index
  IDC_GB_SCORE_FRAME0 = 82,      // 82 + player index
  IDC_GB_MOVE_CLOCK = 91,        // added online
  IDC_GB_PLAY_BOT = 95,          // added online
  IDC_GB_PICTURE0 = 110,         // added, 110 + player index
  IDC_GB_ONLINE_FACE = 112,      // added online
};

// Layers of the popups that the derived screens add.
constexpr int kToolbarMenuLayer = 32;
constexpr int kToolbarGameLayer = 33;

// Element timers of the game table.
constexpr int IDT_OPPONENT_TURN = 1;
constexpr int IDT_NOTIFICATION = 4;

// Joystick cursor positions besides the points 0-23.
constexpr int kCursorParked = 30;
constexpr int kCursorDice = 33;
constexpr int kCursorBar = 34;
constexpr int kCursorTray = 35;
constexpr int kCursorNone = -1;

// The part of a rectangle that an open popup covers (GetToolbarOverlap).
struct ToolbarOverlap {
  int x = 0, y = 0, width = 0, height = 0;  // screen rectangle of the overlap
  int sourceX = 0, sourceY = 0;             // the same place relative to the rectangle asked about
  bool overlaps = false;
};

// The game table shared by the game against the device and the online game. The engine drives it
// through IGameView on the application's current game screen; every refresh reads the engine's
// state, updates the components and draws at once only when asked and when the screen is
// front-most. The derived screens add the dice, Roll and Done, the popups with their buttons
// and the pictures (ids above) and fill UpdateBotFace and OnGameOver. User-interface thread only.
class WndGame : public WndCompositor, public IGameView {
 public:
  // A 240 x 320 screen; builds every component from the application's main skin.
  explicit WndGame(int id);
  // Kills the opponent and notification timers, removes a shown notification bubble, frees the
  // avatar pictures and saves the options.
  ~WndGame() override;

  // ---- Virtual operations added by the game table, in slot order ------------------------------
  virtual void UpdateBotFace(int repaint) = 0;
  void OnGameOver(int userWon, int points) override = 0;
  // Click handlers of the stacks (points, the user's bar and tray), the cursor and the cube.
  virtual int OnPointClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnCursorClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnCubeClicked(LumApp* app, LumComponent* component, int code);
  // Handlers of Roll, Done, the dice and the two popups' commands (AddTableControls); the game
  // screens fill them, here they do nothing and return 0.
  virtual int OnRollClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnDoneClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnDiceClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnMenuCommand(LumApp* app, LumComponent* component, int code);
  virtual int OnGameCommand(LumApp* app, LumComponent* component, int code);

  // ---- Screen base overrides ------------------------------------------------------------------
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnKeyRight(LumApp* app, int pressed) override;
  int OnKeyLeft(LumApp* app, int pressed) override;
  int OnKeyUp(LumApp* app, int pressed) override;
  int OnKeyDown(LumApp* app, int pressed) override;
  // The action key presses the cursor, Roll or Done by the board state; returns 0.
  int OnKeyAction(LumApp* app, int pressed) override;
  // Back does nothing on the table; handled.
  int OnKeyEscape(LumApp* app, int pressed) override;
  // The left soft key toggles the GAME popup and the right one the MENU popup, on release; both
  // are handled on press and release.
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;

  // ---- IGameView: refreshes the engine calls ----------------------------------------------------
  void CloseToolbars(int closeMenu, int closeGame, int repaint) override;
  void UpdateButtons() override;
  void StartOpponentTimer() override;
  void UpdateTurnIndicator(int show) override;
  bool IsFrontmost() override;
  int GetCursorIndex() override { return m_cursorIndex; }
  void SetCursorIndex(int index) override { m_cursorIndex = index; }
  void UpdateCursor(int repaint) override;
  // The text is shown as it stands (smiley codes become pictures); it is never a format.
  void SetStatusText(const WCHAR* text, COLORREF colour, int repaint) override;
  void UpdateDice(int repaint) override;
  void UpdateCheckers(int repaint) override;
  void Repaint() override;
  void UpdatePipCounts(int repaint, int refreshFace) override;
  void UpdateScores(int repaint) override;
  void UpdateMoveClock(int repaint) override;
  bool HandleDoubleOffer(int ask) override;
  void UpdateCube(int repaint) override;
  // The animations play their cue first in every case and draw only when front-most with
  // animations on, straight to the display with short sleeps.
  void AnimateDiceRoll() override;
  void AnimateCheckerMove(int from, int to, int side) override;

  // ---- Other operations -------------------------------------------------------------------------
  // The MENU and GAME toggles (61, 63): in one clip frame of the application's painter the other
  // popup closes, the popup cue plays, the popup and its toggle flip; a popup that opens gets the
  // item selection and its show hook, and the GAME popup is drawn at once; then the whole screen
  // is drawn, so the display is updated once. Both return 1.
  int ToggleMenuToolbar(LumApp* app, LumComponent* component, int code);
  int ToggleGameToolbar(LumApp* app, LumComponent* component, int code);
  // The victory picture: the checkers fly to the middle of the board. The engine's board is
  // emptied in every case; it draws only when front-most with animations on.
  void AnimateVictory();
  // The panel of player 0 (the user) or 1 (the opponent); other indices do nothing.
  void UpdatePlayer(int index, int repaint);
  void RedrawPlayerPanel(int index);
  // Stores a received 68 x 50 24-bit picture for player 0 or 1 and makes its 40 x 31 and 27 x 21
  // copies. The screen owns an accepted picture from then on (the previous one is freed); a
  // picture of another size or depth, a null one or another index is refused (false) and stays
  // the caller's.
  bool SetAvatarImage(LuSurface* picture, int index);
  // Frees the three pictures of a player (a cleared seat).
  void ClearAvatarImage(int index);
  // The pictures of player 0 or 1, owned by the screen; null when there is none or for another index.
  LuSurface* GetAvatarImage(int index) const;
  LuSurface* GetAvatarThumbnail(int index) const;
  LuSurface* GetSmallAvatar(int index) const;
  // The colour of a chat line: 0xFC00 for a set flag, else 248.
  static COLORREF GetChatColor(int flag) { return flag ? 0xFC00 : 248; }
  // The part of the rectangle (x, y, width, height) that the menu popup (menu true) or the game
  // popup covers; overlaps false while that popup is hidden.
  ToolbarOverlap GetToolbarOverlap(bool menu, int x, int y, int width, int height);

  int GetStoreState() const { return m_storeState; }
  void SetStoreState(int state) { m_storeState = state; }
  bool IsComputerRequested() const { return m_computerRequested != 0; }
  void SetComputerRequested(bool requested) { m_computerRequested = requested ? 1 : 0; }
  bool IsStatusShown() const { return m_statusShown != 0; }
  // The stack of a slot as the table shows it: 0-23 a point, 24 the user's bar, 26 the user's tray.
  AppCheckerImage* GetStack(int slot) const;
  // The screen rectangle of the board: both halves, the bar and the trays.
  static RECT BoardArea();

 protected:
  // A component of this screen by id and class; null when it is missing or of another class.
  template <class T>
  T* Find(int id) const {
    return dynamic_cast<T*>(GetComponent(id));
  }
  // Draws one component at once with the application's painter when the screen is front-most.
  void DrawComponent(LumComponent* component);
  bool IsPopupOpen(int id) const;
  // The controls both game screens add, in this order: Roll 54, Done 55, the dice 11 and 12, the
  // MENU toggle 61 with its popup 60 and the GAME toggle 63 with its popup 62; their handlers
  // are the virtual operations above.
  void AddTableControls();
  // A push button placed from a skin entry with the size of `sizeEntry`'s image and the entry's
  // transparent colour, added to the layer.
  AppButton* AddSkinButton(int layer, int id, const char* entry, const char* pressed, const char* disabled,
                           const char* sizeEntry);
  // The top-left corner of a picture control: one pixel right of and below its frame entry.
  static POINT InsideFrame(const char* frame);
  // The own picture 110 (35 x 26 inside "wndGBPlayerMyAvatar"), showing the options' avatar.
  void AddOwnPicture();
  void ShowOwnPicture();
  // The first paint of a screen whose flag is set fades in from black (the flag is cleared);
  // every paint then draws normally.
  int DrawFadingIn(Lum::LumPainter* painter, bool* firstPaint);
  // MUTE: the options' muted flag flips, the menu closes with a repaint and the music follows.
  void ToggleMute();
  // After the game options: with the help mode off the highlights go and the cursor snaps; the
  // checkers and the cursor are refreshed without repaint.
  void AfterGameOptions();

 private:
  struct StackImages;
  void BuildComponents();
  void BuildStatusLine();
  AppCheckerImage* AddStack(int id, int x, int y, int width, int height, int checkerWidth, int checkerHeight,
                            bool bottomUp, bool horizontal, bool side1);
  // True when every condition of the cursor and arrow keys holds (Playing, store state 0, the
  // user's turn, state Moving).
  bool IsUserMoving() const;
  // The new cursor index for an arrow key (VK_LEFT .. VK_DOWN) from the current one.
  int NavigateCursor(UINT key, int current) const;
  int ArrowKey(UINT key, LumApp* app, int pressed);
  int TogglePopup(bool menu);
  // Copies the pixels of the open popups (the two overlaps of an animated area) back from `saved`,
  // the copy of that area taken before the first frame, so that the popups stay on top.
  static void RestorePopups(Lum::LumPainter* painter, LuSurface* saved, const ToolbarOverlap overlaps[2]);
  static int StackIndex(int id) { return id - IDC_GB_POINT0; }

  int m_storeState = 0;
  std::array<std::unique_ptr<LuSurface>, 2> m_avatarImages;
  std::array<std::unique_ptr<LuSurface>, 2> m_avatarThumbnails;
  std::array<std::unique_ptr<LuSurface>, 2> m_smallAvatars;
  BYTE m_computerRequested = 0;
  BYTE m_statusShown = 0;
  int m_cursorIndex = kCursorParked;

  // Components of the table; owned by their layers.
  AppCheckerImage* m_stacks[28] = {};  // by id - 16: points 0-23, 24 user's bar, 25 opponent's, 26, 27 trays
  AppButton* m_cube = nullptr;
  AppButton* m_cursor = nullptr;
  AppImageAnimation* m_turn = nullptr;
  Lum::AppRichEdit* m_status = nullptr;
  AppText* m_texts[6] = {};  // names 44, 45, scores 46, 47, pips 48, 49
};

// The application's current game screen (null when none is the game table).
WndGame* GetCurrentGameScreen();
