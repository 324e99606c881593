// WndLogin: the login screen: sign in as a guest or by name, version check, notice, stored
// game, and the download of an announced update.
#pragma once

#include "app/wnd_compositor.h"
#include "online/login_replies.h"

#include <memory>
#include <string>

class AppButton;
class AppCheckBox;
class AppKeyboard;
class AppShapeEdit;
class AppText;
class K7MessageBox;
class K7NetClient;
class UpdateDownload;

// Created by the main menu with no owner and opened as the active screen (it then ends by
// opening the lobby, the online game screen or the main menu, and is deleted later from the
// message loop), or by a screen that needs a connection, with that screen as owner, and run
// modally (it then ends its loop with 1, signed in, or 2, back or client too old).
// Every wait is a K7MessageBox run on this screen's stack; the network handlers end it with a
// result code. User-interface thread only.
class WndLogin : public WndCompositor {
 public:
  // Wait-box results passed by the handlers.
  enum Result {
    kSignedIn = 1,
    kCancelled = 2,
    kUpdate = 9,
    kNotice = 100,
    kNoNotice = 101,
    kLoginFailed = 102,
    kSignedInElsewhere = 103,
    kKeepStored = 109,
    kRestored = 110,
    kNothingStored = 111,
    kConnectionLost = -100,
    kWriteFailed = -101,  // the update file could not take a chunk; the connection goes
  };

  explicit WndLogin(LumCompositor* owner);
  ~WndLogin() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  int OnGuestClicked(LumApp* app, LumComponent* component, int code);
  int OnNextClicked(LumApp* app, LumComponent* component, int code);
  int OnBackClicked(LumApp* app, LumComponent* component, int code);
  int OnRememberMeClicked(LumApp* app, LumComponent* component, int code);
  int OnKeyboardCloseClicked(LumApp* app, LumComponent* component, int code);
  int OnUsernameEdit(LumApp* app, LumComponent* component, int code);
  int OnPasswordEdit(LumApp* app, LumComponent* component, int code);

  // Busy disables GUEST, BACK and NEXT; idle enables GUEST and BACK, and NEXT when both edits
  // hold text.
  void SetBusy(bool busy, bool repaint);
  // Asks for the server notice and shows it; false when the connection was dropped.
  bool RequestServerNotice();
  // Asks for a stored game and lets the reply offer it; true when the flow ends here.
  bool RequestStoredGame();

  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;
  int OnNetInformation(Lum::LumNetClient* client, NetInformation* information) override;

  // For tests and the screens that follow.
  K7MessageBox* GetWaitBox() const { return m_waitBox.get(); }
  const std::u16string& GetNoticeText() const { return m_notice; }

 private:
  void Build();
  void Login(bool guest);
  // One attempt; true when the RETRY box asked for another.
  bool LoginOnce(bool guest);
  // Acts on the result of the login wait; true when RETRY asked for another attempt.
  bool OnLoginResult(bool guest, int result);
  void OnLoggedIn(bool guest, int result);
  // After the notice of a result-9 login: the offer of an announced update and its download.
  // False when the flow stopped (connection dropped).
  bool OfferUpdate(bool guest);
  // The version check: true when the client may play on; otherwise the screen has left.
  bool CheckMinimumVersion();
  void LeaveToLobby();
  void LeaveBack();
  void ReplaceWaitBox(K7MessageBox* box);
  int RunWaitBox();
  void EndWait(int result);
  int ShowBox(int type, const WCHAR* text, const char* icon = nullptr, bool redProgress = false);
  void DropConnection();
  void HideKeyboard();
  void KillEditFocus();
  void UpdateEnabling();
  void Repaint();
  bool BothEditsHoldText() const;
  void OnLoginReply(const NetMessage& message);
  void OnStoredGameReply(const NetMessage& message);
  void OnUpdateChunk(const NetMessage& message);
  std::u16string LoadText(int id) const;
  static int ClientVersion();

  int m_latestVersion = 0;
  int m_minimumVersion = 0;
  std::unique_ptr<K7MessageBox> m_waitBox;  // the box open now, owned
  std::u16string m_notice;
  std::optional<UpdateAnnouncement> m_announcement;
  std::unique_ptr<UpdateDownload> m_download;  // the update record while a download runs
  bool m_guest = false;                        // the login under way is a guest login
  bool m_leaving = false;                      // handed to the loop for deletion

  // Controls, owned by the screen's layers.
  AppButton* m_guestButton = nullptr;
  AppShapeEdit* m_username = nullptr;
  AppShapeEdit* m_password = nullptr;
  AppButton* m_rememberLabel = nullptr;
  AppCheckBox* m_remember = nullptr;
  AppButton* m_back = nullptr;
  AppButton* m_next = nullptr;
  AppKeyboard* m_keyboard = nullptr;
  AppButton* m_keyboardClose = nullptr;
  AppText* m_cellularWarning = nullptr;
};
