// AvatarListLayout: the controls that the BROWSE and DOWNLOAD screens share: a titled screen
// with a list of 15 picture thumbnails a page, four page buttons, a page label, SET and BACK.
#pragma once

#include "platform/win_types.h"

class AppButton;
class AppShapeImageListBox;
class AppText;
class LumCompositor;

namespace AvatarListLayout {

// Control ids that differ between the two screens.
struct Ids {
  int title;      // the "wndBackgroundTitle" image
  int warning;    // the line under the title
  int frame;      // the frame of the page label
  int pageLabel;
  int first, previous, next, last;
};

// The list (id 4), BACK (5) and SET (6) have the same ids on both screens.
constexpr int kList = 4;
constexpr int kBack = 5;
constexpr int kSet = 6;
constexpr int kThumbWidth = 37, kThumbHeight = 28;

struct Controls {
  AppShapeImageListBox* list = nullptr;  // all owned by the screen's layers
  AppText* pageLabel = nullptr;
  AppButton* first = nullptr;
  AppButton* previous = nullptr;
  AppButton* next = nullptr;
  AppButton* last = nullptr;
  AppButton* back = nullptr;
  AppButton* set = nullptr;
};

// Adds the controls to the screen (page buttons and SET disabled); the caller sets the handlers.
// The warning takes `warningLines` lines of its font from y 33 (a third line starts higher, so
// that it ends where the list begins).
Controls Build(LumCompositor* screen, const Ids& ids, const WCHAR* title, const WCHAR* warning,
               COLORREF listTextColour, int warningLines = 2);
// First and previous enabled exactly above page 1, next and last exactly below the page count;
// the label reads "page/count".
void ShowPagePosition(const Controls& controls, int page, int pageCount);

}  // namespace AvatarListLayout
