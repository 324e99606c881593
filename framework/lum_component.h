// LumComponent: an element placed in a layer, with a hit-test zone, flags and a notification path.
#pragma once

#include "framework/lum_element.h"

class LumComponent;
class LumLayer;
class LumShape;

// Called instead of WM_LUM_NOTIFY to the parent once set: (target, application, component, code).
using LumNotifyHandler = int (*)(void* target, LumApp* app, LumComponent* component, int code);

class LumComponent : public LumElement {
 public:
  LumComponent(int id, LumLayer* layer, LumElement* parent);
  LumComponent(int id, const RECT* rect, LumLayer* layer, LumElement* parent);

  ~LumComponent() override;
  // Also makes the new parent the handler target while the target is still null.
  void SetParent(LumElement* parent) override;
  // The capture operations are passed unchanged to the parent.
  void SetCapture(LumElement* element) override;
  LumElement* GetCapture() const override;
  void ReleaseCapture() override;
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  virtual LumLayer* GetLayer() const { return m_layer; }
  virtual LumShape* GetZone() const { return m_zone; }
  virtual bool IsDisabled() const { return m_disabled; }
  virtual bool IsFocusable() const { return m_focusable; }
  virtual bool IsHitTestable() const { return m_hitTestable; }
  virtual LumNotifyHandler GetHandler() const { return m_handler; }
  virtual void* GetHandlerTarget() const { return m_handlerTarget; }
  virtual void SetLayer(LumLayer* layer) { m_layer = layer; }
  // Keeps a clone of `zone` (the old zone is deleted) and becomes hit-testable.
  virtual void SetZone(const LumShape* zone);
  virtual void SetDisabled(bool disabled) { m_disabled = disabled; }
  virtual void SetFocusable(bool focusable) { m_focusable = focusable; }
  virtual void SetHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }
  virtual void SetHandler(void* target, LumNotifyHandler handler);

  // Reports `code`: through the handler when set (its answer goes to *result, returns 0), else
  // WM_LUM_NOTIFY straight to the parent's OnMessage (its result is returned).
  int Notify(int code, int* result);
  // Whether the component can take the focus: visible, enabled, focusable, its layer visible.
  bool CanTakeFocus() const;

 protected:
  LumLayer* m_layer = nullptr;            // not owned; the layer that holds this component
  LumShape* m_zone = nullptr;             // owned
  bool m_disabled = false;
  bool m_hitTestable = false;
  bool m_focusable = false;
  LumNotifyHandler m_handler = nullptr;
  void* m_handlerTarget = nullptr;        // not owned
};
