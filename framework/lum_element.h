// LumElement: the base of everything in the element tree (screens, groups, components).
#pragma once

#include "platform/win_types.h"

class LumApp;
namespace Lum {
class LumPainter;
}

// Rectangles are left, top, right, bottom with right and bottom inclusive, in the parent's
// coordinates (screen coordinates without a parent). Message handlers take (application, msg,
// wparam, lparam, handled flag): a handler that consumed the message sets the flag to 1, and
// its return value is the window procedure's result. UI thread only.
class LumElement {
 public:
  explicit LumElement(int id = 0, LumElement* parent = nullptr) : m_id(id), m_parent(parent) {}
  LumElement(const LumElement&) = delete;
  LumElement& operator=(const LumElement&) = delete;

  // Tells the application to forget the element (its element timers, capture, active screen).
  virtual ~LumElement();
  virtual int GetId() const { return m_id; }
  virtual const RECT* GetRect() const { return &m_rect; }
  virtual int GetWidth() const { return m_rect.right - m_rect.left + 1; }
  virtual int GetHeight() const { return m_rect.bottom - m_rect.top + 1; }
  virtual bool IsVisible() const { return m_visible; }
  virtual LumElement* GetParent() const { return m_parent; }
  // Own left and top plus those of every parent up the chain.
  virtual void GetScreenPos(POINT* point) const;
  virtual void SetId(int id) { m_id = id; }
  virtual void SetRect(const RECT* rect) { m_rect = *rect; }
  virtual void SetVisible(bool visible) { m_visible = visible; }
  virtual void SetParent(LumElement* parent) { m_parent = parent; }
  virtual void SetCapture(LumElement* element) = 0;
  virtual LumElement* GetCapture() const = 0;
  virtual void ReleaseCapture() = 0;
  virtual int Draw(Lum::LumPainter* painter);
  virtual int HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled);
  virtual int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) = 0;

  // Subtracts this element's left and top.
  void PointToLocal(POINT* point) const;
  // Clears the flag (a local one when null), calls HandleMessage with the global application.
  int SendMessage(UINT msg, WPARAM wparam, LPARAM lparam, int* handled);

 protected:
  int m_id = 0;
  RECT m_rect{0, 0, 0, 0};
  bool m_visible = true;
  LumElement* m_parent = nullptr;  // not owned; the container that holds this element
};

// The pointer in a pointer message's lparam (x low, y high, signed 16 bits each).
POINT LumPointFromLParam(LPARAM lparam);
LPARAM LumLParamFromPoint(POINT point);
