// LuLog: formatted UTF-16 lines with optional time and process prefixes.
#include "framework/lu_log.h"

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/wide_format.h"

#include <cstdarg>

// Formats each message on the stack, then opens the file, seeks to its end, writes the optional
// prefixes and the text, and closes it again. One lock covers the whole of Write, so prefixes and
// message stay together. Stop sends its banner through Write and only then turns the log off.
LuLog::LuLog(const WCHAR* fileName, DWORD flags) : m_flags(flags) {
  int i = 0;
  for (; fileName != nullptr && fileName[i] != 0 && i < 259; ++i) m_fileName[i] = fileName[i];
  m_fileName[i] = 0;
}

void LuLog::WritePiece(const WCHAR* text, int length) {
  if (length > 0) m_file.Write(text, sizeof(WCHAR), static_cast<DWORD>(length));
}

void LuLog::Write(const WCHAR* format, ...) {
  LumMonitorLock lock(&m_lock);
  if (!m_enabled) return;
  WCHAR message[1024];
  va_list args;
  va_start(args, format);
  int length = _vsnwprintf(message, 1024, format, args);
  va_end(args);
  // A negative result means the text was cut; exactly 1024 means it filled the buffer and left no
  // room for the zero.
  if (length < 0 || length >= 1024) return;
  if (!m_file.Open(m_fileName, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL)) return;
  m_file.Seek(0, FILE_END);
  WCHAR prefix[64];
  if (m_flags & LULOG_TIME) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    int n = swprintf(prefix, 64, u"%.2d:%.2d:%.2d:%.3d ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    WritePiece(prefix, n);
  }
  if (m_flags & LULOG_PROCESS) {
    int n = swprintf(prefix, 64, u"(ProcID: 0x%08x) ", GetCurrentProcessId());
    WritePiece(prefix, n);
  }
  WritePiece(message, length);
  m_file.Flush();
  m_file.Close();
}

void LuLog::Stop() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  WCHAR stars[55];
  for (int i = 0; i < 54; ++i) stars[i] = u'*';
  stars[54] = 0;
  Write(u"\r\n/%s\\\r\n", stars);
  Write(u"/* LuLog was stoped on: %02u %02u %04u, at %02u:%02u:%02u:%03u \r\n", t.wDay, t.wMonth, t.wYear, t.wHour,
        t.wMinute, t.wSecond, t.wMilliseconds);
  Write(u"\\%s/\r\n\r\n", stars);
  // The flag falls last, since Write returns at once when it is false and the banner would be
  // lost.
  LumMonitorLock lock(&m_lock);
  m_enabled = false;
}
