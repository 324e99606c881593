// LuFile: a file of the platform's file system behind LuIFile, with its own lock.
#pragma once

#include "framework/lu_ifile.h"
#include "framework/lum_monitor.h"

// Closed after construction; Open may be called again after Close. Only Open, Close, SkipByte
// and the destructor take the lock; reads and writes do not (one thread uses a file at a time).
class LuFile : public LuIFile, public Lum::LumMonitor {
 public:
  LuFile() = default;
  ~LuFile() override;

  void Close() override;
  DWORD Read(void* buffer, DWORD size, DWORD count) override;
  DWORD Write(const void* buffer, DWORD size, DWORD count) override;
  bool Seek(LONG distance, DWORD method) override;
  DWORD GetPosition() override;
  DWORD GetSize() override;
  bool Flush() override;
  bool SkipByte() override;
  // CreateFileW with these values (no security, no template); false on failure.
  virtual bool Open(const WCHAR* path, DWORD access, DWORD shareMode, DWORD creation, DWORD attributes);

  bool IsOpen() const { return m_file != nullptr; }

 private:
  HANDLE m_file = nullptr;
};
