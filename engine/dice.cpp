// CDice: the two dice of the current roll.
#include "engine/dice.h"

#include "engine/random.h"

void CDice::Clear() {
  m_first = 0;
  m_second = 0;
}

void CDice::Set(int a, int b) {
  m_first = a > b ? a : b;
  m_second = a > b ? b : a;
}

void CDice::Roll() {
  m_first = static_cast<int32_t>(BG::Random() % 6 + 1);
  m_second = static_cast<int32_t>(BG::Random() % 6 + 1);
}
