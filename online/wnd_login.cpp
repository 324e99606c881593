// WndLogin: the login screen and its waits.
#include "online/wnd_login.h"

#include "app/k7_app.h"
#include "app/k7_message_box.h"
#include "controls/app_check_box.h"
#include "controls/app_keyboard.h"
#include "controls/app_shape_edit.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_messages.h"
#include "framework/lum_skin.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/k7_net_client.h"
#include "app/message_parts.h"
#include "online/online_session.h"
#include "online/update_download.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <cstring>
#include <functional>

namespace {

// Control ids.
enum {
  kBackground = 1,
  kTitle = 2,
  kGuest = 3,
  kUsernameLabel = 4,
  kPasswordLabel = 5,
  kUsername = 6,
  kPassword = 7,
  kRememberLabel = 8,
  kRemember = 9,
  kKeyboard = 10,
  kKeyboardClose = 12,
  kBack = 13,
  kNext = 14,
  kWarning = 15,
  kTitleImage = 16,
  kCellularWarning = 17,
};

// String table.
enum {
  IDS_TITLE = 1,
  IDS_CLIENT_VERSION = 3,
  IDS_GAME_CODE = 4,
  IDS_PLATFORM = 5,
  IDS_CONNECTING = 6,
  IDS_PLEASE_WAIT = 7,
  IDS_CONNECTED = 8,
  IDS_NOT_AVAILABLE = 9,
  IDS_ELSEWHERE_STORED = 10,
  IDS_CANNOT_RESTORE = 13,
  IDS_WRONG_LOGIN = 20,
  IDS_ELSEWHERE = 25,
  IDS_UPDATE_OFFER = 29,
  IDS_UPDATE_REQUIRED = 30,
  IDS_UPDATE_NAMED_ONLY = 31,
  IDS_UPDATE_FAILED = 32,
  IDS_UPDATE_DONE = 33,
  IDS_UPDATE_PROGRESS = 34,
  IDS_TOO_OLD = 50,
  IDS_PLAY_STORED = 86,
  IDS_GIVE_UP_STORED = 87,
  IDS_WARNING = 100,
};

constexpr unsigned int kProtocolVersion = 22;  // NET_PROTOCOL_VERSION
// Shared by the wait boxes, notices and questions of this screen, so a box is told apart by its
// pointer or its result, not by its id.
constexpr int kBoxId = 300;
constexpr DWORD kWriteFailedPauseMs = 1500;
constexpr DWORD kDownloadDonePauseMs = 1000;
constexpr COLORREF kEditText = RGB(124, 67, 33);
constexpr COLORREF kEditHighlight = RGB(242, 233, 122);
constexpr size_t kLoginTextBytes = 79;  // 80 with the terminator

// Turns a member function into the plain function pointer that SetHandler takes. The method is
// fixed at compile time and the screen travels as the void pointer. The cast back is unchecked, so
// the target given to SetHandler must be a WndLogin.
template <int (WndLogin::*Method)(LumApp*, LumComponent*, int)>
int Handler(void* target, LumApp* app, LumComponent* component, int code) {
  return (static_cast<WndLogin*>(target)->*Method)(app, component, code);
}

K7App* App() {
  return K7App::GetApp();
}

// Null until the application object exists. Callers test the result before they read or store an
// option.
K7Options* Options() {
  K7App* app = App();
  return app != nullptr ? app->GetOptions() : nullptr;
}

// Null when there is no application or main skin. Callers that need a size pass the result through
// ImageSize, so the layout still works without artwork.
LuSurface* MainImage(const char* name) {
  K7App* app = App();
  return app != nullptr && app->GetMainSkin() != nullptr ? app->GetMainSkin()->GetImage(name) : nullptr;
}

// Stays 0xFFFFFFFF when no skin can supply a colour. RGB() leaves the high byte zero, so this
// value cannot be mistaken for a colour built with it.
COLORREF MainTransparent(const char* name) {
  COLORREF colour = 0xFFFFFFFF;
  K7App* app = App();
  if (app != nullptr && app->GetMainSkin() != nullptr) app->GetMainSkin()->GetTransparentColor(name, &colour);
  return colour;
}

// Starts from the fallback, so a control keeps its built-in place when no main skin is loaded.
POINT MainPosition(const char* name, POINT fallback) {
  POINT point = fallback;
  K7App* app = App();
  if (app != nullptr && app->GetMainSkin() != nullptr) app->GetMainSkin()->GetPosition(name, &point);
  return point;
}

SIZE ImageSize(LuSurface* image, SIZE fallback) {
  return image != nullptr ? SIZE{image->GetWidth(), image->GetHeight()} : fallback;
}

LumFontBuffer* Font(const char* name) {
  K7App* app = App();
  return app != nullptr ? app->GetFont(name) : nullptr;
}

void PlayCue(K7SoundCue cue) {
  if (K7App* app = App()) app->GetSound()->PlayCue(cue);
}

// Wide text in the system code page (1252), cut to `limit` bytes.
std::string Narrow(const WCHAR* text, size_t limit) {
  // A null pointer becomes an empty view, so callers get an empty string back instead of a crash.
  std::string narrow = bg::ToCodePage1252(text != nullptr ? std::u16string_view(text) : std::u16string_view());
  // The limit counts bytes after conversion. Code page 1252 uses one byte per character, so the
  // cut cannot split a character.
  if (narrow.size() > limit) narrow.resize(limit);
  return narrow;
}

// The fonts come in the order normal, pressed, disabled. The normal picture also serves the
// disabled state, so only the font shows that a button is disabled. The caller still has to set a
// handler and add the button to the screen.
AppButton* MakeButton(int id, int x, int y, int width, int height, const char* normal, const char* pressed,
                      const char* fonts[3], const WCHAR* caption, UINT format, LumElement* parent) {
  auto* button = new AppButton(id, x, y, width, height, parent);
  button->SetNormalImage(MainImage(normal));
  button->SetDisabledImage(MainImage(normal));
  button->SetPressedImage(MainImage(pressed));
  button->SetTransparentColor(MainTransparent(normal));
  button->SetNormalFont(Font(fonts[0]));
  button->SetPressedFont(Font(fonts[1]));
  button->SetDisabledFont(Font(fonts[2]));
  if (caption != nullptr) button->SetText(caption);
  button->SetTextFormat(format);
  return button;
}

}  // namespace

// The fixed coordinates in Build are laid out for this area of 240 by 320.
WndLogin::WndLogin(LumCompositor* owner) : WndCompositor(3, 0, 0, 240, 320, owner) {
  Build();
}

// The session must forget this listener before the object goes, or a later network event would
// reach a destroyed screen. The application's update info is cleared only if it still belongs to
// this screen's download, which is destroyed right after this body. Info set by someone else is
// left alone.
WndLogin::~WndLogin() {
  OnlineSession::ForgetListener(this);
  if (K7App* app = App(); app != nullptr && m_download && app->GetUpdateInfo() == m_download->GetInfo()) {
    app->SetUpdateInfo(nullptr);
  }
}

// The buffer starts zeroed, so an id that loads nothing yields an empty string. Longer text is cut
// to what a message box can hold, with its terminator.
std::u16string WndLogin::LoadText(int id) const {
  WCHAR buffer[K7MessageBox::kTextCapacity] = {};
  LoadStringW(Lum::GetAppInstance(), static_cast<UINT>(id), buffer, K7MessageBox::kTextCapacity);
  return buffer;
}

// The version is kept as text in the string table: "105" gives 105. The buffer has room for five
// characters and the terminator. Text that does not parse counts as 0, which is below any positive
// version and so leads into the update path.
int WndLogin::ClientVersion() {
  WCHAR buffer[6] = {};
  LoadStringW(Lum::GetAppInstance(), IDS_CLIENT_VERSION, buffer, 6);
  return ParseClubInt(bg::ToCodePage1252(buffer)).value_or(0);
}

// Runs once, from the constructor, and fills the control pointers that the handlers use without
// null checks. Each of those controls must therefore be created here whatever skins or options are
// available.
void WndLogin::Build() {
  K7App* app = App();
  K7Options* options = Options();
  LumSkin* background = app != nullptr ? app->GetBackgroundSkin() : nullptr;

  // A. 1: background, title, warnings.
  LuSurface* all = background != nullptr ? background->GetImage("wndBackgroundAll") : nullptr;
  AddComponent(1, new AppImage(kBackground, 0, 0, all ? all->GetWidth() : 240, all ? all->GetHeight() : 320, all, this));
  LuSurface* titleImage = MainImage("wndBackgroundTitle");
  // The main skin is tried first and the background skin second. With neither, the bar keeps a
  // size of 240 by 28.
  if (titleImage == nullptr && background != nullptr) titleImage = background->GetImage("wndBackgroundTitle");
  auto* titleBar = new AppImage(kTitleImage, 0, 0, titleImage ? titleImage->GetWidth() : 240,
                                titleImage ? titleImage->GetHeight() : 28, titleImage, this);
  titleBar->SetTransparentColor(MainTransparent("wndBackgroundTitle"));
  AddComponent(2, titleBar);
  auto* title = new AppText(kTitle, 0, 0, 240, 28, this);
  title->SetFont(Font("Title"));
  title->SetAlignment(DT_CENTER | DT_VCENTER);
  title->SetText(u"LOGIN");
  AddComponent(5, title);
  const std::u16string warning = LoadText(IDS_WARNING);
  // Four lines high (not two), so that the whole warning shows in our font.
  auto* warningText = new AppText(kWarning, 14, 188, 216, 56, this);
  warningText->SetFont(Font("Warning"));
  warningText->SetAlignment(DT_CENTER | DT_VCENTER);
  warningText->SetText(warning.c_str());
  AddComponent(3, warningText);
  m_cellularWarning = new AppText(kCellularWarning, 24, 219, 196, 30, this);
  m_cellularWarning->SetFont(Font("Warning"));
  m_cellularWarning->SetAlignment(DT_CENTER | DT_VCENTER);
  m_cellularWarning->SetText(warning.c_str());
  AddComponent(4, m_cellularWarning);

  // A. 2 and 3: the client, and the second warning only on a cellular link.
  K7NetClient* client = OnlineSession::Client();
  // A client that already exists is reused, and a connection is opened only when there is none.
  // With no client at all, the link counts as not cellular and the second warning is hidden.
  if (client == nullptr) client = OnlineSession::Connect(this);
  if (client == nullptr || client->GetNetworkType() != NETTYPE_CELLULAR) m_cellularWarning->SetVisible(false);

  // A. 4 and 5: GUEST, the edits and their pre-fill.
  const char* smallFonts[3] = {"14", "14Pushed", "14Disabled"};
  const char* menuFonts[3] = {"MM", "MM_HL", "MM_Dis"};
  const POINT guestAt = MainPosition("wndLoginGuest", POINT{86, 93});
  const SIZE guestSize = ImageSize(MainImage("wndLoginGuest"), SIZE{53, 21});
  m_guestButton = MakeButton(kGuest, guestAt.x, guestAt.y, guestSize.cx, guestSize.cy, "wndLoginGuest",
                             "wndLoginGuestPushed", smallFonts, u"GUEST", DT_CENTER | DT_VCENTER,
                             this);
  m_guestButton->SetHandler(this, &Handler<&WndLogin::OnGuestClicked>);
  AddComponent(2, m_guestButton);

  std::u16string userName;
  std::u16string password;
  const bool remember = options != nullptr && options->GetRememberPassword() != 0;
  if (remember) {
    // The display name is read with the guest flag at 0, and the flag then gets its old value
    // back. The order matters: the read has to sit between the two calls.
    const int guest = options->GetGuestLogin();
    options->SetGuestLogin(0);
    userName = options->GetDisplayName();
    options->SetGuestLogin(guest);
    password = options->GetSavedPassword();
  }
  // Both edits share position, width, colours and side margins and differ only in the arguments.
  // The limit of 50 characters is below the 79-byte cut made in LoginOnce, so typed text reaches
  // the server whole.
  auto makeEdit = [&](int id, int y, int fontHeight, DWORD style, int margin, const std::u16string& text) {
    auto* edit = new AppShapeEdit(id, 86, y, 145, 19, style, this);
    edit->SetFont(u"Arial", fontHeight, 5, 400, false, false);
    edit->SetMaxLength(50);
    edit->SetTextColor(kEditText);
    edit->SetHighlightColor(kEditHighlight);
    edit->SetHighlightTextColor(kEditText);
    edit->SetHorizontalMargins(4, 4);
    edit->SetVerticalMargins(margin, margin);
    edit->SetText(text.c_str());
    return edit;
  };
  auto* userLabel = new AppText(kUsernameLabel, 8, 122, 80, 15, this);
  userLabel->SetFont(Font("14"));
  userLabel->SetText(u"USERNAME");
  AddComponent(6, userLabel);
  m_username = makeEdit(kUsername, 117, 12, 0, 3, userName);
  m_username->SetHandler(this, &Handler<&WndLogin::OnUsernameEdit>);
  AddComponent(3, m_username);
  auto* passwordLabel = new AppText(kPasswordLabel, 8, 147, 80, 15, this);
  passwordLabel->SetFont(Font("14"));
  passwordLabel->SetText(u"PASSWORD");
  AddComponent(6, passwordLabel);
  // The password style and the larger font are what set this edit apart from the username edit.
  // Its margins are larger too.
  m_password = makeEdit(kPassword, 141, 15, AppEdit::kPasswordStyle, 4, password);
  m_password->SetHandler(this, &Handler<&WndLogin::OnPasswordEdit>);
  AddComponent(4, m_password);

  // A. 6: this screen is not a guest login until GUEST is pressed.
  if (options != nullptr) options->SetGuestLogin(0);

  // A. 7: REMEMBER ME, BACK, NEXT, the keyboard.
  m_rememberLabel = MakeButton(kRememberLabel, 107, 165, 120, 15, "wndMainMenuButton", "wndMainMenuButton",
                               smallFonts, u"REMEMBER  ME", 0, this);
  // The caption is a button so that it can be clicked as well as the small check box. Both share
  // one handler, which tells them apart by the component it receives.
  m_rememberLabel->SetHandler(this, &Handler<&WndLogin::OnRememberMeClicked>);
  AddComponent(5, m_rememberLabel);
  const POINT checkAt = MainPosition("wndLoginRememberMeCheckBox", POINT{86, 163});
  const SIZE checkSize = ImageSize(MainImage("wndLoginRememberMeCheckBox"), SIZE{16, 13});
  m_remember = new AppCheckBox(kRemember, checkAt.x, checkAt.y, checkSize.cx, checkSize.cy, this);
  m_remember->SetNormalImage(MainImage("wndLoginRememberMeCheckBox"));
  m_remember->SetDisabledImage(MainImage("wndLoginRememberMeCheckBox"));
  m_remember->SetPressedImage(MainImage("wndLoginRememberMeCheckBoxActive"));
  m_remember->SetTransparentColor(MainTransparent("wndLoginRememberMeCheckBox"));
  // The box shows the stored option at first. Later clicks change only the control, until BACK or
  // NEXT copies its state into the options.
  m_remember->SetChecked(remember);
  m_remember->SetHandler(this, &Handler<&WndLogin::OnRememberMeClicked>);
  AddComponent(7, m_remember);
  m_back = MakeButton(kBack, 147, 293, 80, 20, "wndMainMenuButton", "wndMainMenuButton", menuFonts, u"BACK",
                      DT_RIGHT, this);
  m_back->SetHandler(this, &Handler<&WndLogin::OnBackClicked>);
  AddComponent(2, m_back);
  m_next = MakeButton(kNext, 13, 293, 80, 20, "wndMainMenuButton", "wndMainMenuButton", menuFonts, u"NEXT", 0,
                      this);
  m_next->SetHandler(this, &Handler<&WndLogin::OnNextClicked>);
  AddComponent(2, m_next);
  LuSurface* keys = MainImage("wndKeyboardNormal");
  const SIZE keysSize = ImageSize(keys, SIZE{204, 84});
  COLORREF maskIgnore = MainTransparent("wndKeyboardMask");
  m_keyboard = new AppKeyboard(kKeyboard, 9, 188, keysSize.cx, keysSize.cy, keys, MainImage("wndKeyboardNormalActive"),
                               MainImage("wndKeyboardCapsLock"), MainImage("wndKeyboardCapsLockActive"),
                               MainImage("wndKeyboardMask"), maskIgnore, this);
  m_keyboard->SetTransparentColor(MainTransparent("wndKeyboardNormal"));
  // Hidden until one of the edits is clicked. The close button below follows the same rule, and
  // the two are shown and hidden together.
  m_keyboard->SetVisible(false);
  AddComponent(10, m_keyboard);
  const SIZE closeSize = ImageSize(MainImage("wndKeyboardCloseActive"), SIZE{22, 65});
  // Sits at the keyboard's right edge and overlaps it by two pixels. With the fallback sizes, x is
  // 9 + 204 - 2 = 211, and a width of 22 ends at 233, inside the 240 pixel screen.
  m_keyboardClose = new AppButton(kKeyboardClose, 9 + keysSize.cx - 2, 190, closeSize.cx, closeSize.cy, this);
  m_keyboardClose->SetNormalImage(MainImage("wndKeyboardClose"));
  m_keyboardClose->SetPressedImage(MainImage("wndKeyboardCloseActive"));
  m_keyboardClose->SetTransparentColor(MainTransparent("wndKeyboardClose"));
  m_keyboardClose->SetHandler(this, &Handler<&WndLogin::OnKeyboardCloseClicked>);
  m_keyboardClose->SetVisible(false);
  AddComponent(11, m_keyboardClose);
  if (userName.empty() && password.empty()) {
    m_next->SetDisabled(true);
    m_rememberLabel->SetDisabled(true);
    m_remember->SetDisabled(true);
  }
}

// ---- Input ----------------------------------------------------------------------------------

bool WndLogin::BothEditsHoldText() const {
  // Tests only the first character of each text, so a single space already counts as text.
  return m_username->GetText()[0] != 0 && m_password->GetText()[0] != 0;
}

void WndLogin::Repaint() {
  // Marks the whole window for painting, not one control, and FALSE keeps the background from
  // being erased first. The painting itself happens later, when the window handles its paint
  // message.
  InvalidateRect(Lum::GetAppWindow(), nullptr, FALSE);
}

void WndLogin::HideKeyboard() {
  m_keyboardClose->SetVisible(false);
  m_keyboard->SetVisible(false);
}

// Sent to both edits, so callers need not know which one is being edited. Afterwards neither
// should take typed characters, which OnMessage hands to the editing edit.
void WndLogin::KillEditFocus() {
  LumApp* app = Lum::g_App;
  app->SendElementMessage(m_username, WM_LUM_KILLFOCUS, 0, 0, nullptr);
  app->SendElementMessage(m_password, WM_LUM_KILLFOCUS, 0, 0, nullptr);
}

// Runs after each change to an edit. NEXT and both REMEMBER ME controls need a name and a
// password, so clearing either edit disables all three.
void WndLogin::UpdateEnabling() {
  const bool both = BothEditsHoldText();
  m_next->SetDisabled(!both);
  m_rememberLabel->SetDisabled(!both);
  m_remember->SetDisabled(!both);
}

// Going busy disables GUEST, BACK and NEXT. Coming back enables NEXT only if both edits hold text
// and otherwise leaves it as it was. Callers pass false for repaint when a box or another screen
// follows at once.
void WndLogin::SetBusy(bool busy, bool repaint) {
  m_guestButton->SetDisabled(busy);
  m_back->SetDisabled(busy);
  if (busy) {
    m_next->SetDisabled(true);
  } else if (BothEditsHoldText()) {
    m_next->SetDisabled(false);
  }
  if (repaint) Repaint();
}

int WndLogin::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_KEYDOWN:
      // With two edits, up and down do the same thing: move to the other one. If neither is being
      // edited, the password counts as the current one and the focus goes to the username.
      if (wparam == VK_UP || wparam == VK_DOWN) {
        AppShapeEdit* from = m_username->IsEditing() ? m_username : m_password;
        AppShapeEdit* to = from == m_username ? m_password : m_username;
        app->SendElementMessage(from, WM_LUM_KILLFOCUS, 0, 0, nullptr);
        app->SendElementMessage(to, WM_LUM_SETFOCUS, 0, 0, nullptr);
        Repaint();
        *handled = 1;
        return 0;
      }
      break;
    case WM_CHAR:
    case WM_LUM_KEYBOARDCHAR:
      // With both edits disabled there is nowhere to type, so the character goes to the base class
      // without a sound.
      if (m_username->IsDisabled() && m_password->IsDisabled()) break;
      // A WM_CHAR puts the on-screen keyboard away, while WM_LUM_KEYBOARDCHAR leaves it up for the
      // next key.
      if (msg == WM_CHAR) HideKeyboard();
      PlayCue(K7SoundCue::KeyType);
      // Both kinds of character reach the edit as WM_LUM_KEYBOARDCHAR, so an edit has one message
      // to handle. If no edit is being edited, the character is still marked as handled and goes
      // no further.
      for (AppShapeEdit* edit : {m_username, m_password}) {
        if (edit->IsEditing()) app->SendElementMessage(edit, WM_LUM_KEYBOARDCHAR, wparam, lparam, nullptr);
      }
      Repaint();
      *handled = 1;
      return 0;
    case WM_LUM_SHOWN:
      Repaint();
      break;
    default:
      break;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

// Soft keys act through the on-screen buttons. Press and release are both passed on, so the same
// click handler runs as for the button itself.
int WndLogin::OnSoftKeyLeft(LumApp*, int pressed) {
  if (K7App* app = App()) app->PressComponent(m_next, pressed != 0);
  return 1;
}

int WndLogin::OnSoftKeyRight(LumApp*, int pressed) {
  if (K7App* app = App()) app->PressComponent(m_back, pressed != 0);
  return 1;
}

// Escape changes nothing here. The player leaves through BACK, which also stores the REMEMBER ME
// choice.
int WndLogin::OnKeyEscape(LumApp*, int) {
  return 1;
}

// Shared by both edits, with their roles swapped by the caller. On a click the other edit loses
// the focus before this one gains it. If both stayed in editing state, OnMessage would send each
// typed character to both.
static int OnEdit(WndLogin* screen, AppShapeEdit* edit, AppShapeEdit* other, int code,
                  const std::function<void()>& showKeyboard, const std::function<void()>& changed) {
  (void)screen;
  LumApp* app = Lum::g_App;
  if (code == LUMN_CLICKED) {
    showKeyboard();
    app->SendElementMessage(other, WM_LUM_KILLFOCUS, 0, 0, nullptr);
    app->SendElementMessage(edit, WM_LUM_SETFOCUS, 0, 0, nullptr);
    Lum::FlushInput();
  } else if (code == LUMN_CHANGED) {
    changed();
  }
  return 1;
}

// The first callback runs on a click and brings up the keyboard. The second runs on a text change
// and brings the buttons in line with the new text.
int WndLogin::OnUsernameEdit(LumApp*, LumComponent*, int code) {
  return OnEdit(
      this, m_username, m_password, code,
      [this] {
        m_keyboard->SetVisible(true);
        m_keyboardClose->SetVisible(true);
        Repaint();
      },
      [this] {
        UpdateEnabling();
        Repaint();
      });
}

int WndLogin::OnPasswordEdit(LumApp*, LumComponent*, int code) {
  return OnEdit(
      this, m_password, m_username, code,
      [this] {
        m_keyboard->SetVisible(true);
        m_keyboardClose->SetVisible(true);
        Repaint();
      },
      [this] {
        UpdateEnabling();
        Repaint();
      });
}

int WndLogin::OnKeyboardCloseClicked(LumApp*, LumComponent*, int) {
  PlayCue(K7SoundCue::Click);
  HideKeyboard();
  Repaint();
  return 1;
}

int WndLogin::OnRememberMeClicked(LumApp*, LumComponent* component, int) {
  PlayCue(K7SoundCue::Click);
  KillEditFocus();
  // Only a click on the caption flips the box here. A click on the check box itself arrives with
  // the other component and leaves the state alone, as flipping it here as well would be a second
  // change.
  if (component == m_rememberLabel) {
    m_remember->SetChecked(!m_remember->IsChecked());
    Repaint();
  }
  return 1;
}

int WndLogin::OnGuestClicked(LumApp*, LumComponent*, int) {
  Login(true);
  return 1;
}

int WndLogin::OnNextClicked(LumApp*, LumComponent*, int) {
  Login(false);
  return 1;
}

int WndLogin::OnBackClicked(LumApp*, LumComponent*, int) {
  PlayCue(K7SoundCue::Click);
  KillEditFocus();
  // The choice is stored before LeaveBack, which may close this screen and queue it for deletion.
  if (K7Options* options = Options()) options->SetRememberPassword(m_remember->IsChecked() ? 1 : 0);
  LeaveBack();
  return 1;
}

// ---- Boxes ----------------------------------------------------------------------------------

int WndLogin::ShowBox(int type, const WCHAR* text, const char* icon, bool redProgress) {
  // Blocks until the box is answered and returns the answer. The box lives on the stack and is not
  // m_waitBox, so EndWait and OnNetError do not end it: it stays up until the player answers.
  K7MessageBox box(kBoxId, static_cast<K7MessageBoxType>(type), this);
  box.SetText(text);
  if (icon != nullptr) box.SetIconImage(icon);
  if (redProgress) box.StartProgressRed();
  return box.DoModal(-1);
}

// Takes ownership of the box and destroys the one held before. The old box must have finished its
// modal run by then.
void WndLogin::ReplaceWaitBox(K7MessageBox* box) {
  m_waitBox.reset(box);
}

// Blocks in the box's modal loop. Replies arrive during that time, and their handlers end the loop
// through EndWait with the result returned here. Without a box the wait counts as cancelled.
int WndLogin::RunWaitBox() {
  return m_waitBox ? m_waitBox->DoModal(-1) : kCancelled;
}

void WndLogin::EndWait(int result) {
  // The running test drops a reply that comes after the player has pressed CANCEL, since that wait
  // already has its result.
  if (m_waitBox && m_waitBox->IsRunning()) m_waitBox->EndModal(result, true);
}

void WndLogin::DropConnection() {
  OnlineSession::Drop();
}

// ---- The login --------------------------------------------------------------------------------

void WndLogin::Login(bool guest) {
  // RETRY asks for another attempt; the loop keeps the stack flat.
  while (!m_leaving && LoginOnce(guest)) {
  }
}

// Makes one attempt from connecting to the final result. It returns true only when the player
// picks RETRY. Success, refusal and CANCEL all return false and end the loop in Login.
bool WndLogin::LoginOnce(bool guest) {
  PlayCue(K7SoundCue::Click);
  KillEditFocus();
  HideKeyboard();
  K7Options* options = Options();
  K7NetClient* client = OnlineSession::Connect(this);
  if (client == nullptr || options == nullptr) return false;
  // Replies and errors must come to this screen, because its handlers are what end the wait boxes.
  client->SetListener(this);

  std::string user;
  std::string password;
  options->SetGuestLogin(guest ? 1 : 0);
  if (guest) {
    // A guest sends an empty user name, with the stored ticket in place of the password.
    // OnLoginReply fills that ticket from the guest id the server returns.
    password = Narrow(options->GetLoginTicket(), kLoginTextBytes);
  } else {
    options->SetUserName(m_username->GetText());
    options->SetSavedPassword(m_password->GetText());
    options->SetRememberPassword(m_remember->IsChecked() ? 1 : 0);
    // A named login clears the guest ticket. A later guest login then sends an empty one, unless a
    // guest reply has stored a new ticket in between.
    options->SetLoginTicket(u"");
    options->LoadSave(1);
    user = Narrow(m_username->GetText(), kLoginTextBytes);
    password = Narrow(m_password->GetText(), kLoginTextBytes);
  }
  WCHAR serial[180] = {};
  Lum::GetDeviceSerial(serial);
  // The cut at 179 bytes matches the 180 character buffer less its terminator.
  const std::string device = Narrow(serial, 179);
  const std::string gameCode = Narrow(LoadText(IDS_GAME_CODE).c_str(), 15);
  const std::string platform = Narrow(LoadText(IDS_PLATFORM).c_str(), 15);
  // Must be set before the reply comes in: OnLoginReply uses it to decide whether to keep a guest
  // ticket, and RequestStoredGame passes its opposite to the server.
  m_guest = guest;
  // A false return means there is no reply to wait for, so the player is asked at once whether to
  // retry and no wait box is opened.
  if (!client->Login(user.c_str(), password.c_str(), device.c_str(), kProtocolVersion, gameCode.c_str(),
                     platform.c_str())) {
    DropConnection();
    const std::u16string text = LoadText(IDS_NOT_AVAILABLE);
    return ShowBox(K7MB_RETRYCANCEL, text.c_str(), "wndConnectionProgressRed1") == IDRETRY;
  }
  auto* box = new K7MessageBox(kBoxId, K7MB_CANCEL, this);
  box->SetText(LoadText(IDS_CONNECTING).c_str());
  box->StartProgressRed();
  // The box has to be in m_waitBox before the wait starts, as the reply handlers look for it
  // there.
  ReplaceWaitBox(box);
  SetBusy(true, false);
  return OnLoginResult(guest, RunWaitBox());
}

// Turns the result of the login wait into the next step. A true return asks Login for another
// attempt, and only RETRY after a lost connection gives it.
bool WndLogin::OnLoginResult(bool guest, int result) {
  switch (result) {
    case kSignedIn:
    case kUpdate:
      OnLoggedIn(guest, result);
      return false;
    case kLoginFailed:
    case kSignedInElsewhere: {
      // Both cases end the same way, back on this screen without a connection. Only the text
      // differs.
      const std::u16string text = LoadText(result == kLoginFailed ? IDS_WRONG_LOGIN : IDS_ELSEWHERE);
      ShowBox(K7MB_OK, text.c_str());
      DropConnection();
      m_waitBox.reset();
      SetBusy(false, true);
      return false;
    }
    case kConnectionLost: {
      DropConnection();
      m_waitBox.reset();
      const std::u16string text = LoadText(IDS_NOT_AVAILABLE);
      if (ShowBox(K7MB_RETRYCANCEL, text.c_str(), nullptr, true) == IDRETRY) return true;
      SetBusy(false, true);
      return false;
    }
    default:  // CANCEL
      DropConnection();
      m_waitBox.reset();
      SetBusy(false, true);
      return false;
  }
}

// Without an update, a named player's stored game comes before the notice. With one, the order is
// notice, offer, version check and stored game, so a client below the minimum version never gets
// as far as restoring a game. Guests skip the stored game. Note the opposite senses: true from
// RequestStoredGame means stop, while the other steps stop on false.
void WndLogin::OnLoggedIn(bool guest, int result) {
  if (result == kSignedIn) {
    if (!guest && RequestStoredGame()) return;
    if (!RequestServerNotice()) return;
  } else {
    if (!RequestServerNotice()) return;
    if (!OfferUpdate(guest)) return;
    if (!CheckMinimumVersion()) return;
    if (!guest && RequestStoredGame()) return;
  }
  SetBusy(false, true);
  LeaveToLobby();
}

// Returns false only when the connection is lost or the account signs in elsewhere. CANCEL, no
// notice and a notice that was read all let the login go on.
bool WndLogin::RequestServerNotice() {
  K7NetClient* client = OnlineSession::Client();
  if (client != nullptr) client->RequestServerNotice(1);
  auto* box = new K7MessageBox(kBoxId, K7MB_CANCEL, this);
  box->SetText(u"Please Wait...");
  ReplaceWaitBox(box);
  int result = RunWaitBox();
  m_waitBox.reset();
  if (result == kNotice) {
    auto* notice = new K7MessageBox(kBoxId, K7MB_OK, this);
    notice->SetText(m_notice.c_str());
    // The notice also goes into m_waitBox, so OnNetError can close it if the connection fails
    // while the player is reading.
    ReplaceWaitBox(notice);
    result = RunWaitBox();
    m_waitBox.reset();
    if (result != kConnectionLost && result != kSignedInElsewhere) return true;
  }
  if (result == kConnectionLost || result == kSignedInElsewhere) {
    const std::u16string text = LoadText(result == kConnectionLost ? IDS_NOT_AVAILABLE : IDS_ELSEWHERE);
    ShowBox(K7MB_OK, text.c_str());
    SetBusy(false, true);
    DropConnection();
    return false;
  }
  return true;
}

// Returns true when the login flow ends here: the game was restored, the player chose to keep it
// for later, or the connection failed. False lets the caller carry on towards the lobby.
bool WndLogin::RequestStoredGame() {
  K7NetClient* client = OnlineSession::Client();
  if (client != nullptr) client->RequestStoredGame(!m_guest);
  auto* box = new K7MessageBox(kBoxId, K7MB_CANCEL, this);
  box->SetText(LoadText(IDS_PLEASE_WAIT).c_str());
  ReplaceWaitBox(box);
  const int result = RunWaitBox();
  switch (result) {
    case kSignedInElsewhere:
    case kConnectionLost: {
      DropConnection();
      m_waitBox.reset();
      const std::u16string text = LoadText(result == kSignedInElsewhere ? IDS_ELSEWHERE_STORED : IDS_CANNOT_RESTORE);
      ShowBox(K7MB_OK, text.c_str());
      SetBusy(false, true);
      return true;
    }
    case kKeepStored:
      SetBusy(false, true);
      m_waitBox.reset();
      return true;
    case kRestored:
      m_waitBox.reset();
      if (GetParent() != nullptr) {
        EndModal(kSignedIn, false);
      } else {
        m_leaving = true;
        // Deletion is deferred because this method and its callers are still running on the
        // object. m_leaving stops the loop in Login from starting another attempt meanwhile.
        Lum::DeleteLater(this);
      }
      return true;
    // Nothing stored and CANCEL both end here. The finished box stays in m_waitBox until the next
    // ReplaceWaitBox or the reset in LeaveToLobby.
    default:
      return false;
  }
}

// Returns false only if the connection was lost, the account signed in elsewhere or the file could
// not be written. Declining the offer or cancelling the download returns true and leaves the
// decision to CheckMinimumVersion.
bool WndLogin::OfferUpdate(bool guest) {
  if (!m_announcement) return true;
  const std::u16string title = LoadText(IDS_TITLE);
  if (guest) {
    const std::u16string text = bg::FormatWide(LoadText(IDS_UPDATE_NAMED_ONLY).c_str(), title.c_str());
    ShowBox(K7MB_OK, text.c_str());
    return true;
  }
  // With client version 105, a minimum of 110 makes the update required, while a minimum of 100
  // makes it an offer. The two differ only in wording, as the player can answer no to either.
  const int offer = ClientVersion() < m_minimumVersion ? IDS_UPDATE_REQUIRED : IDS_UPDATE_OFFER;
  // The text takes the title first and then a floating-point number. Dividing by 1024.0 keeps the
  // fraction, so a size of 1536 is passed as 1.5.
  const std::u16string text =
      bg::FormatWide(LoadText(offer).c_str(), title.c_str(), m_announcement->size / 1024.0);
  if (ShowBox(K7MB_YESNO, text.c_str()) != IDYES) return true;

  K7App* app = App();
  K7NetClient* client = OnlineSession::Client();
  if (app == nullptr || client == nullptr) return true;
  m_download = std::make_unique<UpdateDownload>(*m_announcement);
  // The application now points at info owned by the download. That pointer is cleared again before
  // m_download is reset, and the destructor covers a screen destroyed in between.
  app->SetUpdateInfo(m_download->GetInfo());
  m_download->Start(client);
  auto* box = new K7MessageBox(kBoxId, K7MB_CANCEL, this);
  box->SetText(bg::FormatWide(LoadText(IDS_UPDATE_PROGRESS).c_str(), m_download->GetPercent()).c_str());
  box->StartProgressGreen();
  ReplaceWaitBox(box);
  // OnUpdateChunk runs during this wait. It updates the percentage and ends the wait when the file
  // is complete or cannot be written.
  const int result = RunWaitBox();
  m_waitBox.reset();
  app->SetUpdateInfo(nullptr);
  m_download.reset();
  switch (result) {
    case kConnectionLost:
    case kSignedInElsewhere: {
      DropConnection();
      const std::u16string error = LoadText(result == kConnectionLost ? IDS_NOT_AVAILABLE : IDS_ELSEWHERE);
      ShowBox(K7MB_OK, error.c_str());
      SetBusy(false, true);
      return false;
    }
    case kWriteFailed:
      DropConnection();
      SetBusy(false, true);
      return false;
    default:  // complete, or CANCEL (the saved state stays for a later run)
      return true;
  }
}

// Compares with the version in the running program's string table, so a finished download does not
// pass this check by itself. A version equal to the minimum passes. On failure the connection is
// dropped and the player leaves this screen.
bool WndLogin::CheckMinimumVersion() {
  m_waitBox.reset();
  if (ClientVersion() >= m_minimumVersion) return true;
  const std::u16string text = bg::FormatWide(LoadText(IDS_TOO_OLD).c_str(), LoadText(IDS_TITLE).c_str());
  ShowBox(K7MB_OK, text.c_str());
  SetBusy(false, true);
  DropConnection();
  KillEditFocus();
  LeaveBack();
  return false;
}

void WndLogin::LeaveToLobby() {
  m_waitBox.reset();
  SetBusy(false, false);
  // A screen run as a modal child reports success to its parent, which decides what comes next.
  // Only a screen without a parent opens the lobby itself.
  if (GetParent() != nullptr) {
    EndModal(kSignedIn, false);
    return;
  }
  // Without a lobby to open, the player goes back to the main menu; the connection stays, and
  // the main menu drops it at the next PLAY ONLINE.
  if (!OnlineSession::OpenLobby()) {
    LeaveBack();
    return;
  }
  // Set before control returns to Login, whose loop must not start again on a screen that is
  // queued for deletion.
  m_leaving = true;
  Lum::DeleteLater(this);
}

// As a modal child, the screen only returns a cancelled result. Otherwise it closes itself,
// reopens the main menu and queues its own deletion, which is deferred because callers further up
// the stack are still using the object.
void WndLogin::LeaveBack() {
  if (GetParent() != nullptr) {
    EndModal(kCancelled, false);
    return;
  }
  Close();
  K7App* app = App();
  if (app != nullptr && app->GetMainMenu() != nullptr) app->GetMainMenu()->Open();
  m_leaving = true;
  Lum::DeleteLater(this);
}

// ---- Network ----------------------------------------------------------------------------------

int WndLogin::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  // Works in two passes. The first hands foreign message types to the base class and drops
  // incomplete ones. The second deals with the four types this screen waits for, so its handlers
  // see only complete messages.
  if (message == nullptr) return 0;
  switch (message->GetType()) {
    case NETMSG_LOGIN:
    case NETMSG_SERVER_NOTICE:
    case NETMSG_STORED_GAME:
    case NETMSG_UPDATE:
      if (!IsComplete(*message)) return 0;  // dropped whole
      break;
    default:
      return WndCompositor::OnNetMessage(client, message);
  }
  const MessageParts parts(*message);
  switch (message->GetType()) {
    case NETMSG_LOGIN:
      OnLoginReply(*message);
      break;
    case NETMSG_SERVER_NOTICE:
      // A first field of 0 means there is no notice. Otherwise the text is stored before the wait
      // ends, because RequestServerNotice reads m_notice as soon as its wait returns.
      if (parts.Int(0) == 0) {
        EndWait(kNoNotice);
      } else {
        m_notice = ReadNoticeText(parts);
        EndWait(kNotice);
      }
      break;
    case NETMSG_STORED_GAME:
      OnStoredGameReply(*message);
      break;
    case NETMSG_UPDATE:
      OnUpdateChunk(*message);
      break;
    default:
      break;
  }
  return 0;
}

// Handles a successful login only; refusals arrive through OnNetError. The versions and the
// announcement are stored before EndWait because OnLoggedIn and the steps after it depend on them.
void WndLogin::OnLoginReply(const NetMessage& message) {
  const std::optional<LoginReply> reply = ReadLoginReply(MessageParts(message));
  if (!reply || !m_waitBox) return;  // a reply that is not a success is not acted on
  m_waitBox->SetText(LoadText(IDS_CONNECTED).c_str());
  m_waitBox->StopProgress();
  m_waitBox->StartProgressGreen();
  Repaint();
  K7Options* options = Options();
  // Only a guest reply with an id replaces the ticket. An empty id leaves the old one in place.
  if (m_guest && options != nullptr && !reply->guestId.empty()) {
    options->SetLoginTicket(reply->guestId.c_str());
    options->LoadSave(1);
  }
  m_latestVersion = reply->latestVersion;
  m_minimumVersion = reply->minimumVersion;
  m_announcement = reply->update;
  // Client version 105 with latest version 110 takes the update path. Equal versions, or a newer
  // client, sign in directly.
  EndWait(ClientVersion() < m_latestVersion ? kUpdate : kSignedIn);
}

// Ends the stored-game wait with kNothingStored, kKeepStored, kRestored or a network result.
// RequestStoredGame then acts on that result.
void WndLogin::OnStoredGameReply(const NetMessage& message) {
  const MessageParts parts(message);
  K7App* app = App();
  if (parts.Int(0) == 0) {
    if (app != nullptr) app->SetStoring(0);
    EndWait(kNothingStored);
    return;
  }
  const std::optional<StoredGameReply> reply = ReadStoredGameReply(parts);
  // A reply that could not be read counts as not waiting, so the storing flag is cleared along
  // with it.
  const bool waiting = reply && reply->storeState == STORE_STATE_STORING;
  if (app != nullptr) app->SetStoring(waiting ? 1 : 0);
  // Out-of-range fields, a modal run, or no online game screen to restore into: nothing offered.
  if (!reply || GetParent() != nullptr || !OnlineSession::HasStoredGameOpener() || !m_waitBox) {
    EndWait(kNothingStored);
    return;
  }
  // Only a game still being stored leads to questions; another readable state goes straight to
  // restoring. The questions are children of the wait box, so OnNetError can find them and end
  // them with a network result. That is why each answer is checked for one before it is read as
  // yes or no.
  if (waiting) {
    K7MessageBox ask(kBoxId, K7MB_YESNO, m_waitBox.get());
    ask.SetText(LoadText(IDS_PLAY_STORED).c_str());
    const int answer = ask.DoModal(-1);
    if (answer == kConnectionLost || answer == kSignedInElsewhere) {
      EndWait(answer);
      return;
    }
    // No to playing brings a second question. Yes there gives up the seat with LeaveTable and goes
    // on as if nothing were stored. No there keeps the game and returns the player to this screen.
    if (answer != IDYES) {
      K7MessageBox sure(kBoxId, K7MB_YESNO, m_waitBox.get());
      sure.SetText(LoadText(IDS_GIVE_UP_STORED).c_str());
      const int giveUp = sure.DoModal(-1);
      if (giveUp == kConnectionLost || giveUp == kSignedInElsewhere) {
        EndWait(giveUp);
        return;
      }
      if (giveUp != IDYES) {
        EndWait(kKeepStored);
        return;
      }
      if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
      EndWait(kNothingStored);
      return;
    }
  }
  // The result is set first and corrected if opening the game fails. This works because the
  // handler runs inside the wait's modal loop, so RunWaitBox has not returned yet. The correction
  // calls EndModal directly, as EndWait would skip a box that no longer counts as running.
  EndWait(kRestored);
  if (!OnlineSession::OpenStoredGame(*reply) && m_waitBox) m_waitBox->EndModal(kNothingStored, true);
}

void WndLogin::OnUpdateChunk(const NetMessage& message) {
  if (!m_download || !m_waitBox) return;  // a chunk with no download under way
  // The download checks and stores the chunk and may use the client to ask for more. This method
  // only turns the outcome into text and, where needed, an end to the wait.
  const ChunkOutcome outcome = m_download->OnChunk(MessageParts(message), OnlineSession::Client());
  switch (outcome) {
    case ChunkOutcome::Ignored:
    case ChunkOutcome::Rerequested:
      return;
    case ChunkOutcome::Progress:
      m_waitBox->SetText(bg::FormatWide(LoadText(IDS_UPDATE_PROGRESS).c_str(), m_download->GetPercent()).c_str());
      Repaint();
      return;
    case ChunkOutcome::Complete:
      m_waitBox->SetText(LoadText(IDS_UPDATE_DONE).c_str());
      Repaint();
      Sleep(kDownloadDonePauseMs);
      // OfferUpdate treats this result as complete, through its default case, and lets the login
      // go on.
      EndWait(kUpdate);
      return;
    case ChunkOutcome::Refused:
    case ChunkOutcome::Failed:
      // The wait is not ended here. The text stays up until the player presses CANCEL or a network
      // error ends the box, and after CANCEL the login continues with the version check.
      m_waitBox->StopProgress();
      m_waitBox->SetText(LoadText(IDS_UPDATE_FAILED).c_str());
      Repaint();
      return;
    case ChunkOutcome::WriteFailed:
      m_waitBox->StopProgress();
      m_waitBox->SetText(u"Not enough space in Temp folder.");
      Repaint();
      Sleep(kWriteFailedPauseMs);
      // The reason has already been shown in the wait box, so OfferUpdate drops the connection
      // without opening another one.
      EndWait(kWriteFailed);
      return;
  }
}

int WndLogin::OnNetError(Lum::LumNetClient* client, NetError* error) {
  if (error == nullptr) return 0;
  int result = 0;
  switch (ClassifyNetError(error->GetErrorCode())) {
    case NetErrorMeaning::LoginFailed:
      result = kLoginFailed;
      break;
    case NetErrorMeaning::ConnectionLost:
      result = kConnectionLost;
      break;
    case NetErrorMeaning::SignedInElsewhere:
      result = kSignedInElsewhere;
      break;
    // A refused message leaves the result at 0, so a running wait goes on. The other result codes
    // must therefore be nonzero.
    case NetErrorMeaning::MessageRefused:
      break;
  }
  if (result != 0 && m_waitBox && m_waitBox->IsRunning()) {
    LumCompositor* child = m_waitBox->GetModalChild();
    // With a question open, only the question is ended. OnStoredGameReply gets the result from it
    // and passes it on to the wait box, so the inner loop finishes before the outer one. A failed
    // login ends the wait box directly.
    if (child != nullptr && result != kLoginFailed) {
      child->EndModal(result, true);  // a stored-game question over the wait box
    } else {
      m_waitBox->StopProgress();
      m_waitBox->SetVisible(false);
      m_waitBox->EndModal(result, true);
    }
  }
  // The base class gets the error in every case, even when no wait was running.
  return WndCompositor::OnNetError(client, error);
}

// Takes the information without acting on it or passing it to the base class.
int WndLogin::OnNetInformation(Lum::LumNetClient*, NetInformation*) {
  return 0;
}
