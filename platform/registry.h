// The registry: keys and values of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER in file stores.
//
// Each root key is one file in the data folder ("registry/HKEY_LOCAL_MACHINE.reg"), checked by
// a CRC. Every change rewrites the file atomically and durably: the new contents go to a
// temporary file, which is flushed, renamed over the store, and the folder flushed; a crash at
// any moment leaves the old or the new store. A damaged store is reported on stderr and set
// aside (renamed with the suffix ".damaged"), never overwritten; the root then starts empty.
// Reproduced: key and value names ignore case; the functions return their error code (they do
// not set the last error), as the device's do. Omitted: security, classes, volatile keys,
// enumeration, notifications, key deletion.
#pragma once

#include "platform/win_types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;

// ERROR_FILE_NOT_FOUND when the key does not exist; ERROR_INVALID_HANDLE for a bad parent.
// Leading backslashes of the subkey are ignored; an empty subkey opens the parent again.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens or creates the key and every missing key above it; *disposition tells which.
// ERROR_CANTWRITE when the store cannot be written (nothing changes).
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// With data null and size given: the size in bytes. A buffer too small: ERROR_MORE_DATA with
// the needed size in *size (the buffer is left alone). A missing value: ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Stores the bytes as given (REG_SZ: the caller includes the terminator in the size).
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);

namespace bg::registry {

// Fault injection for tests, counted over store writes (one per change).
enum class Fault {
  None,
  FailWrite,           // the nth store write fails before anything is written
  TornWrite,           // the nth store write dies halfway through the temporary file
  CrashBeforeRename,   // the nth store write dies after the temporary file, before the rename
};
// Arms `fault` for the nth store write from now (1 = the next). The failed call returns
// ERROR_CANTWRITE and memory keeps the old contents; what is on disk is what a crash at that
// point would leave.
void InjectFault(Fault fault, int n);
bool FaultFired();

// Forgets the stores held in memory, so the next call reads the files again, as a new start
// of the program would. Open key handles stay valid.
void ReloadForTests();

}  // namespace bg::registry
