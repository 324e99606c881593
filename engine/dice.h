// CDice: the two dice of the current roll.
#pragma once

#include <cstdint>

// Two die values in order, first and second; 0 means no value.
class CDice {
 public:
  void Clear();
  // Stores the higher of a and b first.
  void Set(int a, int b);
  // Rolls both dice with the engine's generator (BG::Random % 6 + 1), first then second; not
  // ordered.
  void Roll();
  int GetFirst() const { return m_first; }
  int GetSecond() const { return m_second; }
  // Raw writes for the board (SetDie); no ordering.
  void SetFirst(int value) { m_first = value; }
  void SetSecond(int value) { m_second = value; }

 private:
  int32_t m_first = 0;
  int32_t m_second = 0;
};
