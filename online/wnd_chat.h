// WndChat: the table's chat screen: the recent chat, both players, the text being typed and SEND.
#pragma once

#include "app/wnd_compositor.h"

#include <string>

class AppButton;
class AppHotZone;
class AppImage;
class AppKeyboard;
class AppShapeRichEdit;
class AppShapeRichTextListBox;
class AppText;

// Built by the online game screen on its stack with itself as owner and run modally; BACK ends
// it with 1, a lost connection with the game screen's result. While it is shown it is the
// network client's listener and hands every message it does not drop, and every connection
// error, on to the application's game screen, so the table goes on underneath. Its pickers and
// the phrase editor run modally over it on its stack. UI thread only.
class WndChat : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_SEND = 10,
    IDC_BACK = 14,
    IDC_SHORT_LOG = 7,
    IDC_LONG_LOG = 17,
    IDC_EDIT = 8,
    IDC_KEYBOARD = 9,
    IDC_KEYBOARD_CLOSE = 19,
    IDC_SMILES = 11,
    IDC_MY_TEXTS = 12,
    IDC_EDIT_MY_TEXTS = 13,
    IDC_PICTURE = 42,  // + slot
    IDC_PLAYER_ZONE = 44,  // + slot
    IDC_NAME = 46,  // + slot
  };
  // The entries of the history the log shows, and the longest log line (characters).
  static constexpr int kLogEntries = 20;
  static constexpr size_t kLogLineMax = 79;
  // The chat text that the pickers fill stays within what the edit box takes (characters);
  // what is sent never passes the message part's 79 bytes.
  static constexpr size_t kTextMax = 20;
  static constexpr size_t kWireTextMax = 79;
  // Colours of the log lines: own, another player's, and a line of another kind.
  static constexpr COLORREF kOwnColour = 0x0000F8;
  static constexpr COLORREF kOtherColour = 0x140000;
  static constexpr COLORREF kStatusColour = 0x0A0000;

  explicit WndChat(LumElement* owner);
  ~WndChat() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;

  int OnSend(LumApp* app, LumComponent* component, int code);
  int OnBack(LumApp* app, LumComponent* component, int code);
  int OnKeyboardClose(LumApp* app, LumComponent* component, int code);
  int OnSmiles(LumApp* app, LumComponent* component, int code);
  int OnMyTexts(LumApp* app, LumComponent* component, int code);
  int OnEditMyTexts(LumApp* app, LumComponent* component, int code);
  int OnPlayerInfo(LumApp* app, LumComponent* component, int code);
  int OnEditEvent(LumApp* app, LumComponent* component, int code);

  // Switches between the open-keyboard layout (short log, edit box above the keyboard) and the
  // closed one (long log, edit box at the bottom); refills the log and repaints.
  void ShowKeyboard(bool open);
  // Rebuilds the visible log from the last entries of the chat history, newest in view.
  void FillLog();
  // Picture, hot zone and short name of player slot 0 (local) or 1 (opponent).
  void UpdatePlayerSlot(int slot, bool repaint);
  // Enables SEND when chat is on and a person sits opposite; never disables it.
  void UpdateSendButton();

  // The sender name as sent: a display name of up to 6 characters whole, a longer one cut to 5.
  static std::u16string SenderName(const std::u16string& displayName);
  // The chat text as the edit box gives it (smiley codes for pictures).
  std::u16string GetText() const;
  bool IsActive() const { return m_active; }
  bool IsKeyboardOpen() const;
  AppShapeRichTextListBox* VisibleLog() const;

 private:
  // The modal screens over the chat run here: the active flag is cleared meanwhile and, unless
  // keepButtons, SEND and BACK are hidden. Returns the screen's result.
  int RunOver(LumCompositor* screen, bool keepButtons);
  void KillEditFocus();
  void SetText(const std::u16string& text);
  void Repaint();
  static WndCompositor* GameScreen();

  AppShapeRichTextListBox* m_shortLog = nullptr;  // the controls are owned by their layers
  AppShapeRichTextListBox* m_longLog = nullptr;
  AppShapeRichEdit* m_edit = nullptr;
  AppButton* m_send = nullptr;
  AppButton* m_back = nullptr;
  AppKeyboard* m_keyboard = nullptr;
  AppButton* m_keyboardClose = nullptr;
  AppImage* m_pictures[2] = {};
  AppHotZone* m_zones[2] = {};
  AppText* m_names[2] = {};
  bool m_active = false;
};
