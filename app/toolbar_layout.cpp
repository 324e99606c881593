// Shared construction of the game table's popup toolbars.
#include "app/toolbar_layout.h"

#include "app/game_table_services.h"
#include "app/wnd_game.h"
#include "controls/app_check_box.h"
#include "controls/app_shape_image.h"
#include "framework/app_button.h"
#include "framework/lum_component_group.h"
#include "framework/lum_painter.h"

namespace ToolbarLayout {

namespace {
// Builds the popup toolbars from a list of rows and carries their clicks and focus keys. Build
// sizes the group from skin measurements, adds the frame, then adds the buttons with the group as
// their click target. The group's handler is expected to pass a click to Report, which turns it
// into a notification with the child's id. MoveFocus serves the Up and Down keys.
constexpr int kFrameId = 45;
constexpr int kFrameLayer = 45;
constexpr int kButtonLayer = 58;
constexpr int kFrameWidth = 4;
}  // namespace

void AddFocusHooks(LumComponent* button) {
  WndGame* screen = GameTable::Screen();
  if (!screen)
    return;
  screen->AddFocusItem(button, 1);
  screen->PrepareFocusItem(button, "wndGBToolbarButton_HL");
  screen->FinishFocusItem(button, "14_HL");
}

void Build(LumComponentGroup* group, const char* entry, std::initializer_list<Row> rows, int checkRowId,
           int checkId, int (*handler)(void*, LumApp*, LumComponent*, int)) {
  using GameTable::Image;
  const SIZE button = GameTable::ImageSize("wndGBToolbarButton");
  const POINT first = GameTable::Position("wndGBToolbarButton");
  const SIZE check = GameTable::ImageSize("wndGBToolbarCheckBox");
  const POINT at = GameTable::Position(entry);
  const int count = static_cast<int>(rows.size());
  const int width = button.cx + 10;
  // The 9 is a margin of 5 above and 5 below, less the gap that the last row does not need. The
  // width's 10 is 5 on each side.
  const int height = count * (button.cy + 1) + 9;
  // Right and bottom are inclusive, hence the - 1: a width of 114 at x = 3 ends at 116.
  RECT rect{at.x, at.y, at.x + width - 1, at.y + height - 1};
  group->SetRect(&rect);

  auto* frame = new AppShapeImage(kFrameId, 0, 0, width, height, Image("wndGBToolbarButton"), group);
  frame->SetFrameWidth(kFrameWidth);
  group->AddComponent(kFrameLayer, frame);

  int r = 0;
  for (const Row& row : rows) {
    const int y = first.y + r * (button.cy + 1);
    // A checkId of 0 turns the check box off for every row, even if a row's id equals checkRowId.
    const bool withCheck = checkId != 0 && row.id == checkRowId;
    // The button is shortened by the box's width, for example 104 - 18 = 86, so the pair is as
    // wide as a plain row.
    auto* b = new AppButton(row.id, first.x, y, withCheck ? button.cx - check.cx : button.cx, button.cy, group);
    b->SetNormalImage(Image("wndGBToolbarButton"));
    b->SetPressedImage(Image("wndGBToolbarButtonPushed"));
    b->SetDisabledImage(Image("wndGBToolbarButton"));
    b->SetNormalFont(GameTable::Font("14"));
    b->SetPressedFont(GameTable::Font("14Pushed"));
    b->SetDisabledFont(GameTable::Font("14Disabled"));
    b->SetTextFormat(5);
    b->SetText(row.caption);
    // The handler receives the group as a void pointer to LumComponentGroup. It may cast it to a
    // derived popup only if that base sits at the start of the object.
    b->SetHandler(group, handler);
    group->AddComponent(kButtonLayer, b);
    AddFocusHooks(b);
    if (withCheck) {
      auto* box = new AppCheckBox(checkId, first.x + button.cx - check.cx, y, check.cx, button.cy, group);
      box->SetNormalImage(Image("wndGBToolbarCheckBox"));
      box->SetPressedImage(Image("wndGBToolbarCheckBoxActive"));
      box->SetTransparentColor(GameTable::Colour("wndGBToolbarCheckBox"));
      // Button and box share one handler; their ids tell them apart in Report.
      box->SetHandler(group, handler);
      group->AddComponent(kButtonLayer, box);
    }
    ++r;
  }
}

// A null button sends nothing. The handler's own result is dropped, so a click counts as consumed
// whatever the handler answers.
int Report(LumComponentGroup* group, LumComponent* button) {
  int result = 0;
  if (button)
    group->Notify(button->GetId(), &result);
  return 1;
}

int MoveFocus(LumComponentGroup* group, int pressed, int step) {
  if (!pressed || !group->HasFocusList())
    return 1;
  Lum::LumPainter* painter = GameTable::Painter();
  if (!painter)
    return 1;
  // The scope lasts until the return, so both focus steps run inside it; it needs the painter
  // checked above.
  LumClipScope bracket(painter, nullptr);
  group->MoveFocus(step);
  // Must follow MoveFocus, as it applies the focus to the child just selected.
  group->SetFocus(group->GetFocusedChild());
  return 1;
}

}  // namespace ToolbarLayout
