// CreateProcessW over posix_spawn.
#include "platform/process.h"

#include "platform/last_error.h"
#include "platform/wide_string.h"

#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <cerrno>
#include <string>

// Starts a program through posix_spawn and reports the outcome as a Win32 result and last error.
// CreateProcessW first refuses any argument it does not support, then turns the path into host
// form, prepares the child's descriptors and signals, and spawns. A failure number passes through
// SpawnErrorToWin32 to become the last error.
extern char** environ;

namespace {

// Takes the number posix_spawn returns, not errno. Numbers without a case of their own become
// ERROR_INVALID_FUNCTION.
DWORD SpawnErrorToWin32(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
      return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
      return ERROR_BAD_PATHNAME;
    case ENOMEM:
    case E2BIG:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (applicationName == nullptr || applicationName[0] == 0 || commandLine != nullptr || processAttributes != nullptr ||
      threadAttributes != nullptr || inheritHandles || creationFlags != 0 || environment != nullptr ||
      currentDirectory != nullptr || startupInfo != nullptr || processInformation != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = bg::ToUtf8(applicationName);
  // For example, \bin\true becomes /bin/true.
  std::replace(path.begin(), path.end(), '\\', '/');

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (posix_spawnattr_init(&attributes) != 0) {
    // The file actions already exist at this point, so this early return has to release them
    // itself.
    posix_spawn_file_actions_destroy(&actions);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Only the standard three descriptors pass, and the program starts with every signal at its
  // default and none blocked, whatever the caller had set for itself.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
  // reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The mask and the default set take effect only with these flags.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn reports a failed exec (missing file, no execute right, no program) itself.
  int error;
  do {
    error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  } while (error == EINTR);
  // Both objects are released before the result is looked at, so success and failure share one
  // cleanup.
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    SetLastError(SpawnErrorToWin32(error));
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
