// WndHelp: the help screen's chapters, arrows and the loading of the help document.
#include "app/wnd_help.h"

#include "app/help_box.h"
#include "app/k7_app.h"
#include "app/shell_ui.h"
#include "controls/app_button_scroll.h"
#include "controls/app_radio_button.h"
#include "controls/app_shape_image.h"
#include "framework/lum_messages.h"
#include "platform/resources.h"

namespace {

using Self = WndHelp;
// The member function is a template argument, so every handler used here becomes a plain function
// whose address fits the int (*)(void*, LumApp*, LumComponent*, int) pointer that the controls
// take, with the screen travelling as the void*.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// Entry i gives chapter i its place, its size and its first pressed picture. The index is also the
// page number in the viewer, so the order must follow the document's chapters.
const char* const kChapterEntries[WndHelp::kChapters] = {"wndHelpButton1", "wndHelpButton2", "wndHelpButton3",
                                                         "wndHelpButton4", "wndHelpButton5", "wndHelpButton6"};
const WCHAR* const kChapterCaptions[WndHelp::kChapters] = {u"1", u"2", u"3", u"4", u"5", u"6"};
const std::u16string kPlaceholder = u"/*b##*/";

// The four pictures of an arrow: normal, pressed ("Active") and disabled.
AppButton* AddArrow(WndHelp* screen, int id, int x, int y, const char* normal, const char* pressed,
                    const char* disabled, int (*handler)(void*, LumApp*, LumComponent*, int)) {
  // The normal picture alone decides the arrow's size and transparent colour. Both are applied to
  // the pressed and disabled pictures too.
  LumSkin* skin = ShellUi::MainSkin();
  const SIZE size = ShellUi::ImageSize(skin, normal);
  auto* arrow = new AppButtonScroll(id, x, y, size.cx, size.cy, screen);
  arrow->SetNormalImage(ShellUi::Image(skin, normal));
  arrow->SetPressedImage(ShellUi::Image(skin, pressed));
  arrow->SetDisabledImage(ShellUi::Image(skin, disabled));
  arrow->SetTransparentColor(ShellUi::Colour(skin, normal));
  // Arrows start disabled because no document is loaded yet. The constructor sets the down arrow
  // again after LoadXml; the up arrow stays disabled, as the first page opens at its top.
  arrow->SetDisabled(true);
  arrow->SetHandler(screen, handler);
  // The layer owns the arrow from here on. The returned pointer is for changing its state and must
  // not be deleted.
  screen->AddComponent(5, arrow);
  return arrow;
}

}  // namespace

std::u16string WndHelp::PrepareDocument(const uint8_t* data, size_t size, const std::u16string& version) {
  std::u16string text = HelpBox::TextFromBytes(data, size);
  const size_t at = text.find(kPlaceholder);
  // Without the test for npos, replace would throw std::out_of_range on a document that has no
  // placeholder. The version may be shorter or longer than the seven characters it replaces, and
  // since the search runs once, later placeholders stay as text.
  if (at != std::u16string::npos) text.replace(at, kPlaceholder.size(), version);
  return text;
}

std::u16string WndHelp::LoadDocument() {
  HINSTANCE instance = Lum::GetAppInstance();
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(kDocumentId), reinterpret_cast<LPCWSTR>(u"XML"));
  // A resource that is not found leaves data null and size 0, which PrepareDocument turns into an
  // empty text, so the screen still opens. The locked bytes belong to the module and are not
  // freed.
  const void* data = found != nullptr ? LockResource(LoadResource(instance, found)) : nullptr;
  const size_t size = data != nullptr ? SizeofResource(instance, found) : 0;
  // Room for nine characters and the terminator; LoadStringW cuts a longer string. The zeroed
  // buffer makes a missing string an empty version, and the placeholder is then simply removed.
  WCHAR version[10] = {};
  LoadStringW(instance, IDS_CLIENT_VERSION, version, 10);
  return PrepareDocument(static_cast<const uint8_t*>(data), size, version);
}

WndHelp::WndHelp(LumElement* owner) : WndCompositor(4, 0, 0, 240, 320, owner) {
  LumSkin* skin = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, 1, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, 4, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, IDC_TITLE, 0, 0, 240, 28, "Title", 5, u"HELP");
  AddComponent(3, new AppShapeImage(IDC_FRAME, 13, 39, 215, 240, ShellUi::Image(skin, "wndMainMenuButton"), this));

  // One transparent colour, taken from the first chapter's picture, serves all six buttons.
  const COLORREF key = ShellUi::Colour(skin, kChapterEntries[0]);
  for (int i = 0; i < kChapters; ++i) {
    const POINT at = ShellUi::Position(skin, kChapterEntries[i]);
    const SIZE size = ShellUi::ImageSize(skin, kChapterEntries[i]);
    // The ids run on from IDC_CHAPTER1, so OnChapterClicked can get the index back by subtraction.
    // A new control id must stay out of 21 to 26.
    auto* button = new AppRadioButton(IDC_CHAPTER1 + i, at.x, at.y, size.cx, size.cy, this);
    button->SetNormalImage(ShellUi::Image(skin, "wndHelpButtonPushed"));
    button->SetPressedImage(ShellUi::Image(skin, kChapterEntries[i]));
    button->SetDisabledImage(ShellUi::Image(skin, "wndHelpButtonPushed"));
    button->SetTransparentColor(key);
    button->SetNormalFont(ShellUi::Font("SmallAvatar"));
    button->SetPressedFont(ShellUi::Font("Button"));
    button->SetDisabledFont(ShellUi::Font("SmallAvatar"));
    button->SetTextFormat(5);
    button->SetText(kChapterCaptions[i]);
    // Checks the first chapter to match page 0, where the viewer starts.
    button->SetChecked(i == 0);
    button->SetHandler(this, kHandler<&Self::OnChapterClicked>);
    AddComponent(i == kChapters - 1 ? 6 : 4, button);
    m_chapters[i] = button;
  }
  m_up = AddArrow(this, IDC_SCROLL_UP, 213, 45, "wndChatLogUp", "wndChatLogUpActive", "wndChatLogUpDisabled",
                  kHandler<&Self::OnScrollUp>);
  m_down = AddArrow(this, IDC_SCROLL_DOWN, 213, 259, "wndChatLogDown", "wndChatLogDownActive",
                    "wndChatLogDownDisabled", kHandler<&Self::OnScrollDown>);
  AppButton* back = ShellUi::AddMenuButton(this, 3, IDC_BACK, 13, 293, 80, 20, u"BACK");
  back->SetHandler(this, kHandler<&Self::OnBack>);

  const std::u16string document = LoadDocument();
  m_viewer = new HelpBox::HelpBox(IDC_VIEWER, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
  m_viewer->SetSkin(skin, nullptr);
  // The keys are the font names the viewer looks up, with _B and _I for bold and italic. Italic
  // text shares the bold font, and both title keys share one font.
  const std::pair<const WCHAR*, const char*> fonts[] = {{u"Arial_24", "HelpText"},
                                                        {u"Arial_24_B", "HelpTextBold"},
                                                        {u"Arial_24_I", "HelpTextBold"},
                                                        {u"Arial_32", "HelpTitle"},
                                                        {u"Arial_32_B", "HelpTitle"}};
  for (const auto& [key, font] : fonts) m_viewer->AddFont(ShellUi::Font(font), key);
  // The length is in UTF-16 units, not bytes. Skin and fonts are handed over first, so they are in
  // place when the document is read.
  m_viewer->LoadXml(document.data(), static_cast<int>(document.size()));
  AddComponent(5, m_viewer);
  // Has to follow LoadXml, because whether there is anything below depends on the loaded first
  // page.
  m_down->SetDisabled(!m_viewer->CanScrollDown());
}

WndHelp::~WndHelp() = default;

// Sets both arrows after a scroll, since one step can change both. On a page one line too long, a
// step down enables the up arrow and disables the down arrow.
void WndHelp::UpdateArrows() {
  m_up->SetDisabled(!m_viewer->CanScrollUp());
  m_down->SetDisabled(!m_viewer->CanScrollDown());
}

int WndHelp::OnChapterClicked(LumApp*, LumComponent* button, int) {
  ShellUi::PlayClick();
  // Id 23, for example, gives page 2, the third chapter.
  const int chosen = button->GetId() - IDC_CHAPTER1;
  m_viewer->ShowPage(chosen, nullptr, false);
  // ShowPage starts the page at its first line, also when the chapter is already showing, so there
  // is nothing above. Just the down arrow depends on the page's length.
  m_up->SetDisabled(true);
  m_down->SetDisabled(!m_viewer->CanScrollDown());
  // Visiting all the buttons leaves exactly one checked, whichever was checked before. The drawing
  // comes last, so page, arrows and buttons change together.
  for (int i = 0; i < kChapters; ++i) {
    m_chapters[i]->SetChecked(i == chosen);
    m_chapters[i]->SetPressedImage(ShellUi::Image(ShellUi::MainSkin(), i == chosen ? "wndHelpButton1" : "wndHelpButtonPushed"));
  }
  ShellUi::DrawScreen(this);
  return 1;
}

int WndHelp::OnScrollUp(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_viewer->ScrollUp(nullptr, false);
  // Asks after the scroll, as the answers depend on the new position, and before the drawing, so
  // that text and arrows agree on the screen.
  UpdateArrows();
  ShellUi::DrawScreen(this);
  return 1;
}

int WndHelp::OnScrollDown(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_viewer->ScrollDown(nullptr, false);
  UpdateArrows();
  ShellUi::DrawScreen(this);
  return 1;
}

int WndHelp::OnBack(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  // Ends the modal loop, and RunModal returns this 1 to its caller.
  EndModal(1, true);
  return 1;
}

int WndHelp::OnSoftKeyLeft(LumApp*, int pressed) {
  // Passes the press or release on to the BACK button, so the key leaves through OnBack like a tap
  // does.
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

int WndHelp::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // Drops input that was queued before the screen opened; a waiting left soft key would otherwise
  // press BACK and close it at once. This comes before the handled test, so it happens even when
  // the message is already marked as handled.
  if (msg == WM_LUM_OPEN) Lum::FlushInput();
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}
