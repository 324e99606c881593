// LumMonitor: an unnamed Win32-style mutex.
#include "framework/lum_monitor.h"

#include "platform/kernel.h"

namespace Lum {

// Wraps a mutex handle; when the handle is null, after a failed creation or after Close, Lock and
// Unlock do nothing.
LumMonitor::LumMonitor() : m_mutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

LumMonitor::~LumMonitor() {
  Close();
}

void LumMonitor::Lock() {
  if (m_mutex != nullptr) WaitForSingleObject(m_mutex, INFINITE);
}

void LumMonitor::Unlock() {
  if (m_mutex != nullptr) ReleaseMutex(m_mutex);
}

void LumMonitor::Close() {
  if (m_mutex != nullptr) CloseHandle(m_mutex);
  m_mutex = nullptr;
}

}  // namespace Lum
