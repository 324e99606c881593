// FuzzInput: takes typed values off the front of a fuzz input, for targets that need a few
// choices besides the bytes they parse (builds with g++ too, where libFuzzer's helper is missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bg::fuzz {

// Keeps a value computed from decoded data, so that the reads that made it are not optimised away.
template <class T>
inline void Keep(const T& value) {
  asm volatile("" : : "r"(value) : "memory");
}

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

  // 0 once the input is used up.
  uint8_t Byte() {
    if (m_size == 0) {
      return 0;
    }
    --m_size;
    return *m_data++;
  }
  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = (value << 8) | Byte();
    }
    return value;
  }
  bool Flag() { return (Byte() & 1) != 0; }
  // Up to `count` bytes (fewer at the end).
  std::string_view Take(size_t count) {
    if (count > m_size) {
      count = m_size;
    }
    std::string_view part(reinterpret_cast<const char*>(m_data), count);
    m_data += count;
    m_size -= count;
    return part;
  }
  // The bytes up to the next `separator` (dropped) or the end.
  std::string_view TakeUntil(char separator) {
    std::string_view rest = Rest();
    size_t at = rest.find(separator);
    if (at == std::string_view::npos) {
      return Take(m_size);
    }
    std::string_view part = Take(at);
    Take(1);
    return part;
  }
  std::string_view Rest() const { return std::string_view(reinterpret_cast<const char*>(m_data), m_size); }
  size_t Remaining() const { return m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace bg::fuzz
