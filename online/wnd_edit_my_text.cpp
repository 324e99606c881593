// WndEditMyText: the phrase list, the edit box with the keyboard, SET and BACK.
#include "online/wnd_edit_my_text.h"

#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "controls/app_keyboard.h"
#include "controls/app_shape_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "framework/app_button.h"
#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "online/chat_controls.h"

#include <string>

namespace {

using Self = WndEditMyText;
// Turns a member function into the plain handler that SetHandler takes. The method is a template
// argument, so it is fixed at compile time and a control needs nothing but the pointer and this
// screen.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// Phrases are shown in RGB(0, 0, 20).
constexpr COLORREF kPhraseColour = 0x140000;
// An item's plain text is read up to this many characters.
constexpr int kItemTextMax = 79;

}  // namespace

WndEditMyText::WndEditMyText(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  LumSkin* skin = ShellUi::MainSkin();
  m_list = ChatControls::AddList(this, 3, IDC_LIST, 9, 102, 222, 78, AppListBox::kSelectSingle, 13);
  m_list->SetItemLayout(1, 3, 3, 20);
  // The down button sits at the list's own bottom (61 = 78 - its 13 - 4), inside the list.
  ChatControls::AddScrollButtons(m_list, 209, 3, 209, 61, "wndChatLogDown", "wndChatLogDownActive");
  if (const K7Options* options = ShellUi::Options()) {
    // The phrase index goes in as the item's value. OnListSelect reads it back into m_selected,
    // and OnSet uses that one number both for the options and for the list, so the phrases must be
    // added in index order.
    for (int i = 0; i < K7Options::kPhraseCount; ++i) m_list->AddItem(options->GetChatPhrase(i), kPhraseColour, i);
  }
  m_list->SetHandler(this, kHandler<&Self::OnListSelect>);
  m_edit = ChatControls::AddTextEdit(this, 5, IDC_EDIT, 9, 180);
  m_edit->SetHandler(this, kHandler<&Self::OnEditEvent>);
  ChatControls::AddKeyboard(this, 6, IDC_KEYBOARD, true);
  const SIZE closeSize = ShellUi::ImageSize(skin, "wndKeyboardClose");
  auto* close = new AppButton(IDC_KEYBOARD_CLOSE, 209, 201, closeSize.cx, closeSize.cy, this);
  close->SetNormalImage(ShellUi::Image(skin, "wndKeyboardClose"));
  close->SetPressedImage(ShellUi::Image(skin, "wndKeyboardCloseActive"));
  close->SetDisabledImage(ShellUi::Image(skin, "wndKeyboardCloseDisabled"));
  close->SetTransparentColor(ShellUi::Colour(skin, "wndKeyboardClose"));
  close->SetHandler(this, kHandler<&Self::OnKeyboardClose>);
  close->SetDisabled(true);
  AddComponent(7, close);
  m_set = ChatControls::AddTextButton(this, 2, IDC_SET, 13, 293, u"SET", 4);
  m_set->SetHandler(this, kHandler<&Self::OnSet>);
  // Nothing is selected yet, so there is no phrase to replace. OnListSelect enables the button.
  m_set->SetDisabled(true);
  ChatControls::AddTextButton(this, 2, IDC_BACK, 147, 293, u"BACK", 6)->SetHandler(this, kHandler<&Self::OnBack>);
  ChatControls::AddSkinButton(this, 7, IDC_EDIT_MY_CHAT, "wndChatEditMyChat", "wndChatEditMyChatActive",
                              "wndChatEditMyChat")
      ->SetHandler(this, kHandler<&Self::OnBack>);
}

WndEditMyText::~WndEditMyText() = default;

void WndEditMyText::Repaint() {
  // Painted over the chat screen, which draws this screen as its modal child.
  if (auto* owner = dynamic_cast<LumCompositor*>(GetParent())) {
    ShellUi::DrawScreen(owner);
  } else {
    ShellUi::DrawScreen(this);
  }
}

// Takes characters before the base class sees them, but only while a phrase is selected. Hardware
// keys and on-screen keys both reach the edit box as WM_LUM_KEYBOARDCHAR. The key counts as
// handled even when the box lacks the focus and the character goes nowhere.
int WndEditMyText::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (*handled) return 0;
  if ((msg == WM_CHAR || msg == WM_LUM_KEYBOARDCHAR) && !m_edit->IsDisabled() && m_selected != -1) {
    ShellUi::PlayCue(K7SoundCue::KeyType);
    if (m_edit->HasFocus()) app->SendElementMessage(m_edit, WM_LUM_KEYBOARDCHAR, wparam, lparam, nullptr);
    *handled = 1;
    Repaint();
    return 0;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndEditMyText::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(m_set, pressed);
  return 1;
}

int WndEditMyText::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

int WndEditMyText::OnKeyEscape(LumApp*, int) { return 1; }

int WndEditMyText::OnListSelect(LumApp*, LumComponent*, int code) {
  const WCHAR* key = m_list->GetSelectedText();
  // Without a selected item there is no key to look up, so the null test must come before
  // GetItemValue.
  if (code != LUMN_CHANGED || key == nullptr) return 1;
  m_selected = m_list->GetItemValue(key);
  WCHAR text[kItemTextMax + 1] = {};
  // The size passed counts the terminator: 79 characters and a null fill the 80 elements.
  m_list->GetItemTextByKey(key, text, kItemTextMax + 1);
  m_edit->SetText(text);
  m_set->SetDisabled(false);
  ShellUi::PlayClick();
  return 1;
}

int WndEditMyText::OnEditEvent(LumApp*, LumComponent*, int code) {
  if (code == LUMN_CLICKED) {
    if (Lum::g_App != nullptr) Lum::g_App->SendElementMessage(m_edit, WM_LUM_SETFOCUS, 0, 0, nullptr);
  } else if (code == LUMN_CHANGED) {
    std::u16string text;
    m_edit->GetText(&text);
    // An empty box disables SET, and OnSet checks that state again, so a phrase is not replaced by
    // an empty text from here.
    m_set->SetDisabled(text.empty());
  }
  return 1;
}

int WndEditMyText::OnSet(LumApp*, LumComponent*, int) {
  // The range test also covers the start value -1, which would otherwise index the phrases before
  // their beginning.
  if (m_set->IsDisabled() || m_selected < 0 || m_selected >= K7Options::kPhraseCount) return 1;
  ShellUi::PlayClick();
  std::u16string text;
  m_edit->GetText(&text);
  if (K7Options* options = ShellUi::Options()) {
    options->SetChatPhrase(m_selected, text.c_str());
    // The list shows the phrase as the options keep it.
    m_list->SetItemText(m_selected, options->GetChatPhrase(m_selected));
  }
  Repaint();
  // The text is cleared but m_selected stays, so further typing edits the same phrase. SET is
  // disabled explicitly and comes back with the next change that leaves text in the box.
  m_edit->SetText(u"");
  m_set->SetDisabled(true);
  return 1;
}

int WndEditMyText::OnBack(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(-1, true);
  return 1;
}

int WndEditMyText::OnKeyboardClose(LumApp*, LumComponent*, int) { return 1; }
