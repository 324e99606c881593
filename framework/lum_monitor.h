// LumMonitor: a mutex object, the lock of every framework object used by more than one thread.
#pragma once

#include "platform/win_types.h"

namespace Lum {

// An unnamed mutex that nobody owns at first; recursive for the thread that holds it. Any thread.
class LumMonitor {
 public:
  LumMonitor();
  virtual ~LumMonitor();
  LumMonitor(const LumMonitor&) = delete;
  LumMonitor& operator=(const LumMonitor&) = delete;

  // Waits without a time-out.
  void Lock();
  void Unlock();
  // Closes the handle (also done by the destructor).
  void Close();

 private:
  HANDLE m_mutex = nullptr;
};

// Holds a monitor's lock for a scope.
class LumMonitorLock {
 public:
  explicit LumMonitorLock(LumMonitor* monitor) : m_monitor(monitor) { m_monitor->Lock(); }
  ~LumMonitorLock() { m_monitor->Unlock(); }
  LumMonitorLock(const LumMonitorLock&) = delete;
  LumMonitorLock& operator=(const LumMonitorLock&) = delete;

 private:
  LumMonitor* m_monitor;  // not owned; outlives the scope
};

}  // namespace Lum

using Lum::LumMonitor;
using Lum::LumMonitorLock;
