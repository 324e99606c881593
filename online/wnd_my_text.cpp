// WndMyText: the phrase list, the pressed phrase button and BACK.
#include "online/wnd_my_text.h"

#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "framework/app_button.h"
#include "online/chat_controls.h"

namespace {

using Self = WndMyText;
// The member function is a template argument, so a use such as kHandler<&Self::OnCloseClicked>
// names its own instance of ShellUi::Handler; the object travels separately, as the first argument
// of SetHandler.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

}  // namespace

WndMyText::WndMyText(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  m_list = ChatControls::AddList(this, 3, IDC_LIST, 9, 102, 175, 165, AppListBox::kSelectSingle, 11);
  m_list->SetItemLayout(2, 3, 3, 20);
  ChatControls::AddScrollButtons(m_list, 161, 4, 161, 148, "wndChatLogDown", "wndChatLogDownActive");
  // Without options the list stays empty and -1 is the only result left. The loop index becomes
  // the item's value, which OnItemSelected hands back to the caller.
  if (const K7Options* options = ShellUi::Options()) {
    for (int i = 0; i < K7Options::kPhraseCount; ++i) m_list->AddItem(options->GetChatPhrase(i), 0, i);
  }
  m_list->SetHandler(this, kHandler<&Self::OnItemSelected>);
  ChatControls::AddSkinButton(this, 2, IDC_MY_CHAT, "wndChatMyChat", "wndChatMyChatActive", "wndChatMyChat")
      ->SetHandler(this, kHandler<&Self::OnCloseClicked>);
  ChatControls::AddTextButton(this, 4, IDC_BACK, 13, 293, u"BACK", 4)->SetHandler(this, kHandler<&Self::OnCloseClicked>);
}

WndMyText::~WndMyText() = default;

int WndMyText::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // A message that is already handled stops here and does not reach the base class.
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndMyText::OnSoftKeyLeft(LumApp*, int pressed) {
  // Only passes the key state on to BACK; the dialog ends in OnCloseClicked.
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

int WndMyText::OnSoftKeyRight(LumApp*, int) { return 0; }

// Returns 1 without EndModal, so Escape leaves the dialog open.
int WndMyText::OnKeyEscape(LumApp*, int) { return 1; }

int WndMyText::OnItemSelected(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  const WCHAR* key = m_list->GetSelectedText();
  // The selected text is the key to the value: the sixth phrase gives 5. No selection gives -1,
  // the same result as closing.
  EndModal(key != nullptr ? m_list->GetItemValue(key) : -1, true);
  return 1;
}

int WndMyText::OnCloseClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(-1, true);
  return 1;
}
