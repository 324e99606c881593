// AppKeyboard: the on-screen keyboard; finds keys by mask colour and sends typed characters.
#include "controls/app_keyboard.h"

#include "controls/app_bitmap_mask_zone.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"

namespace {

// Character codes that are not typed: they change the layout state.
constexpr WCHAR kShiftCode = 11;
// HandleZone consumes both codes itself, so no key in the table may use 11 or 12 as a character to
// send.
constexpr WCHAR kCapsCode = 12;

struct KeyChars {
  COLORREF mask;
  WCHAR normal;  // states 0 and 3
  WCHAR shifted;  // states 1 and 2
};

// Mask values must be unique, because they become map keys and a repeated one would overwrite the
// earlier key. The rows holding kShiftCode and kCapsCode must also match kShiftKey and kCapsKey,
// which Draw uses to show those keys pressed.
constexpr KeyChars kKeys[] = {
    {0x0000F8, u'1', u'!'},  {0x0000E8, u'2', u'@'},  {0x0000D8, u'3', u'#'}, {0x0000C8, u'4', u'$'},
    {0x0000B8, u'5', u'%'},  {0x0000A8, u'6', u'^'},  {0x0000A0, u'7', u'&'}, {0x000090, u'8', u'*'},
    {0x000080, u'9', u'('},  {0x000070, u'0', u')'},  {0x000060, u'-', u'_'}, {0x000050, 8, 127},
    {0x00FCF8, u'`', u'~'},  {0x00F0F0, u'q', u'Q'},  {0x00E0E0, u'w', u'W'}, {0x00D0D0, u'e', u'E'},
    {0x00C0C0, u'r', u'R'},  {0x00ACA8, u't', u'T'},  {0x00A0A0, u'y', u'Y'}, {0x009090, u'u', u'U'},
    {0x007878, u'i', u'I'},  {0x006868, u'o', u'O'},  {0x005C58, u'p', u'P'}, {0x004440, u'[', u'{'},
    {0x003C38, u']', u'}'},  {0xF80000, kCapsCode, kCapsCode}, {0xF00000, u'a', u'A'}, {0xD00000, u's', u'S'},
    {0xC80000, u'd', u'D'},  {0xB80000, u'f', u'F'},  {0xA80000, u'g', u'G'}, {0x980000, u'h', u'H'},
    {0x800000, u'j', u'J'},  {0x700000, u'k', u'K'},  {0x600000, u'l', u'L'}, {0x480000, u';', u':'},
    {0x380000, u'\'', u'"'}, {0x00FC00, kShiftCode, kShiftCode}, {0x00F000, u'z', u'Z'}, {0x00E000, u'x', u'X'},
    {0x00D000, u'c', u'C'},  {0x00C000, u'v', u'V'},  {0x00B400, u'b', u'B'}, {0x00A400, u'n', u'N'},
    {0x009400, u'm', u'M'},  {0x008400, u',', u'<'},  {0x006C00, u'.', u'>'}, {0x005C00, u'/', u'?'},
    {0x004400, u'=', u'+'},  {0xF800F8, u'\\', u'|'}, {0xC800C8, u' ', u' '}, {0x900090, 31, 31},
    {0x600060, 30, 30},
};
static_assert(sizeof kKeys / sizeof kKeys[0] == 53, "the keyboard has 53 keys");

}  // namespace

// The keyboard's rectangle is in its parent's coordinates, while the mask zone inside it starts at
// 0,0 and covers the same size. The zone reports to OnKeyZone with this keyboard as the target,
// which is how pen input reaches HandleZone.
AppKeyboard::AppKeyboard(int id, int x, int y, int width, int height, LuSurface* normal, LuSurface* normalPressed,
                         LuSurface* shifted, LuSurface* shiftedPressed, LuSurface* mask, COLORREF maskIgnore,
                         LumElement* parent)
    : LumComponentGroup(id, nullptr, parent),
      m_normal(normal),
      m_normalPressed(normalPressed),
      m_shifted(shifted),
      m_shiftedPressed(shiftedPressed),
      m_mask(mask) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
  RECT zoneRect{0, 0, width - 1, height - 1};
  auto* zone = new AppBitmapMaskZone(1, zoneRect, mask, maskIgnore, this);
  zone->SetHandler(this, &AppKeyboard::OnKeyZone);
  AddComponent(1, zone);
  BuildKeyMap();
}

AppKeyboard::~AppKeyboard() { m_keyMap.clear(); }

// Must follow each change of m_state, otherwise GetCharacter keeps answering for the previous
// state. The same keys are overwritten in place.
void AppKeyboard::BuildKeyMap() {
  // Shift under caps lock cancels it, so kCapsShift uses the normal characters.
  bool shifted = m_state == kShift || m_state == kCapsLock;
  for (const KeyChars& key : kKeys)
    m_keyMap[key.mask] = shifted ? key.shifted : key.normal;
}

// Indexing the map adds a 0 entry for an unknown value, so this method cannot be const.
WCHAR AppKeyboard::GetCharacter(COLORREF maskValue) { return m_keyMap[maskValue]; }

void AppKeyboard::DrawNow() {
  if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
}

int AppKeyboard::OnKeyZone(void* keyboard, LumApp* app, LumComponent* zone, int code) {
  (void)app;
  // The casts hold because the constructor registers this handler on the mask zone alone, with the
  // keyboard as target.
  return static_cast<AppKeyboard*>(keyboard)->HandleZone(static_cast<AppBitmapMaskZone*>(zone), code);
}

int AppKeyboard::HandleZone(AppBitmapMaskZone* zone, int code) {
  // Press and move both just record the key under the pen, so sliding changes the highlighted key
  // and nothing is typed before the release.
  if (code == LUMN_ZONEDOWN || code == LUMN_ZONEMOVE) {
    m_currentKey = zone->GetKeyColor();
    DrawNow();
    return 1;
  }
  if (code != LUMN_ZONEUP)
    return 0;
  if (m_currentKey != 0xFFFFFFFF) {
    WCHAR c = GetCharacter(m_currentKey);
    if (c == kShiftCode) {
      // Indexed by the current state, so the order follows the enum: 0 and 1 swap, and 2 and 3
      // swap. Shift pressed twice therefore cancels itself.
      static constexpr int kNext[] = {kShift, kNormal, kCapsShift, kCapsLock};
      m_state = kNext[m_state];
      BuildKeyMap();
    } else if (c == kCapsCode) {
      // Caps lock swaps 0 with 2 and 1 with 3, keeping a pending shift.
      static constexpr int kNext[] = {kCapsLock, kCapsShift, kNormal, kShift};
      m_state = kNext[m_state];
      BuildKeyMap();
    } else {
      Lum::SendAppMessage(WM_LUM_KEYBOARDCHAR, c, 1);
      // Shift lasts for one character: kShift falls back to kNormal, and kCapsShift to kCapsLock.
      if (m_state == kShift || m_state == kCapsShift) {
        m_state = m_state == kShift ? kNormal : kCapsLock;
        BuildKeyMap();
      }
    }
  }
  // Cleared before drawing so that the key appears released, together with any new layout.
  m_currentKey = 0xFFFFFFFF;
  DrawNow();
  return 1;
}

int AppKeyboard::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (msg == WM_LUM_SETFOCUS || msg == WM_LUM_KILLFOCUS) {
    // Losing the focus drops the pressed key without typing it.
    if (msg == WM_LUM_KILLFOCUS)
      m_currentKey = 0xFFFFFFFF;
    DrawNow();
    *handled = 0;  // the keyboard does not keep the focus
    return 0;
  }
  return LumComponentGroup::OnMessage(app, msg, wparam, lparam, handled);
}

int AppKeyboard::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  int w = GetWidth();
  int h = GetHeight();
  // The picture is composed off screen and reaches the painter in a single blit.
  Lum::LumPainter off(w, h);
  // Must select the same states as BuildKeyMap, or the keys would show other characters than they
  // send.
  bool showShifted = m_state == kShift || m_state == kCapsLock;
  LuSurface* base = showShifted ? m_shifted : m_normal;
  LuSurface* pressed = showShifted ? m_shiftedPressed : m_normalPressed;
  if (base)
    off.Blit(0, 0, w, h, base, 0, 0, 0xFFFFFFFF, 100, 1);
  if (m_mask) {
    // The state keys stay drawn as pressed while their state lasts, whichever layout is the base.
    if ((m_state == kShift || m_state == kCapsShift) && m_shiftedPressed)
      off.BlitMasked(0, 0, w, h, m_shiftedPressed, 0, 0, m_mask, kShiftKey);
    if ((m_state == kCapsLock || m_state == kCapsShift) && m_normalPressed)
      off.BlitMasked(0, 0, w, h, m_normalPressed, 0, 0, m_mask, kCapsKey);
    // Drawn last, so the key under the pen also shows over a state key.
    if (m_currentKey != 0xFFFFFFFF && pressed)
      off.BlitMasked(0, 0, w, h, pressed, 0, 0, m_mask, m_currentKey);
  }
  POINT pos{0, 0};
  GetScreenPos(&pos);
  // Saved before the push because PopClip needs it to put the caller's clip back.
  RECT saved = painter->GetClipRect();
  painter->PushClip(nullptr, nullptr);
  painter->Blit(pos.x, pos.y, w, h, off.GetSurface(), 0, 0, m_transparent, m_opacity, 1);
  painter->PopClip(&saved);
  return 1;
}
