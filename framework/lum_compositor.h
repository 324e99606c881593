// LumCompositor: a screen, holding components in layers and taking part in the screen stack.
#pragma once

#include "framework/lum_element.h"

#include <vector>

class LumComponent;
class LumFocusRing;
class LumLayer;

// A screen is either the application's active screen or a child opened over a parent screen,
// which then receives its parent's messages first. Owns its layers with their components and
// its focus ring; a modal child is not owned. UI thread only.
class LumCompositor : public LumElement {
 public:
  LumCompositor(int id, int x, int y, int width, int height, LumElement* parent);

  ~LumCompositor() override;
  bool IsVisible() const override;
  void SetCapture(LumElement* component) override;
  LumElement* GetCapture() const override;
  void ReleaseCapture() override;
  int Draw(Lum::LumPainter* painter) override;
  int HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override = 0;
  virtual int Open();
  virtual int Close();
  // Runs a nested message loop until EndModal, Close or the close request; returns the result.
  // The loop also ends when the main window is destroyed (GetMessageW fails) and on WM_QUIT,
  // which it posts again for the loops below it.
  virtual int RunModal();
  virtual int EndModal(int result, bool endChild);
  virtual void SetBounds(int x, int y, int width, int height);

  int GetResult() const { return m_result; }
  bool IsShown() const { return m_shown; }
  bool IsRunning() const { return m_running != 0; }
  LumCompositor* GetModalChild() const { return m_modalChild; }
  LumLayer* CreateLayer(int id);
  LumLayer* FindLayer(int id) const;
  bool AddComponent(int layerId, LumComponent* component);
  bool AttachToLayer(LumLayer* layer, LumComponent* component);
  LumComponent* GetComponent(int id) const;
  LumComponent* HitTest(const POINT* point) const;
  bool ChangeFocus(LumComponent* newFocus, LumComponent* oldFocus);
  // Takes the component out of its layer, undeleted (null when it is not here).
  LumComponent* RemoveComponent(LumComponent* component);
  // Attaches a focus ring (owned from then on; the previous one is deleted).
  void SetFocusRing(LumFocusRing* ring);
  LumFocusRing* GetFocusRing() const { return m_focusRing; }
  int GetFocusedId() const { return m_focusedId; }
  int GetHoverId() const { return m_hoverId; }
  const std::vector<LumLayer*>& GetLayers() const { return m_layers; }

 protected:
  int m_running = 0;
  bool m_shown = false;
  int m_result = 0;
  std::vector<LumLayer*> m_layers;          // owned, ascending ids
  LumFocusRing* m_focusRing = nullptr;      // owned
  LumCompositor* m_modalChild = nullptr;    // not owned; cleared when the child closes
  int m_focusedId = -1;
  int m_hoverId = -1;
  LumComponent* m_capture = nullptr;        // not owned; cleared by ReleaseCapture

 private:
  LumCompositor* ParentScreen() const;
  void KillParentFocus();
};

namespace Lum {
DWORD GetTicks();
}
