// AvatarListLayout: building the picture list screens' controls.
#include "app/avatar_list_layout.h"

#include "app/shell_ui.h"
#include "controls/app_shape_image.h"
#include "controls/app_shape_image_list_box.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "framework/lum_compositor.h"
#include "platform/wide_format.h"

#include <string>

namespace AvatarListLayout {

namespace {

// Creates the controls of a picture list screen and later keeps its page buttons and label in step
// with the current page. Build puts each control on one of the screen's layers and returns plain
// pointers to those that callers need afterwards. The page buttons start disabled, so Build must
// be followed by ShowPagePosition, with the same Controls, before any of them can be used. SET
// also starts disabled, but ShowPagePosition does not touch it: enabling it is left to the caller.
AppButton* PageButton(LumCompositor* screen, int id, const char* entry) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  auto* button = new AppButton(id, at.x, at.y, size.cx, size.cy, screen);
  button->SetNormalImage(ShellUi::Image(skin, entry));
  button->SetPressedImage(ShellUi::Image(skin, (std::string(entry) + "Active").c_str()));
  button->SetDisabledImage(ShellUi::Image(skin, (std::string(entry) + "Disabled").c_str()));
  button->SetTransparentColor(ShellUi::Colour(skin, entry));
  button->SetDisabled(true);
  screen->AddComponent(8, button);
  return button;
}

AppButton* BottomButton(LumCompositor* screen, int id, int x, const WCHAR* caption) {
  AppButton* button = ShellUi::AddMenuButton(screen, 3, id, x, 293, 80, 20, caption);
  // Only the x position varies: both bottom buttons are 80 x 20 at y 293.
  button->SetDisabledImage(ShellUi::Image(ShellUi::MainSkin(), "wndMainMenuButton"));
  button->SetDisabledFont(ShellUi::Font("MM_Dis"));
  return button;
}

}  // namespace

Controls Build(LumCompositor* screen, const Ids& ids, const WCHAR* title, const WCHAR* warning,
               COLORREF listTextColour, int warningLines) {
  LumSkin* skin = ShellUi::MainSkin();
  Controls c;
  ShellUi::AddImage(screen, 1, 2, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(screen, 2, ids.title, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(screen, 5, 3, 0, 0, 240, 28, "Title", 5, title);
  // Each line takes 12 pixels. Two lines fill 24 from y 33 and end at 57; three need 36 and would
  // end at 69 from there, so they start at 25 and end at 61, by the list's top at 60.
  if (warningLines <= 2) {
    ShellUi::AddText(screen, 3, ids.warning, 5, 33, 230, 24, "Warning", 5, warning);
  } else {
    ShellUi::AddText(screen, 3, ids.warning, 5, 25, 230, 36, "Warning", 5, warning);
  }

  c.list = new AppShapeImageListBox(kList, 20, 60, 200, 200, 2, kThumbWidth, kThumbHeight, screen);
  c.list->SetFont(u"Arial", 11, 5, 400, false, false);
  c.list->SetTextColor(listTextColour);
  c.list->SetItemLayout(7, 0, 12, 0);
  c.list->SetVerticalSpacing(20);
  c.list->SetHorizontalSpacing(8);
  screen->AddComponent(5, c.list);

  auto* frame = new AppShapeImage(ids.frame, 48, 260, 143, 16, ShellUi::Image(skin, "wndMainMenuButton"), screen);
  frame->SetFrameWidth(3);
  screen->AddComponent(7, frame);
  // The label spans x 88 to 152 inside the frame's 48 to 191, which leaves about 40 pixels on
  // either side.
  c.pageLabel = ShellUi::AddText(screen, 9, ids.pageLabel, 88, 260, 64, 16, "SmallAvatar", 5, u"");

  c.first = PageButton(screen, ids.first, "wndAvatarBrowseScrollLeft");
  c.previous = PageButton(screen, ids.previous, "wndAvatarBrowsePreviousPage");
  c.next = PageButton(screen, ids.next, "wndAvatarBrowseNextPage");
  c.last = PageButton(screen, ids.last, "wndAvatarBrowseScrollRight");

  // BACK spans x 147 to 227 and SET 13 to 93, so both keep 13 pixels from the edges of a 240-pixel
  // screen.
  c.back = BottomButton(screen, kBack, 147, u"BACK");
  c.back->SetTextFormat(2);
  c.set = BottomButton(screen, kSet, 13, u"SET");
  c.set->SetDisabled(true);
  return c;
}

void ShowPagePosition(const Controls& c, int page, int pageCount) {
  // Pages count from 1. Page 2 of 3 enables all four buttons, page 1 of 1 none; a page count of 0
  // also disables next and last. The page is not clamped here, so the label shows whatever is
  // passed.
  c.first->SetDisabled(page <= 1);
  c.previous->SetDisabled(page <= 1);
  c.next->SetDisabled(page >= pageCount);
  c.last->SetDisabled(page >= pageCount);
  c.pageLabel->SetText(bg::FormatWide(u"%d%s%d", page, u"/", pageCount).c_str());
}

}  // namespace AvatarListLayout
