// LumCompositor: open, close, modal loops, the close chain, routing and drawing of a screen.
#include "framework/lum_compositor.h"

#include "framework/lum_app.h"
#include "framework/lum_component.h"
#include "framework/lum_component_group.h"
#include "framework/lum_focus_ring.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

namespace {
// Tick count of the last pointer or key message that reached any screen.
DWORD s_lastInputTick = 0;
}  // namespace

// Counts milliseconds in 32 bits and wraps to 0 after about 49.7 days, so compare two readings by
// unsigned subtraction, as HandleMessage does, and not by order.
DWORD Lum::GetTicks() {
  return GetTickCount();
}

LumCompositor::LumCompositor(int id, int x, int y, int width, int height, LumElement* parent)
    : LumElement(id, parent) {
  SetBounds(x, y, width, height);
}

// The ring and the capture pointer are cleared before the layers go, so nothing that looks back at
// the screen while components are deleted finds either of them.
LumCompositor::~LumCompositor() {
  delete m_focusRing;
  m_focusRing = nullptr;
  m_capture = nullptr;
  LumDeleteLayers(m_layers);
}

bool LumCompositor::IsVisible() const {
  return m_visible && m_shown;
}

// The element must be a LumComponent, since the cast is unchecked. The application is given this
// screen, not the component; HandleMessage then forwards to m_capture.
void LumCompositor::SetCapture(LumElement* component) {
  auto* c = static_cast<LumComponent*>(component);
  if (c == m_capture) return;
  m_capture = c;
  if (Lum::g_App != nullptr) Lum::g_App->SetCapture(this);
}

LumElement* LumCompositor::GetCapture() const {
  return m_capture;
}

void LumCompositor::ReleaseCapture() {
  // m_capture is cleared before the component is told, so a component that calls back into this
  // method finds null and the two cannot recurse.
  LumComponent* c = m_capture;
  m_capture = nullptr;
  if (c != nullptr && c->GetCapture() != nullptr) c->ReleaseCapture();
  if (Lum::g_App != nullptr) Lum::g_App->ReleaseCapture();
}

int LumCompositor::Draw(Lum::LumPainter* painter) {
  painter->PushClip(nullptr, nullptr);
  if (IsVisible())
    for (size_t i = 0; i < m_layers.size(); ++i) m_layers[i]->Draw(painter);
  // The modal child is drawn last, over the layers, and even when this screen itself is hidden or
  // not yet shown.
  if (m_modalChild != nullptr) m_modalChild->Draw(painter);
  painter->PopClip(nullptr);
  return 1;
}

// Relies on a screen's parent being another screen; the cast is unchecked.
LumCompositor* LumCompositor::ParentScreen() const {
  return static_cast<LumCompositor*>(GetParent());
}

// Only sends the message: the parent's ring index is not touched here, so the ring still knows its
// position when the child closes.
void LumCompositor::KillParentFocus() {
  LumCompositor* parent = ParentScreen();
  if (parent == nullptr || parent->m_focusRing == nullptr) return;
  if (LumComponent* focused = parent->m_focusRing->GetFocused())
    Lum::g_App->SendElementMessage(focused, WM_LUM_KILLFOCUS, 0, 0, nullptr);
}

// Opens without a loop and returns at once. m_running stays 0, which later makes a close request
// take the branches for screens that no loop is running.
int LumCompositor::Open() {
  LumApp* app = Lum::g_App;
  LumCompositor* parent = ParentScreen();
  if (parent != nullptr) {
    KillParentFocus();
    parent->m_modalChild = this;
    m_running = 0;
    app->SendElementMessage(this, WM_LUM_OPEN, 0, reinterpret_cast<LPARAM>(parent), nullptr);
    app->SendElementMessage(parent, WM_LUM_CHILDOPEN, 0, reinterpret_cast<LPARAM>(this), nullptr);
    // Set between the two messages: a WM_LUM_OPEN handler still sees IsShown() false, a
    // WM_LUM_SHOWN handler sees it true.
    m_shown = true;
    app->SendElementMessage(this, WM_LUM_SHOWN, 0, reinterpret_cast<LPARAM>(parent), nullptr);
  } else {
    // The outgoing screen is told while it is still the active one; the switch follows.
    if (LumCompositor* active = app->GetActiveScreen()) app->SendElementMessage(active, WM_LUM_DEACTIVATE, 0, 0, nullptr);
    m_running = 0;
    app->SetActiveScreen(this);
    app->SendElementMessage(this, WM_LUM_OPEN, 0, 0, nullptr);
    if (m_focusRing != nullptr)
      if (LumComponent* focused = m_focusRing->GetFocused())
        app->SendElementMessage(focused, WM_LUM_SETFOCUS, 0, 0, nullptr);
    m_shown = true;
    app->SendElementMessage(this, WM_LUM_SHOWN, 0, 0, nullptr);
  }
  SendMessageW(app->GetWindow(), WM_PAINT, 0, 0);
  return 1;
}

// Hides and unlinks the screen but does not delete it. Clearing m_running also ends a RunModal
// loop of this screen once the current message has been dispatched.
int LumCompositor::Close() {
  LumApp* app = Lum::g_App;
  m_shown = false;
  m_running = 0;
  if (m_capture != nullptr) ReleaseCapture();
  LumCompositor* parent = ParentScreen();
  if (parent != nullptr) {
    parent->m_modalChild = nullptr;
    app->SendElementMessage(this, WM_LUM_DEACTIVATE, 0, 0, nullptr);
    app->SendElementMessage(parent, WM_LUM_CHILDCLOSE, 0, 0, nullptr);
    SendMessageW(app->GetWindow(), WM_PAINT, 0, 0);
  } else {
    // Another screen may have been opened since, so the active screen is cleared only if it is
    // still this one.
    if (app->GetActiveScreen() == this) app->SetActiveScreen(nullptr);
    app->SendElementMessage(this, WM_LUM_DEACTIVATE, 0, 0, nullptr);
  }
  return 1;
}

int LumCompositor::RunModal() {
  LumApp* app = Lum::g_App;
  LumCompositor* parent = ParentScreen();
  LumCompositor* previous = nullptr;
  if (parent != nullptr) {
    KillParentFocus();
    parent->m_modalChild = this;
  } else {
    previous = app->SetActiveScreen(this);
  }
  // Result and flag are set before any message goes out, so a handler of WM_LUM_OPEN or
  // WM_LUM_SHOWN may already call EndModal. With EndModal(9) there, m_running is 0 on reaching the
  // loop, no message is fetched and 9 is returned.
  m_result = 0;
  m_running = 1;
  app->SendElementMessage(this, WM_LUM_OPEN, 0, 0, nullptr);
  if (parent != nullptr) app->SendElementMessage(parent, WM_LUM_CHILDOPEN, 0, reinterpret_cast<LPARAM>(this), nullptr);
  m_shown = true;
  app->SendElementMessage(this, WM_LUM_SHOWN, 0, reinterpret_cast<LPARAM>(parent), nullptr);
  HWND window = app->GetWindow();
  PostMessageW(window, WM_PAINT, 0, 0);

  MSG msg;
  bool idle = true;
  int idleCount = 0;
  while (m_running == 1) {
    // With the queue empty, idle messages are sent with counts 0, 1, 2 and so on until one returns
    // 0; after that GetMessageW blocks. Each dispatched message turns idling on again and restarts
    // the count at 0.
    while (idle && m_running == 1 && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (SendMessageW(window, WM_LUM_IDLE, static_cast<WPARAM>(idleCount++), 0) == 0) idle = false;
    }
    if (m_running != 1) break;
    do {
      BOOL got = GetMessageW(&msg, window, 0, 0);
      if (got == 0) {
        // WM_QUIT: end this loop and hand the quit on to the loops below.
        PostQuitMessage(static_cast<int>(msg.wParam));
        m_running = 0;
        break;
      }
      if (got == -1) {
        // The main window is gone: nothing can end this loop any more.
        m_running = 0;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      // Deferred deletions run here, after the handler has returned, so an element can ask for its
      // own deletion while handling a message.
      app->DeletePending();
      idle = true;
      idleCount = 0;
      // Leaves at once, so messages still queued go to the loop below or to whoever pumps next.
      if (m_running != 1) break;
    } while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }

  m_shown = false;
  if (parent != nullptr) {
    // The link is cut before WM_LUM_CHILDCLOSE is sent below, so the parent's handler finds no
    // modal child.
    parent->m_modalChild = nullptr;
  } else {
    app->SetActiveScreen(previous);
  }
  if (m_capture != nullptr) ReleaseCapture();
  if (parent != nullptr) app->SendElementMessage(parent, WM_LUM_CHILDCLOSE, 1, 0, nullptr);
  // The loop may have ended because the window was destroyed, hence the check.
  if (IsWindow(window)) SendMessageW(window, WM_PAINT, 0, 0);
  return m_result;
}

// Only records the result and lowers the flag; RunModal returns after the current dispatch
// unwinds. With endChild, a direct child's loop is stopped too, but that child keeps its own
// m_result.
int LumCompositor::EndModal(int result, bool endChild) {
  m_result = result;
  if (endChild && m_modalChild != nullptr && m_modalChild->m_running == 1) m_modalChild->m_running = 0;
  m_running = 0;
  // A posted message makes a waiting GetMessageW return, so that the loop gets to test m_running.
  PostMessageW(Lum::GetAppWindow(), WM_PAINT, 0, 0);
  return result;
}

void LumCompositor::SetBounds(int x, int y, int width, int height) {
  // Right and bottom are inclusive: x 10 with width 20 gives right 29, and GetWidth returns 29 -
  // 10 + 1 = 20.
  RECT r{x, y, x + width - 1, y + height - 1};
  SetRect(&r);
}

// Routes in a fixed order: modal child, close request, capture, then the component hit or focused,
// and last this screen's own OnMessage. A step that sets the handled flag usually ends the walk;
// the close request is also passed on to the later steps.
int LumCompositor::HandleMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  *handled = 0;
  bool pointer = LumIsPointerMessage(msg);
  bool key = LumIsKeyMessage(msg);
  POINT point = LumPointFromLParam(lparam);
  if (pointer) {
    // Pointer positions become relative to this screen before anything below sees them, a modal
    // child included, which subtracts its own corner in turn. On a screen at 10, 20 the point 15,
    // 25 becomes 5, 5.
    PointToLocal(&point);
    lparam = LumLParamFromPoint(point);
  }

  // These exceptions concern the parent itself: news about its child, its timers and painting.
  if (m_modalChild != nullptr && msg != WM_LUM_CHILDOPEN && msg != WM_LUM_CHILDCLOSE && msg != WM_LUM_TIMER &&
      msg != WM_PAINT && msg != WM_ERASEBKGND) {
    int result = m_modalChild->HandleMessage(app, msg, wparam, lparam, handled);
    // Input stops here even if the child ignored it, which is what makes the child modal. Other
    // messages the child leaves unhandled continue to this screen.
    if (*handled || key || pointer) return result;
  }

  if (msg == WM_LUM_CLOSE) {
    LumCompositor* parent = ParentScreen();
    if (m_running == 1) {
      m_running = 0;
      if (parent != nullptr) parent->m_modalChild = nullptr;
      // Posted rather than sent, so this loop can unwind first. The parent link is already cut, so
      // the next request lands on the parent, and so on down to the bottom screen, which destroys
      // the window.
      PostMessageW(app->GetWindow(), WM_LUM_CLOSE, 0, 0);
    } else if (parent != nullptr) {
      parent->m_modalChild = nullptr;
      PostMessageW(app->GetWindow(), WM_LUM_CLOSE, 0, 0);
    } else {
      DestroyWindow(app->GetWindow());
    }
    *handled = 1;
  }

  if (pointer || key) {
    DWORD now = Lum::GetTicks();
    // The tick is shared by all screens. Unsigned subtraction survives the wrap: from 0xFFFFF000
    // to 0x00001000 is 8192 ms, below the limit.
    if (now - s_lastInputTick >= 10000) SendMessageW(app->GetWindow(), WM_PAINT, 0, 0);
    s_lastInputTick = now;
  }

  // While a component holds the capture, hit testing, hover and focus changes are skipped. If it
  // is hidden, disabled or leaves the message unhandled, the screen gets it, not the component
  // under the pointer.
  if (m_capture != nullptr) {
    LumComponent* capture = m_capture;
    if (capture->IsVisible() && !capture->IsDisabled()) {
      int result = capture->HandleMessage(app, msg, wparam, lparam, handled);
      if (*handled) return result;
    }
    return OnMessage(app, msg, wparam, lparam, handled);
  }

  LumComponent* target = nullptr;
  if (pointer) {
    target = HitTest(&point);
    if (target != nullptr && !target->IsHitTestable()) target = nullptr;
  } else if (key && m_focusRing != nullptr) {
    target = m_focusRing->GetFocused();
    if (target != nullptr && !target->IsHitTestable()) target = nullptr;
  }
  if (pointer) {
    // Leave is sent before enter. Hover is kept as an id and looked up again, so a component
    // removed meanwhile is simply not found.
    if (target == nullptr || target->GetId() != m_hoverId) {
      if (m_hoverId != -1)
        if (LumComponent* hovered = GetComponent(m_hoverId)) hovered->SendMessage(WM_LUM_MOUSELEAVE, 0, 0, nullptr);
      m_hoverId = -1;
    }
    if (target != nullptr && target->GetId() != m_hoverId) {
      target->SendMessage(WM_LUM_MOUSEENTER, 0, 0, nullptr);
      m_hoverId = target->GetId();
    }
  }
  if (target != nullptr) {
    // Runs for each message that has a target, before delivery. A pointer that hits nothing leaves
    // the focus where it is.
    ChangeFocus(target, m_focusedId != -1 ? GetComponent(m_focusedId) : nullptr);
    int result = target->HandleMessage(app, msg, wparam, lparam, handled);
    if (*handled) return result;
  }
  return OnMessage(app, msg, wparam, lparam, handled);
}

LumLayer* LumCompositor::CreateLayer(int id) {
  return LumInsertLayer(m_layers, id, this);
}

LumLayer* LumCompositor::FindLayer(int id) const {
  return LumFindLayer(m_layers, id);
}

bool LumCompositor::AddComponent(int layerId, LumComponent* component) {
  return LumAddToLayers(m_layers, this, layerId, component);
}

bool LumCompositor::AttachToLayer(LumLayer* layer, LumComponent* component) {
  return LumAttachToLayer(this, layer, component);
}

LumComponent* LumCompositor::GetComponent(int id) const {
  return LumFindChild(m_layers, id);
}

LumComponent* LumCompositor::HitTest(const POINT* point) const {
  return LumHitTestLayers(m_layers, point);
}

// Hands over the address of m_focusedId, so the shared helper updates the screen's focus id along
// with the ring.
bool LumCompositor::ChangeFocus(LumComponent* newFocus, LumComponent* oldFocus) {
  return LumChangeFocus(m_focusRing, &m_focusedId, newFocus, oldFocus);
}

// The caller owns the returned component. A capture on it is dropped, so no later message is
// routed to something the caller may have deleted.
LumComponent* LumCompositor::RemoveComponent(LumComponent* component) {
  if (component == nullptr || component->GetLayer() == nullptr) return nullptr;
  LumComponent* removed = component->GetLayer()->RemoveById(component->GetId());
  if (removed == m_capture) m_capture = nullptr;
  return removed;
}

void LumCompositor::SetFocusRing(LumFocusRing* ring) {
  // Without this test, setting the current ring again would delete it and keep the dangling
  // pointer.
  if (ring == m_focusRing) return;
  delete m_focusRing;
  m_focusRing = ring;
}
