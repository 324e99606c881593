// LumSafeList: a list guarded by its own monitor, for elements handed over between threads.
#pragma once

#include "framework/lum_monitor.h"

#include <atomic>
#include <list>
#include <optional>
#include <type_traits>

namespace Lum {

// Every access takes the monitor's lock. A list of pointers owns them: what it still holds when
// cleared or destroyed is deleted. Any thread.
template <class T>
class LumSafeList : public LumMonitor {
 public:
  LumSafeList() = default;
  ~LumSafeList() override { Clear(); }

  void PushBack(T element) {
    LumMonitorLock lock(this);
    m_list.push_back(element);
    m_size.store(m_list.size(), std::memory_order_release);
  }

  // The oldest element, taken out of the list (it now belongs to the caller); nothing when empty.
  std::optional<T> PopFront() {
    LumMonitorLock lock(this);
    if (m_list.empty()) {
      return std::nullopt;
    }
    T front = m_list.front();
    m_list.pop_front();
    m_size.store(m_list.size(), std::memory_order_release);
    return front;
  }

  // Deletes (for pointers) and removes every element.
  void Clear() {
    LumMonitorLock lock(this);
    if constexpr (std::is_pointer_v<T>) {
      for (T element : m_list) {
        delete element;
      }
    }
    m_list.clear();
    m_size.store(0, std::memory_order_release);
  }

  // Read without the lock: a hint that may be stale by the time it is used.
  size_t GetCount() const { return m_size.load(std::memory_order_acquire); }
  bool IsEmpty() const { return GetCount() == 0; }

 private:
  std::list<T> m_list;  // guarded by the monitor
  std::atomic<size_t> m_size{0};
};

}  // namespace Lum
