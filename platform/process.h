// CreateProcessW: starts a program file as a new process, in the form the launcher calls it.
//
// Reproduced: the application name as the program's path in the platform's '\' form (turned
// back into the host path), started with posix_spawn with that path as its only argument, the
// caller's environment and current folder, and no descriptor of the caller's but the standard
// three; the call returns once the program runs and never waits for it. FALSE with the last
// error ERROR_FILE_NOT_FOUND (no such file or folder), ERROR_PATH_NOT_FOUND (a file where a
// folder should be), ERROR_ACCESS_DENIED (not executable, or a folder) or
// ERROR_BAD_EXE_FORMAT (no program).
// Omitted: a command line, security attributes, handle inheritance, creation flags, another
// environment or folder, startup and process information (a call with any of them fails with
// ERROR_INVALID_PARAMETER); with no process handle the program is never reaped by the caller,
// which for the launcher ends at once and leaves it to the system.
#pragma once

#include "platform/kernel.h"
#include "platform/win_types.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

struct STARTUPINFOW;
using LPSTARTUPINFOW = STARTUPINFOW*;
struct PROCESS_INFORMATION;
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
