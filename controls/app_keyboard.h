// AppKeyboard: the on-screen keyboard; finds keys by mask colour and sends typed characters.
#pragma once

#include <map>

#include "framework/lum_component_group.h"

class LuSurface;
class AppBitmapMaskZone;

// Keeps a shift and a caps-lock state and sends each typed character to the application
// window as WM_LUM_KEYBOARDCHAR (character, 1). Images and mask belong to the skin.
class AppKeyboard : public LumComponentGroup {
 public:
  // Layout states.
  enum { kNormal = 0, kShift = 1, kCapsLock = 2, kCapsShift = 3 };
  // Mask values of the two state keys.
  static constexpr COLORREF kShiftKey = 0x00FC00;
  static constexpr COLORREF kCapsKey = 0xF80000;

  AppKeyboard(int id, int x, int y, int width, int height, LuSurface* normal, LuSurface* normalPressed,
              LuSurface* shifted, LuSurface* shiftedPressed, LuSurface* mask, COLORREF maskIgnore,
              LumElement* parent);
  ~AppKeyboard() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetTransparentColor(COLORREF colour) { m_transparent = colour; }
  int GetLayoutState() const { return m_state; }
  COLORREF GetCurrentKey() const { return m_currentKey; }
  // The character of a mask value in the current state (0 for an unknown value).
  WCHAR GetCharacter(COLORREF maskValue);

  // Notification handler of the mask zone; returns 1 for the codes it takes.
  static int OnKeyZone(void* keyboard, LumApp* app, LumComponent* zone, int code);

 private:
  void BuildKeyMap();
  int HandleZone(AppBitmapMaskZone* zone, int code);
  void DrawNow();

  LuSurface* m_normal;  // not owned (skin)
  LuSurface* m_normalPressed;
  LuSurface* m_shifted;
  LuSurface* m_shiftedPressed;
  LuSurface* m_mask;
  COLORREF m_transparent = 0xFFFFFFFF;
  int m_opacity = 100;
  int m_state = kNormal;
  std::map<COLORREF, WCHAR> m_keyMap;  // mask value -> character of the current state
  COLORREF m_currentKey = 0xFFFFFFFF;
};
