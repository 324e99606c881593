// LumComponentGroup: a component holding child components in layers, with focus and capture.
#pragma once

#include "framework/lum_component.h"

#include <vector>

class LumFocusRing;
class LumLayer;

// Routes pointer input to the child under the pen and key input to its focused child, keeps
// the focus and the pointer capture, and tells its focused child when the pen leaves it and
// comes back. Owns its layers, their children and its focus ring.
class LumComponentGroup : public LumComponent {
 public:
  // No zone: not hit-testable until SetRect.
  LumComponentGroup(int id, LumLayer* layer, LumElement* parent);
  // Also a rectangular zone of the rectangle.
  LumComponentGroup(int id, const RECT* rect, LumLayer* layer, LumElement* parent);
  // A new group whose rectangle (inclusive edges) is also its hit-test zone; owned by the caller.
  static LumComponentGroup* LumComponentGroupWithRect(int id, int left, int top, int right, int bottom, LumLayer* layer,
                                                      LumElement* parent);

  ~LumComponentGroup() override;
  void SetRect(const RECT* rect) override;
  void SetCapture(LumElement* child) override;
  LumElement* GetCapture() const override;
  void ReleaseCapture() override;
  int Draw(Lum::LumPainter* painter) override;
  int HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  LumLayer* CreateLayer(int id);
  LumLayer* FindLayer(int id) const;
  bool AddComponent(int layerId, LumComponent* component);
  bool AttachToLayer(LumLayer* layer, LumComponent* component);
  LumComponent* FindChild(int id) const;
  // Layers from the highest id down, hidden ones skipped (point in group coordinates).
  LumComponent* HitTest(const POINT* point) const;
  bool HasFocusList() const { return m_focusRing != nullptr; }
  LumComponent* GetFocusedChild() const;
  void MoveFocus(int n);
  bool ChangeFocus(LumComponent* newFocus, LumComponent* oldFocus);
  void SetFocus(LumComponent* child);
  // Attaches a focus ring (owned from then on; the previous one is deleted).
  void SetFocusRing(LumFocusRing* ring);
  LumFocusRing* GetFocusRing() const { return m_focusRing; }
  int GetFocusedId() const { return m_focusedId; }
  const std::vector<LumLayer*>& GetLayers() const { return m_layers; }

 protected:
  std::vector<LumLayer*> m_layers;          // owned, ascending ids
  LumFocusRing* m_focusRing = nullptr;      // owned
  LumComponent* m_captureChild = nullptr;   // not owned; cleared by ReleaseCapture
  int m_focusedId = -1;
  int m_trackingId = -1;
};

// Shared by groups and screens: a layer inserted before the first one whose id is >= id.
LumLayer* LumInsertLayer(std::vector<LumLayer*>& layers, int id, LumElement* owner);
LumLayer* LumFindLayer(const std::vector<LumLayer*>& layers, int id);
LumComponent* LumFindChild(const std::vector<LumLayer*>& layers, int id);
LumComponent* LumHitTestLayers(const std::vector<LumLayer*>& layers, const POINT* point);
// AttachToLayer of a container: the component's parent becomes `owner`, then it joins `layer`.
bool LumAttachToLayer(LumElement* owner, LumLayer* layer, LumComponent* component);
// AddComponent of a container: onto the layer with `layerId`, created when missing.
bool LumAddToLayers(std::vector<LumLayer*>& layers, LumElement* owner, int layerId, LumComponent* component);
void LumDeleteLayers(std::vector<LumLayer*>& layers);
// ChangeFocus of a container with ring `ring` and focused id `focusedId`.
bool LumChangeFocus(LumFocusRing* ring, int* focusedId, LumComponent* newFocus, LumComponent* oldFocus);
