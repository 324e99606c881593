// LumFocusRing: the focus order of a container's components and the focused index.
#pragma once

#include <vector>

class LumComponent;

// Does not own its components.
class LumFocusRing {
 public:
  // The focused component when it can take focus, else null.
  LumComponent* GetFocused() const;
  // False when the component is not in the ring or cannot take focus.
  bool SetFocus(LumComponent* component);
  // Moves the focus by |n| members that can take it, forward for n > 0, backward for n < 0;
  // stops after one full pass when no member can take it.
  void Advance(int n);
  void Add(LumComponent* component) { m_components.push_back(component); }
  void Remove(LumComponent* component);
  int GetFocusedIndex() const { return m_focused; }
  int GetCount() const { return static_cast<int>(m_components.size()); }

 private:
  std::vector<LumComponent*> m_components;  // not owned
  int m_focused = -1;
};
