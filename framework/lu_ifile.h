// LuIFile: the framework's abstract file (the sound sources read their data through it).
#pragma once

#include "platform/win_types.h"

class LuIFile {
 public:
  virtual ~LuIFile() = default;
  virtual void Close() = 0;
  // Reads size x count bytes; returns the bytes read (0 on failure).
  virtual DWORD Read(void* buffer, DWORD size, DWORD count) = 0;
  // Writes size x count bytes; returns the bytes written.
  virtual DWORD Write(const void* buffer, DWORD size, DWORD count) = 0;
  // method: FILE_BEGIN 0, FILE_CURRENT 1, FILE_END 2; false when the move fails.
  virtual bool Seek(LONG distance, DWORD method) = 0;
  // 0xFFFFFFFF on failure.
  virtual DWORD GetPosition() = 0;
  virtual DWORD GetSize() = 0;
  virtual bool Flush() = 0;
  // One byte forward (one back when that fails); true when the forward move succeeded.
  virtual bool SkipByte() = 0;
};
