// Runner: the launcher. Starts the program file that its string resource 1 names, from the
// launcher's own folder, and reports a failed start in a message box.
//
// It opens no window of its own, ignores its arguments, passes none on, does not wait for the
// program and always ends with 0.
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/wide_string.h"
#include "platform/window.h"

namespace {

constexpr UINT kProgramNameId = 1;

int StartProgramBeside(HINSTANCE instance) {
  WCHAR path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A cut path has lost its end: the folder it names may not be the launcher's.
  bool startable = length > 0 && length < MAX_PATH;

  // The last backslash ends the folder; the program's name replaces the launcher's after it.
  int slash = static_cast<int>(wcslen(path)) - 1;
  while (slash > 0 && path[slash] != u'\\')
    --slash;
  if (slash < 0 || path[slash] != u'\\')
    startable = false;

  if (startable) {
    WCHAR* name = path + slash + 1;
    const int room = MAX_PATH - (slash + 1);
    const WCHAR* whole = nullptr;
    const int wholeLength = LoadStringW(instance, kProgramNameId, reinterpret_cast<LPWSTR>(&whole), 0);
    LoadStringW(instance, kProgramNameId, name, room);
    // A cut name could name another file.
    if (wholeLength >= room)
      startable = false;
  }

  if (startable && CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr))
    return 0;
  MessageBoxW(nullptr, path, u"File not found", MB_ICONHAND);
  return 0;
}

}  // namespace

int main() {
  return StartProgramBeside(nullptr);
}
