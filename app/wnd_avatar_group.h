// WndAvatarGroup: the settings screen's avatar chooser, a strip of five frames over the avatar store.
#pragma once

#include "framework/lum_component_group.h"

class AppImage;
class LumSkin;

// What the strip asks of the screen it sits on: the settings screen implements it, a test a
// fake. The strip finds it by casting its parent.
class IAvatarGroupOwner {
 public:
  virtual ~IAvatarGroupOwner() = default;
  // Disables (1) or enables (0) the owner's REMOVE button and redraws the owner.
  virtual void SetRemoveDisabled(int disabled) = 0;
};

namespace Lum {

// Private messages from the owner (LumElement::SendMessage).
constexpr UINT WM_AVATAR_REMOVE = 10;  // remove the selected user picture
constexpr UINT WM_AVATAR_ADDED = 11;   // pictures were added: select the newest

// Frame k (1 to 5) shows avatar (first + k - 1) mod count, the centre frame (3) the selection,
// in the medium size, the others in the small size. The strip never writes the options: its
// owner reads GetSelectedIndex when it closes. Children belong to the strip's layers, the
// pictures they show to the avatar store or the skin. User-interface thread only.
class WndAvatarGroup : public LumComponentGroup {
 public:
  enum ControlId : int {
    IDC_BACKGROUND = 2,
    IDC_FRAME1 = 3,  // 3 to 7: the frames' images, 5 the centre
    IDC_SCROLL_LEFT = 9,
    IDC_SCROLL_RIGHT = 10,
    IDC_ZONE1 = 11,  // 11 to 15: the frames' tap zones, 13 the centre
    IDC_SCROLL_LEFT_ZONE = 21,
    IDC_SCROLL_RIGHT_ZONE = 22,
  };
  static constexpr int kFrames = 5;
  static constexpr int kCentre = 2;  // index of the centre frame among the five

  // The rectangle is inclusive, in screen coordinates; the children sit at their skin positions
  // minus its top-left corner. Reads the count from the store and the selection from the options.
  WndAvatarGroup(int id, const RECT& rect, LumLayer* layer, LumElement* parent);
  ~WndAvatarGroup() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetBackground(LumSkin* skin, const char* entry, COLORREF transparent);
  void AddScrollButton(LumSkin* skin, const char* zoneEntry, const char* normalEntry, const char* pressedEntry,
                       COLORREF transparent, bool left);
  // Screen positions of frames 1 to 5; builds the frames.
  void SetFramePositions(POINT p1, POINT p2, POINT p3, POINT p4, POINT p5);
  void RebuildFrames();
  // Neither moves the frames nor rebuilds them.
  void SetSelectedIndex(int index) { m_selected = index; }
  int GetSelectedIndex() const { return m_selected; }
  int GetFirstIndex() const { return m_first; }
  int GetCount() const { return m_count; }

  int OnScrollLeft(LumApp* app, LumComponent* component, int code);
  int OnScrollRight(LumApp* app, LumComponent* component, int code);
  void OnAvatarAdded();
  void OnAvatarRemoved();

 private:
  // Moves the first frame by d (with the click for d != 0) and rebuilds.
  void Scroll(int d);
  void TellOwner();
  void RepaintOwner();
  void RepaintSelf();
  static int Wrap(int value, int count) { return count > 0 ? ((value % count) + count) % count : 0; }

  POINT m_framePos[kFrames] = {};
  POINT m_backgroundPos = {0, 0};
  POINT m_origin = {0, 0};
  int m_selected = 0;
  int m_first = 0;
  int m_count = 0;
  AppImage* m_background = nullptr;        // owned by a layer
  AppImage* m_frames[kFrames] = {};        // owned by a layer; null until the first rebuild
};

}  // namespace Lum

using Lum::WndAvatarGroup;
