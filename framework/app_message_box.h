// AppMessageBox: a dialog with a text, an icon, a progress animation and image buttons whose id is the result.
#pragma once

#include <map>

#include "framework/app_dialog.h"

class LumSkin;
class AppImageAnimation;

// A button of a message box: two skin entries and an optional key that presses it (0 = none).
struct AppButtonDesc {
  LumSkin* skin;
  const char* normal;
  const char* pressed;
  int key;
};

class AppMessageBox : public AppDialog {
 public:
  enum { kTextId = 12, kIconId = 13, kAnimationId = 14 };
  enum { kBackgroundLayer = 1, kIconLayer = 20, kTextLayer = 30, kButtonLayer = 40, kAnimationLayer = 50 };

  AppMessageBox(int id, int x, int y, int width, int height, int style, LumCompositor* parent);
  // Stops a running animation; the screen part deletes the components.
  ~AppMessageBox() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  // Adds a button of the normal entry's size on layer 40; refused (false) when its key is
  // already mapped to another button.
  virtual bool AddButton(int id, int x, int y, AppButtonDesc desc);

  void SetIcon(int x, int y, LumSkin* skin, const char* entry);
  void SetText(int x, int y, int width, int height, const WCHAR* text, COLORREF colour, UINT format);
  // Colour and format are kept when -1; nothing happens before SetText.
  void ChangeText(const WCHAR* text, COLORREF colour, UINT format);
  // count skin entry names follow (const char*); replaces an existing animation, not started.
  void SetAnimation(int x, int y, LumSkin* skin, int intervalMs, int count, ...);
  bool StartAnimation();
  bool StopAnimation();
  void RemoveAnimation();
  int GetStyle() const { return m_style; }

  // Notification handler of every button: LUMN_CLICKED ends the box with the button's id.
  static int OnButtonNotify(void* box, LumApp* app, LumComponent* button, int code);

 protected:
  AppImageAnimation* GetAnimation();

  int m_style;
  std::map<int, int> m_keyMap;  // virtual key -> button id
};
