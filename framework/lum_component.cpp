// LumComponent: zone ownership, capture forwarding and notifications.
#include "framework/lum_component.h"

#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_shape.h"

// Gives an element a layer, a hit-test zone of its own and a way to report events. Capture calls
// climb to the parent and end quietly where there is none. Notify takes one of two routes, the
// handler or the parent's OnMessage, and passes the answer back through the same flag. The parent
// given here also serves as the first handler target.
LumComponent::LumComponent(int id, LumLayer* layer, LumElement* parent)
    : LumElement(id, parent), m_layer(layer), m_handlerTarget(parent) {}

LumComponent::LumComponent(int id, const RECT* rect, LumLayer* layer, LumElement* parent)
    : LumComponent(id, layer, parent) {
  if (rect != nullptr) m_rect = *rect;
}

LumComponent::~LumComponent() {
  delete m_zone;
}

void LumComponent::SetParent(LumElement* parent) {
  LumElement::SetParent(parent);
  if (m_handlerTarget == nullptr) m_handlerTarget = parent;
}

void LumComponent::SetCapture(LumElement* element) {
  if (m_parent != nullptr) m_parent->SetCapture(element);
}

LumElement* LumComponent::GetCapture() const {
  return m_parent != nullptr ? m_parent->GetCapture() : nullptr;
}

void LumComponent::ReleaseCapture() {
  if (m_parent != nullptr) m_parent->ReleaseCapture();
}

int LumComponent::Draw(Lum::LumPainter*) {
  return 1;
}

int LumComponent::OnMessage(LumApp*, UINT, WPARAM, LPARAM, int*) {
  return 0;
}

void LumComponent::SetZone(const LumShape* zone) {
  // Passing in the component's own zone must stop here, or the delete below would free the shape
  // about to be cloned.
  if (zone == m_zone) return;
  delete m_zone;
  m_zone = zone != nullptr ? zone->Clone() : nullptr;
  m_hitTestable = true;
}

void LumComponent::SetHandler(void* target, LumNotifyHandler handler) {
  m_handlerTarget = target;
  m_handler = handler;
}

int LumComponent::Notify(int code, int* result) {
  int local = 0;
  // Callers may pass null for the result; both routes then write to the local instead.
  int* flag = result != nullptr ? result : &local;
  *flag = 0;
  if (m_handler != nullptr) {
    *flag = m_handler(m_handlerTarget, Lum::g_App, this, code);
    return 0;
  }
  if (m_parent == nullptr) return 0;
  // The id fills the low word and the code the high word. The cast through DWORD keeps a set top
  // bit from being sign-extended into a 64-bit WPARAM.
  return m_parent->OnMessage(Lum::g_App, WM_LUM_NOTIFY, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(GetId(), code))),
                             reinterpret_cast<LPARAM>(this), flag);
}

bool LumComponent::CanTakeFocus() const {
  return IsVisible() && !IsDisabled() && IsFocusable() && (m_layer == nullptr || m_layer->IsVisible());
}
