// WndMyText: the own-phrase picker over the chat screen: the 24 phrases of the options.
#pragma once

#include "app/wnd_compositor.h"

class AppShapeRichTextListBox;

// Built by the chat screen on its stack with itself as owner and run modally; painted over the
// chat screen. The result is the index (0 to 23) of the tapped phrase, or -1 when closed without
// a choice. UI thread only.
class WndMyText : public WndCompositor {
 public:
  enum ControlId : int { IDC_LIST = 2, IDC_MY_CHAT = 3, IDC_BACK = 4 };

  explicit WndMyText(LumElement* owner);
  ~WndMyText() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  int OnItemSelected(LumApp* app, LumComponent* component, int code);
  int OnCloseClicked(LumApp* app, LumComponent* component, int code);

  AppShapeRichTextListBox* GetList() const { return m_list; }

 private:
  AppShapeRichTextListBox* m_list = nullptr;  // owned by its layer
};
