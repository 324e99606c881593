// LuLog: a line log in UTF-16, the file opened and closed for every line.
#pragma once

#include "framework/lu_file.h"
#include "framework/lum_monitor.h"

// Flags of LuLog.
enum LuLogFlags : DWORD {
  LULOG_TIME = 2,     // prefix each line with the local time "hh:mm:ss:mmm "
  LULOG_PROCESS = 4,  // prefix each line with "(ProcID: 0x%08x) "
};

// Any thread: whole lines are atomic with respect to each other.
class LuLog {
 public:
  // `fileName` is a device path (cut to 259 characters).
  LuLog(const WCHAR* fileName, DWORD flags);
  virtual ~LuLog() = default;
  LuLog(const LuLog&) = delete;
  LuLog& operator=(const LuLog&) = delete;

  // Appends one formatted line (the format supplies its own line ends). A message that does not
  // fit 1024 wide characters with its terminating zero, or whose file cannot be opened, is
  // dropped silently.
  void Write(const WCHAR* format, ...);
  // Writes the stop banner and disables the log.
  void Stop();
  bool IsEnabled() const { return m_enabled; }
  const WCHAR* GetFileName() const { return m_fileName; }

 private:
  void WritePiece(const WCHAR* text, int length);

  Lum::LumMonitor m_lock;
  WCHAR m_fileName[260] = {};
  bool m_enabled = true;
  LuFile m_file;
  DWORD m_flags = 0;
};
