// LumComponentGroup: layers, hit testing, focus, capture chain and message routing.
#include "framework/lum_component_group.h"

#include "framework/lum_app.h"
#include "framework/lum_focus_ring.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"

// Keeps components in layers sorted by ascending id, and routes input through them. Drawing walks
// the layers upwards and hit testing downwards, so the layer drawn last is hit first. A message
// goes to the capturing child if there is one, else to the child under the pen or the ring's
// focused child, and falls back to the container's own OnMessage when nobody handles it. Focus is
// held both in the focused id and in the optional ring, which the focus calls update together.
LumLayer* LumInsertLayer(std::vector<LumLayer*>& layers, int id, LumElement* owner) {
  auto* layer = new LumLayer(id);
  layer->SetOwner(owner);
  auto it = layers.begin();
  while (it != layers.end() && (*it)->GetId() < id) ++it;
  // With layers 1 and 5 present, id 3 stops at 5 and goes in before it. A repeated id lands ahead
  // of its twin, so LumFindLayer then returns the newer layer.
  layers.insert(it, layer);
  return layer;
}

LumLayer* LumFindLayer(const std::vector<LumLayer*>& layers, int id) {
  for (LumLayer* l : layers)
    if (l->GetId() == id) return l;
  return nullptr;
}

// Layers are searched from the lowest id up, so if two children share an id, the one in the lower
// layer is found.
LumComponent* LumFindChild(const std::vector<LumLayer*>& layers, int id) {
  for (LumLayer* l : layers)
    if (LumComponent* c = l->FindById(id)) return c;
  return nullptr;
}

LumComponent* LumHitTestLayers(const std::vector<LumLayer*>& layers, const POINT* point) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (!(*it)->IsVisible()) continue;
    if (LumComponent* c = (*it)->HitTest(point)) return c;
  }
  return nullptr;
}

bool LumAttachToLayer(LumElement* owner, LumLayer* layer, LumComponent* component) {
  // Parent and layer are set before Add, so the component already knows its place when it is told
  // that it was added.
  component->SetParent(owner);
  component->SetLayer(layer);
  return layer->Add(component);
}

bool LumAddToLayers(std::vector<LumLayer*>& layers, LumElement* owner, int layerId, LumComponent* component) {
  LumLayer* layer = LumFindLayer(layers, layerId);
  if (layer == nullptr) layer = LumInsertLayer(layers, layerId, owner);
  return LumAttachToLayer(owner, layer, component);
}

void LumDeleteLayers(std::vector<LumLayer*>& layers) {
  std::vector<LumLayer*> all;
  // The owner's list is emptied first, so code that runs while a child is deleted finds no layers
  // there rather than freed ones.
  all.swap(layers);
  for (LumLayer* l : all) {
    l->DeleteAll();
    delete l;
  }
}

bool LumChangeFocus(LumFocusRing* ring, int* focusedId, LumComponent* newFocus, LumComponent* oldFocus) {
  // Also covers both being null: no change counts as success and sends no messages.
  if (newFocus == oldFocus) return true;
  if (newFocus == nullptr || !newFocus->IsFocusable()) return false;
  int accepted = 0;
  // The new component is asked first and accepts by setting the handled flag. If it refuses, the
  // ring, the focused id and the old component are left untouched.
  newFocus->SendMessage(WM_LUM_SETFOCUS, 0, 0, &accepted);
  if (accepted == 0) return false;
  if (ring != nullptr) ring->SetFocus(newFocus);
  if (oldFocus != nullptr) oldFocus->SendMessage(WM_LUM_KILLFOCUS, 0, 0, nullptr);
  *focusedId = newFocus->GetId();
  return true;
}

LumComponentGroup::LumComponentGroup(int id, LumLayer* layer, LumElement* parent) : LumComponent(id, layer, parent) {}

LumComponentGroup::LumComponentGroup(int id, const RECT* rect, LumLayer* layer, LumElement* parent)
    : LumComponent(id, rect, layer, parent) {
  if (rect != nullptr) {
    // A local shape is enough, because SetZone keeps a clone.
    LumRect zone(*rect);
    SetZone(&zone);
  }
}

LumComponentGroup* LumComponentGroup::LumComponentGroupWithRect(int id, int left, int top, int right, int bottom,
                                                                LumLayer* layer, LumElement* parent) {
  RECT rect{left, top, right, bottom};
  return new LumComponentGroup(id, &rect, layer, parent);
}

LumComponentGroup::~LumComponentGroup() {
  // The ring refers to children without owning them, so it goes before the layers delete them.
  delete m_focusRing;
  m_focusRing = nullptr;
  m_captureChild = nullptr;
  LumDeleteLayers(m_layers);
}

void LumComponentGroup::SetRect(const RECT* rect) {
  LumElement::SetRect(rect);
  // Any zone set earlier is replaced by the new rectangle. Unlike the constructor, this needs a
  // non-null pointer.
  LumRect zone(*rect);
  SetZone(&zone);
}

void LumComponentGroup::SetCapture(LumElement* child) {
  auto* component = static_cast<LumComponent*>(child);
  if (component == m_captureChild) return;
  m_captureChild = component;
  // Passes itself up rather than the child, so each level remembers its direct child and the chain
  // can be followed down again.
  if (m_parent != nullptr) m_parent->SetCapture(this);
}

LumElement* LumComponentGroup::GetCapture() const {
  return m_captureChild;
}

void LumComponentGroup::ReleaseCapture() {
  LumComponent* child = m_captureChild;
  // Must be cleared before the child is called. A plain component's GetCapture and ReleaseCapture
  // lead back to this group: the first now gives null, so the child is skipped, while a nested
  // group still reports its own captured child and is released. Its call back up then finds
  // nothing here to release twice.
  m_captureChild = nullptr;
  if (child != nullptr && child->GetCapture() != nullptr) child->ReleaseCapture();
  if (m_parent != nullptr) m_parent->ReleaseCapture();
}

int LumComponentGroup::Draw(Lum::LumPainter* painter) {
  painter->PushClip(nullptr, nullptr);
  for (size_t i = 0; i < m_layers.size(); ++i) m_layers[i]->Draw(painter);
  painter->PopClip(nullptr);
  return 1;
}

int LumComponentGroup::HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  *handled = 0;
  bool pointer = LumIsPointerMessage(msg);
  bool key = LumIsKeyMessage(msg);
  POINT point = LumPointFromLParam(lparam);
  if (pointer) {
    PointToLocal(&point);
    // Children get the point in this group's coordinates; a nested group converts it again for its
    // own children.
    lparam = LumLParamFromPoint(point);
  }

  // Capture takes messages of every kind, not just pointer input. If the child is hidden, disabled
  // or leaves the message unhandled, the group's OnMessage gets it and no other child is tried;
  // focus and hover stay as they are.
  if (LumComponent* capture = m_captureChild) {
    if (capture->IsVisible() && !capture->IsDisabled()) {
      int result = capture->HandleMessage(app, msg, wparam, lparam, handled);
      if (*handled) return result;
    }
    return OnMessage(app, msg, wparam, lparam, handled);
  }

  LumComponent* target = nullptr;
  if (pointer) {
    target = HitTest(&point);
    // A hit on a child that is not hit-testable goes to the group itself, not to another child
    // beneath it.
    if (target != nullptr && !target->IsHitTestable()) target = nullptr;
  } else if (key && m_focusRing != nullptr) {
    target = m_focusRing->GetFocused();
    if (target != nullptr && !target->IsFocusable()) target = nullptr;
  }

  if (pointer) {
    // Only the focused child hears that the pen left it and came back.
    int focused = m_focusedId;
    LumComponent* focusedChild = focused != -1 ? FindChild(focused) : nullptr;
    bool onFocused = (target != nullptr && target == focusedChild) || (target == nullptr && focusedChild == nullptr);
    if (!onFocused) {
      // Equal ids mean the pen was last on the focused child, so the leave is sent once. On a
      // first press on child 1 both ids are -1: nothing is sent, tracking becomes 1, and
      // ChangeFocus below can then make the focused id 1 too.
      if (m_trackingId == focused) {
        if (focusedChild != nullptr) focusedChild->SendMessage(WM_LUM_MOUSELEAVE, 0, 0, nullptr);
        m_trackingId = target != nullptr ? target->GetId() : -1;
      }
    } else if (m_trackingId != focused) {
      if (focusedChild != nullptr) {
        focusedChild->SendMessage(WM_LUM_MOUSEENTER, 0, 0, nullptr);
        m_trackingId = focused;
      } else {
        m_trackingId = -1;
      }
    }
  }

  if (target != nullptr) {
    // The answer is ignored: a child that cannot take or refuses the focus still gets the message.
    // For a key, this also brings m_focusedId into line with the ring's focused child if that
    // child accepts.
    ChangeFocus(target, m_focusedId != -1 ? FindChild(m_focusedId) : nullptr);
    int result = target->HandleMessage(app, msg, wparam, lparam, handled);
    if (*handled) return result;
  }
  return OnMessage(app, msg, wparam, lparam, handled);
}

int LumComponentGroup::OnMessage(LumApp*, UINT, WPARAM, LPARAM, int*) {
  return 0;
}

LumLayer* LumComponentGroup::CreateLayer(int id) {
  return LumInsertLayer(m_layers, id, this);
}

LumLayer* LumComponentGroup::FindLayer(int id) const {
  return LumFindLayer(m_layers, id);
}

bool LumComponentGroup::AddComponent(int layerId, LumComponent* component) {
  return LumAddToLayers(m_layers, this, layerId, component);
}

bool LumComponentGroup::AttachToLayer(LumLayer* layer, LumComponent* component) {
  return LumAttachToLayer(this, layer, component);
}

LumComponent* LumComponentGroup::FindChild(int id) const {
  return LumFindChild(m_layers, id);
}

LumComponent* LumComponentGroup::HitTest(const POINT* point) const {
  return LumHitTestLayers(m_layers, point);
}

LumComponent* LumComponentGroup::GetFocusedChild() const {
  return m_focusRing != nullptr ? m_focusRing->GetFocused() : nullptr;
}

void LumComponentGroup::MoveFocus(int n) {
  if (m_focusRing != nullptr) m_focusRing->Advance(n);
}

bool LumComponentGroup::ChangeFocus(LumComponent* newFocus, LumComponent* oldFocus) {
  return LumChangeFocus(m_focusRing, &m_focusedId, newFocus, oldFocus);
}

// Unlike ChangeFocus, this does not ask: the child gets the focus even if it is not focusable or
// leaves the message unhandled. It must not be null.
void LumComponentGroup::SetFocus(LumComponent* child) {
  child->SendMessage(WM_LUM_SETFOCUS, 0, 0, nullptr);
  if (m_focusedId != -1 && m_focusedId != child->GetId()) {
    if (LumComponent* old = FindChild(m_focusedId)) old->SendMessage(WM_LUM_KILLFOCUS, 0, 0, nullptr);
  }
  m_focusedId = child->GetId();
  if (m_focusRing != nullptr) m_focusRing->SetFocus(child);
}

void LumComponentGroup::SetFocusRing(LumFocusRing* ring) {
  // Setting the current ring again must do nothing, or the ring would be deleted and then kept.
  if (ring == m_focusRing) return;
  delete m_focusRing;
  m_focusRing = ring;
}
