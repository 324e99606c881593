// LuFile: CreateFileW, ReadFile, WriteFile and friends behind the framework's file interface.
#include "framework/lu_file.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <cstdint>

// Keeps one platform file handle, where null means closed: Open installs it, Close and the
// destructor release it, and the other methods report failure without one. Read and Write merge
// size and count into a single transfer and return bytes, not elements.
LuFile::~LuFile() {
  Lock();
  if (m_file != nullptr) CloseHandle(m_file);
  m_file = nullptr;
  Unlock();
}

void LuFile::Close() {
  Lock();
  if (m_file != nullptr) CloseHandle(m_file);
  m_file = nullptr;
  Unlock();
}

DWORD LuFile::Read(void* buffer, DWORD size, DWORD count) {
  // The product is taken in 64 bits because 0x10000 x 0x10000 would wrap to 0 in a DWORD; here it
  // is refused.
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  if (m_file == nullptr || bytes > 0xFFFFFFFFu) return 0;
  DWORD done = 0;
  if (!ReadFile(m_file, buffer, static_cast<DWORD>(bytes), &done, nullptr)) return 0;
  return done;
}

DWORD LuFile::Write(const void* buffer, DWORD size, DWORD count) {
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  if (m_file == nullptr || bytes > 0xFFFFFFFFu) return 0;
  DWORD done = 0;
  if (!WriteFile(m_file, buffer, static_cast<DWORD>(bytes), &done, nullptr)) return 0;
  return done;
}

bool LuFile::Seek(LONG distance, DWORD method) {
  if (m_file == nullptr) return false;
  return SetFilePointer(m_file, distance, nullptr, method) != 0xFFFFFFFFu;
}

DWORD LuFile::GetPosition() {
  if (m_file == nullptr) return 0xFFFFFFFFu;
  // A move by zero from the current position reports the position without changing it.
  return SetFilePointer(m_file, 0, nullptr, FILE_CURRENT);
}

DWORD LuFile::GetSize() {
  if (m_file == nullptr) return 0xFFFFFFFFu;
  return GetFileSize(m_file, nullptr);
}

bool LuFile::Flush() {
  return m_file != nullptr && FlushFileBuffers(m_file) != FALSE;
}

bool LuFile::SkipByte() {
  Lock();
  bool forward = m_file != nullptr && SetFilePointer(m_file, 1, nullptr, FILE_CURRENT) != 0xFFFFFFFFu;
  if (!forward && m_file != nullptr) SetFilePointer(m_file, -1, nullptr, FILE_CURRENT);
  Unlock();
  return forward;
}

bool LuFile::Open(const WCHAR* path, DWORD access, DWORD shareMode, DWORD creation, DWORD attributes) {
  Lock();
  HANDLE h = CreateFileW(path, access, shareMode, nullptr, creation, attributes, nullptr);
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, which must not reach m_file, as the
  // other methods test only for null.
  bool ok = h != INVALID_HANDLE_VALUE && h != nullptr;
  if (ok) {
    // The old handle is closed only once the new one exists, so a failed Open leaves the earlier
    // file usable.
    if (m_file != nullptr) CloseHandle(m_file);
    m_file = h;
  }
  Unlock();
  return ok;
}
