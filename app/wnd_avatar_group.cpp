// WndAvatarGroup: scrolling, frame taps, the owner's REMOVE state and the store's changes.
#include "app/wnd_avatar_group.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/shell_ui.h"
#include "controls/app_hot_zone.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/lum_compositor.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

namespace Lum {

namespace {

// Shows a strip of neighbouring store avatars whose centre frame is the selection. m_first is the
// avatar in the leftmost frame and m_selected the one in the centre; the two move together, and
// Wrap carries indexes round the ends of the store. A scroll, a tap or a store change updates
// them, after which RebuildFrames fetches the pictures and the owner's REMOVE state is adjusted.
// SetFramePositions has to come before the first such change, because RebuildFrames creates the
// frames on its first run and later only swaps their pictures.
K7AvatarCollector* Store() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetAvatars() : nullptr;
}

int StoreCount() {
  K7AvatarCollector* store = Store();
  return store != nullptr ? store->GetCount() : 0;
}

// The first frame's avatar for a selection in the centre.
int FirstFor(int selected, int count) {
  // Near the start of the store the strip begins at its end: with a centre of 2 and 14 avatars,
  // selection 1 gives -1 and so 13.
  int first = selected - WndAvatarGroup::kCentre;
  return first < 0 ? first + count : first;
}

constexpr SIZE kSmallFrame = {25, 18};
constexpr SIZE kCentreFrame = {35, 26};

}  // namespace

WndAvatarGroup::WndAvatarGroup(int id, const RECT& rect, LumLayer* layer, LumElement* parent)
    : LumComponentGroup(id, &rect, layer, parent) {
  // Skin and frame positions share the coordinates of rect, while children are placed relative to
  // the group, so this origin is subtracted from each of them.
  m_origin = POINT{rect.left, rect.top};
  // Read before m_first, which is computed from it.
  m_count = StoreCount();
  K7Options* options = ShellUi::Options();
  m_selected = options != nullptr ? options->GetAvatarIndex() : 0;
  m_first = FirstFor(m_selected, m_count);
}

WndAvatarGroup::~WndAvatarGroup() = default;

int WndAvatarGroup::Draw(Lum::LumPainter* painter) { return LumComponentGroup::Draw(painter); }

void WndAvatarGroup::SetBackground(LumSkin* skin, const char* entry, COLORREF transparent) {
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  m_backgroundPos = POINT{at.x - m_origin.x, at.y - m_origin.y};
  m_background = new AppImage(IDC_BACKGROUND, m_backgroundPos.x, m_backgroundPos.y, size.cx, size.cy,
                              ShellUi::Image(skin, entry), this);
  m_background->SetTransparentColor(transparent);
  AddComponent(1, m_background);
}

void WndAvatarGroup::AddScrollButton(LumSkin* skin, const char* zoneEntry, const char* normalEntry,
                                     const char* pressedEntry, COLORREF transparent, bool left) {
  using Self = WndAvatarGroup;
  // The button and its hot zone share one handler, so a tap on either scrolls by one.
  const auto handler = left ? &ShellUi::Handler<Self, &Self::OnScrollLeft> : &ShellUi::Handler<Self, &Self::OnScrollRight>;
  const POINT at = ShellUi::Position(skin, normalEntry);
  const SIZE size = ShellUi::ImageSize(skin, normalEntry);
  auto* button = new AppButton(left ? IDC_SCROLL_LEFT : IDC_SCROLL_RIGHT, at.x - m_origin.x, at.y - m_origin.y,
                               size.cx, size.cy, this);
  button->SetNormalImage(ShellUi::Image(skin, normalEntry));
  button->SetPressedImage(ShellUi::Image(skin, pressedEntry));
  button->SetTransparentColor(transparent);
  button->SetHandler(this, handler);
  AddComponent(4, button);
  const POINT zoneAt = ShellUi::Position(skin, zoneEntry);
  const SIZE zoneSize = ShellUi::ImageSize(skin, zoneEntry);
  auto* zone = new AppHotZone(left ? IDC_SCROLL_LEFT_ZONE : IDC_SCROLL_RIGHT_ZONE, zoneAt.x - m_origin.x,
                              zoneAt.y - m_origin.y, zoneSize.cx, zoneSize.cy, this);
  zone->SetHandler(this, handler);
  AddComponent(3, zone);
}

void WndAvatarGroup::SetFramePositions(POINT p1, POINT p2, POINT p3, POINT p4, POINT p5) {
  const POINT points[kFrames] = {p1, p2, p3, p4, p5};
  for (int k = 0; k < kFrames; ++k) m_framePos[k] = points[k];
  RebuildFrames();
}

void WndAvatarGroup::RebuildFrames() {
  K7AvatarCollector* store = Store();
  for (int k = 0; k < kFrames; ++k) {
    // Taken modulo the count: with 14 avatars and m_first 13, the frames show 13, 0, 1, 2 and 3.
    const int index = Wrap(m_first + k, m_count);
    LuSurface* picture = nullptr;
    // Only the centre frame uses the medium size. Without a store the frames are created with no
    // picture.
    if (store != nullptr) picture = k == kCentre ? store->GetMediumAvatar(index) : store->GetSmallAvatar(index);
    // An existing frame just gets the new picture; creating it again would add a second image and
    // tap zone.
    if (m_frames[k] != nullptr) {
      m_frames[k]->SetImage(picture);
      continue;
    }
    const SIZE size = k == kCentre ? kCentreFrame : kSmallFrame;
    const int x = m_framePos[k].x - m_origin.x;
    const int y = m_framePos[k].y - m_origin.y;
    m_frames[k] = new AppImage(IDC_FRAME1 + k, x, y, size.cx, size.cy, picture, this);
    AddComponent(3, m_frames[k]);
    // The zone has no handler of its own; its click is dealt with under WM_LUM_NOTIFY in
    // OnMessage.
    AddComponent(4, new AppHotZone(IDC_ZONE1 + k, x, y, size.cx, size.cy, this));
  }
}

// A step of 0, from a tap on the centre frame, makes no sound and leaves the selection where it
// is.
void WndAvatarGroup::Scroll(int d) {
  if (d != 0) ShellUi::PlayClick();
  m_first = Wrap(m_first + d, m_count);
  m_selected = Wrap(m_first + kCentre, m_count);
  RebuildFrames();
}

void WndAvatarGroup::TellOwner() {
  // User pictures start at index 12, and REMOVE is enabled only for those. A parent without the
  // owner interface is not told.
  if (auto* owner = dynamic_cast<IAvatarGroupOwner*>(GetParent())) owner->SetRemoveDisabled(m_selected < 12);
}

void WndAvatarGroup::RepaintOwner() {
  ShellUi::DrawScreen(dynamic_cast<LumCompositor*>(GetParent()));
}

// Paints the strip at once, without the rest of the screen; skipped while it is hidden or there is
// no painter.
void WndAvatarGroup::RepaintSelf() {
  Lum::LumPainter* painter = ShellUi::Painter();
  if (painter == nullptr || !IsVisible()) return;
  Lum::LumClipScope scope(painter, nullptr);
  Draw(painter);
}

// The owner is told before the repaint, so the new REMOVE state appears in the same paint as the
// moved strip.
int WndAvatarGroup::OnScrollLeft(LumApp*, LumComponent*, int) {
  Scroll(-1);
  TellOwner();
  RepaintOwner();
  return 1;
}

int WndAvatarGroup::OnScrollRight(LumApp*, LumComponent*, int) {
  Scroll(+1);
  TellOwner();
  RepaintOwner();
  return 1;
}

void WndAvatarGroup::OnAvatarAdded() {
  m_count = StoreCount();
  // The new avatar is the last in the store: with 14 avatars it is 13, and the strip starts at 11.
  m_selected = m_count - 1;
  m_first = FirstFor(m_selected, m_count);
  RebuildFrames();
  if (auto* owner = dynamic_cast<IAvatarGroupOwner*>(GetParent())) owner->SetRemoveDisabled(0);
  RepaintSelf();
}

void WndAvatarGroup::OnAvatarRemoved() {
  K7AvatarCollector* store = Store();
  // m_count still holds the count from before the removal, which is the range the selection
  // belongs to. On success the avatar before the removed one takes the centre: removing 12 of 13
  // leaves selection 11 and first 9.
  if (store != nullptr && store->RemoveAvatar(Wrap(m_selected, m_count))) {
    --m_selected;
    --m_first;
  }
  m_count = StoreCount();
  // m_first may have dropped to -1, and the count may have shrunk.
  m_first = Wrap(m_first, m_count);
  // Has to precede the repaint, since the frames show pictures taken from the store.
  RebuildFrames();
  // Only switches REMOVE off; while a user picture is still selected the state stays as it was.
  if (m_selected < 12) {
    if (auto* owner = dynamic_cast<IAvatarGroupOwner*>(GetParent())) owner->SetRemoveDisabled(1);
  }
  RepaintSelf();
}

int WndAvatarGroup::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM, int* handled) {
  switch (msg) {
    case WM_AVATAR_REMOVE:
      OnAvatarRemoved();
      *handled = 1;
      return 0;
    case WM_AVATAR_ADDED:
      OnAvatarAdded();
      *handled = 1;
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_LEFT || wparam == VK_RIGHT) {
        // The scroll button reports the click; its handler scrolls.
        LumComponent* button = FindChild(wparam == VK_LEFT ? IDC_SCROLL_LEFT : IDC_SCROLL_RIGHT);
        int result = 0;
        if (button != nullptr) {
          button->Notify(LUMN_CLICKED, &result);
        } else {
          // A strip without scroll buttons still answers the arrow keys.
          result = wparam == VK_LEFT ? OnScrollLeft(app, nullptr, LUMN_CLICKED) : OnScrollRight(app, nullptr, LUMN_CLICKED);
        }
        *handled = result;
        return 0;
      }
      return 0;
    case WM_KEYUP:
      // The release is consumed to match the press; scrolling happens on the press alone.
      if (wparam == VK_LEFT || wparam == VK_RIGHT) *handled = 1;
      return 0;
    case WM_LUM_NOTIFY: {
      // The low word carries the control's id, the high word the event code.
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (code == LUMN_CLICKED && id >= IDC_ZONE1 && id < IDC_ZONE1 + kFrames) {
        // Each move brings the tapped frame to the centre: with m_first 4 and m_selected 6, a tap
        // on the leftmost frame moves by -2 and selects 4.
        static constexpr int kMoves[kFrames] = {-2, -1, 0, +1, +2};
        Scroll(kMoves[id - IDC_ZONE1]);
      }
      TellOwner();
      *handled = 1;
      return 0;
    }
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      RepaintSelf();
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

}  // namespace Lum
