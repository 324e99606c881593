// WndPredefSmiles: the smiley grid, the pressed smiley button and BACK.
#include "online/wnd_predef_smiles.h"

#include "app/k7_app.h"
#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "controls/app_shape_image_list_box.h"
#include "controls/lu_list.h"
#include "framework/app_button.h"
#include "online/chat_controls.h"

namespace {

using Self = WndPredefSmiles;
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

}  // namespace

WndPredefSmiles::WndPredefSmiles(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  K7App* app = ShellUi::App();
  LumSkin* smileys = app != nullptr ? app->GetSmileySkin() : nullptr;
  // With 12 x 12 cells and gaps of 3 and 2, five columns take 5 * 12 + 4 * 3 = 72 of the 78 pixels
  // and three rows take 3 * 12 + 2 * 2 = 40 of the 51. A sixth column (87) or a fourth row (54)
  // would not fit.
  m_list = new AppShapeImageListBox(IDC_LIST, 9, 194, 78, 51, AppListBox::kSelectSingle, 12, 12, this);
  m_list->SetVerticalSpacing(2);
  m_list->SetHorizontalSpacing(3);
  m_list->SetItemLayout(0, 0, 0, 0);
  // One key colour, read from a single skin entry, serves the whole list, so the smiley images
  // have to share that background.
  const COLORREF key = ShellUi::Colour(smileys, "15.Light bulb");
  if (const K7Options* options = ShellUi::Options()) {
    for (int i = 0; i < options->GetSmileyCount(); ++i) {
      const Lum::LuPair* smiley = options->GetSmiley(i);
      // A skipped entry still uses up its index: if entry 2 is null, the next smiley carries the
      // value 3, so results keep matching the options' list and not the grid position.
      if (smiley == nullptr) continue;
      m_list->AddImageItem(smiley->first.c_str(), smiley->first.c_str(), ShellUi::Image(smileys, smiley->second.c_str()),
                           i, key);
    }
  }
  m_list->SetHandler(this, kHandler<&Self::OnSmileSelected>);
  AddComponent(3, m_list);
  ChatControls::AddSkinButton(this, 7, IDC_SMILES, "wndChatSmiles", "wndChatSmilesActive", "wndChatSmiles")
      ->SetHandler(this, kHandler<&Self::OnCloseClicked>);
  ChatControls::AddTextButton(this, 4, IDC_BACK, 13, 293, u"BACK", 4)->SetHandler(this, kHandler<&Self::OnCloseClicked>);
}

WndPredefSmiles::~WndPredefSmiles() = default;

int WndPredefSmiles::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndPredefSmiles::OnSoftKeyLeft(LumApp*, int pressed) {
  // Forwards the key state to BACK, whose handler is the one that ends the dialog.
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

int WndPredefSmiles::OnSoftKeyRight(LumApp*, int) { return 0; }

int WndPredefSmiles::OnKeyEscape(LumApp*, int) { return 1; }

int WndPredefSmiles::OnSmileSelected(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  const WCHAR* key = m_list->GetSelectedText();
  // Finds the value through the item's text, the smiley's first string; with nothing selected the
  // result is -1, as after BACK.
  EndModal(key != nullptr ? m_list->GetItemValue(key) : -1, true);
  return 1;
}

int WndPredefSmiles::OnCloseClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(-1, true);
  return 1;
}
