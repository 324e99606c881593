// WndEditMyText: the own-phrase editor over the chat screen: pick a phrase, retype it, SET.
#pragma once

#include "app/wnd_compositor.h"

class AppButton;
class AppShapeRichEdit;
class AppShapeRichTextListBox;

// Built by the chat screen on its stack with itself as owner and run modally (result -1); its
// effect is the phrases changed in the options, which are saved with the options. Typing does
// nothing until a phrase is selected; SET puts the edit box's text in place of the selected
// phrase and keeps the selection. The keyboard stays open for the screen's whole life. UI thread
// only.
class WndEditMyText : public WndCompositor {
 public:
  enum ControlId : int { IDC_LIST = 3, IDC_EDIT = 4, IDC_SET = 5, IDC_KEYBOARD = 6, IDC_BACK = 7, IDC_EDIT_MY_CHAT = 8,
                         IDC_KEYBOARD_CLOSE = 9 };

  explicit WndEditMyText(LumElement* owner);
  ~WndEditMyText() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  int OnListSelect(LumApp* app, LumComponent* component, int code);
  int OnEditEvent(LumApp* app, LumComponent* component, int code);
  int OnSet(LumApp* app, LumComponent* component, int code);
  int OnBack(LumApp* app, LumComponent* component, int code);
  int OnKeyboardClose(LumApp* app, LumComponent* component, int code);

  int GetSelectedIndex() const { return m_selected; }
  AppShapeRichTextListBox* GetList() const { return m_list; }
  AppShapeRichEdit* GetEdit() const { return m_edit; }

 private:
  void Repaint();

  AppShapeRichTextListBox* m_list = nullptr;  // the controls are owned by their layers
  AppShapeRichEdit* m_edit = nullptr;
  AppButton* m_set = nullptr;
  int m_selected = -1;  // the phrase being edited, -1 before one is selected
};
