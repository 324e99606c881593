// LumElement: rectangle, visibility, parent and the default message path.
#include "framework/lum_element.h"

#include "framework/lum_app.h"

// Runs after the derived parts are gone, so the application may use the pointer only to drop its
// entries. The null test allows elements to outlive the application.
LumElement::~LumElement() {
  if (Lum::g_App != nullptr) Lum::g_App->ForgetElement(this);
}

void LumElement::GetScreenPos(POINT* point) const {
  point->x = m_rect.left;
  point->y = m_rect.top;
  for (const LumElement* p = m_parent; p != nullptr; p = p->GetParent()) {
    point->x += p->GetRect()->left;
    point->y += p->GetRect()->top;
  }
}

int LumElement::Draw(Lum::LumPainter*) {
  return 0;
}

int LumElement::HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  return OnMessage(app, msg, wparam, lparam, handled);
}

void LumElement::PointToLocal(POINT* point) const {
  point->x -= m_rect.left;
  point->y -= m_rect.top;
}

// Calls the element directly, past the window and the parent's routing, so a modal child or a
// capture has no say.
int LumElement::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  int local = 0;
  int* flag = handled != nullptr ? handled : &local;
  *flag = 0;
  return HandleMessage(Lum::g_App, msg, wparam, lparam, flag);
}

// The macros sign-extend: a low word of 0xFFFF gives x = -1, as happens left of the window.
POINT LumPointFromLParam(LPARAM lparam) {
  return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

LPARAM LumLParamFromPoint(POINT point) {
  return MAKELPARAM(point.x, point.y);
}
