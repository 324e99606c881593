// WndPredefSmiles: the smiley picker over the chat screen: the smileys of the options in a 5 x 3 grid.
#pragma once

#include "app/wnd_compositor.h"

class AppShapeImageListBox;

// Built by the chat screen on its stack with itself as owner and run modally; painted over the
// chat screen (it has no background). The result is the index of the tapped smiley in the
// options' smiley list, or -1 when closed without a choice. UI thread only.
class WndPredefSmiles : public WndCompositor {
 public:
  enum ControlId : int { IDC_LIST = 2, IDC_SMILES = 3, IDC_BACK = 4 };

  explicit WndPredefSmiles(LumElement* owner);
  ~WndPredefSmiles() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  int OnSmileSelected(LumApp* app, LumComponent* component, int code);
  int OnCloseClicked(LumApp* app, LumComponent* component, int code);

  AppShapeImageListBox* GetList() const { return m_list; }

 private:
  AppShapeImageListBox* m_list = nullptr;  // owned by its layer
};
