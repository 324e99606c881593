// LumLayer: adding, finding, hit-testing and drawing one layer's components.
#include "framework/lum_layer.h"

#include "framework/lum_app.h"
#include "framework/lum_component.h"
#include "framework/lum_messages.h"
#include "framework/lum_shape.h"

#include <algorithm>

// Keeps one layer's components in a list whose order decides lookup, hit-testing and drawing
// alike. Add stores the component before it sends WM_LUM_ADDED, so the component already has its
// layer when the message goes out.
bool LumLayer::Add(LumComponent* component) {
  component->SetLayer(this);
  m_children.push_back(component);
  if (Lum::g_App != nullptr)
    Lum::g_App->SendElementMessage(component, WM_LUM_ADDED, reinterpret_cast<WPARAM>(this),
                                   reinterpret_cast<LPARAM>(m_owner), nullptr);
  return true;
}

LumComponent* LumLayer::FindById(int id) const {
  for (LumComponent* c : m_children)
    if (c->GetId() == id) return c;
  return nullptr;
}

LumComponent* LumLayer::RemoveById(int id) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [id](LumComponent* c) { return c->GetId() == id; });
  if (it == m_children.end()) return nullptr;
  LumComponent* c = *it;
  m_children.erase(it);
  return c;
}

LumComponent* LumLayer::HitTest(const POINT* point) const {
  for (LumComponent* c : m_children) {
    if (!c->IsVisible() || c->IsDisabled() || !c->IsHitTestable()) continue;
    if (c->GetZone() != nullptr && c->GetZone()->ContainsPoint(point)) return c;
  }
  return nullptr;
}

int LumLayer::Draw(Lum::LumPainter* painter) {
  if (!m_visible) return 0;
  // Goes by index and reads the size each time, so a component added during a child's Draw cannot
  // invalidate the loop.
  for (size_t i = 0; i < m_children.size(); ++i) {
    LumComponent* c = m_children[i];
    if (c->IsVisible()) c->Draw(painter);
  }
  return 1;
}

// Empties the list before the first delete, so a destructor that looks into this layer finds no
// pointers to deleted siblings.
void LumLayer::DeleteAll() {
  std::vector<LumComponent*> children;
  children.swap(m_children);
  for (LumComponent* c : children) delete c;
}
