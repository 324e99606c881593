// LumLayer: one numbered layer of a container, holding its components in insertion order.
#pragma once

#include "platform/win_types.h"

#include <vector>

class LumComponent;
class LumElement;
namespace Lum {
class LumPainter;
}

// Owns its components: DeleteAll (called by the container's destructor) deletes them.
class LumLayer {
 public:
  explicit LumLayer(int id) : m_id(id) {}
  LumLayer(const LumLayer&) = delete;
  LumLayer& operator=(const LumLayer&) = delete;

  int GetId() const { return m_id; }
  bool IsVisible() const { return m_visible; }
  void SetVisible(bool visible) { m_visible = visible; }
  void SetOwner(LumElement* owner) { m_owner = owner; }
  LumElement* GetOwner() const { return m_owner; }
  // Sets the component's layer, appends it and sends it WM_LUM_ADDED (layer, owner).
  bool Add(LumComponent* component);
  LumComponent* FindById(int id) const;
  // Takes the child out (not deleted) or null.
  LumComponent* RemoveById(int id);
  // The first child in insertion order that is visible, enabled, hit-testable and whose zone
  // contains the point.
  LumComponent* HitTest(const POINT* point) const;
  // 0 when hidden; else draws every visible child in insertion order and returns 1.
  int Draw(Lum::LumPainter* painter);
  void DeleteAll();
  const std::vector<LumComponent*>& GetChildren() const { return m_children; }

 private:
  int m_id;
  bool m_visible = true;
  std::vector<LumComponent*> m_children;  // owned
  LumElement* m_owner = nullptr;          // not owned; the container holding this layer
};
