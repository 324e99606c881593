// LumFocusRing: focus lookup and stepping through the ring.
#include "framework/lum_focus_ring.h"

#include "framework/lum_component.h"

#include <algorithm>
#include <cstdlib>

// A focused component that cannot take the focus at present yields null, but the index stays, so
// it counts as focused again once it can.
LumComponent* LumFocusRing::GetFocused() const {
  if (m_focused < 0 || m_focused >= GetCount()) return nullptr;
  LumComponent* c = m_components[static_cast<size_t>(m_focused)];
  return c->CanTakeFocus() ? c : nullptr;
}

bool LumFocusRing::SetFocus(LumComponent* component) {
  auto it = std::find(m_components.begin(), m_components.end(), component);
  if (it == m_components.end() || !component->CanTakeFocus()) return false;
  m_focused = static_cast<int>(it - m_components.begin());
  return true;
}

// Counts only components that can take the focus, and wraps: with 4 entries, a step of 1 from
// index 3 gives (3 + 1 + 4) % 4 = 0.
void LumFocusRing::Advance(int n) {
  int count = GetCount();
  if (count == 0 || n == 0) return;
  int step = n > 0 ? 1 : -1;
  int remaining = std::abs(n);
  int index = m_focused;
  // From index -1 a step of -1 lands on count - 2, as (index + step + count) mod count gives.
  int sinceLastHit = 0;
  // The miss counter ends the search when no component can take the focus; m_focused then keeps
  // its value.
  while (remaining > 0 && sinceLastHit <= count) {
    index = ((index + step + count) % count + count) % count;
    ++sinceLastHit;
    if (m_components[static_cast<size_t>(index)]->CanTakeFocus()) {
      m_focused = index;
      --remaining;
      sinceLastHit = 0;
    }
  }
}

void LumFocusRing::Remove(LumComponent* component) {
  auto it = std::find(m_components.begin(), m_components.end(), component);
  if (it == m_components.end()) return;
  int index = static_cast<int>(it - m_components.begin());
  m_components.erase(it);
  // Later entries move down by one: with focus at 3, removing entry 1 makes it 2. Removing the
  // focused entry leaves none.
  if (m_focused == index) m_focused = -1;
  else if (m_focused > index) --m_focused;
}
