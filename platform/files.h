// Files and folders of the device, kept in the data folder (see data_folder.h).
//
// Device paths map into the data folder; a path that would leave it fails with
// ERROR_ACCESS_DENIED. Reproduced: the creation dispositions, access rights and share modes
// (checked between handles of this process), the Win32 results and last errors. Omitted:
// overlapped I/O, security, file times other than the last write, the alternate (8.3) names.
// Linux calls retry EINTR.
#pragma once

#include "platform/kernel.h"
#include "platform/win_types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#ifndef ERROR_SHARING_VIOLATION
#define ERROR_SHARING_VIOLATION 32L
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_DIR_NOT_EMPTY
#define ERROR_DIR_NOT_EMPTY 145L
#endif

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// INVALID_HANDLE_VALUE on failure. OPEN_ALWAYS and CREATE_ALWAYS on an existing file set
// ERROR_ALREADY_EXISTS (and still succeed). A folder cannot be opened (ERROR_ACCESS_DENIED).
// Sharing: opening a file that another handle of this process holds with a share mode that
// does not allow the new access (or the reverse) fails with ERROR_SHARING_VIOLATION.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Synchronous only (overlapped must be null). ReadFile at the end gives TRUE with 0 bytes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Returns the new position's low 32 bits (high bits to *distanceHigh when given);
// INVALID_SET_FILE_POINTER with ERROR_NEGATIVE_SEEK before the start. Beyond the end is allowed.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
// Makes the written data durable (fsync).
BOOL FlushFileBuffers(HANDLE file);

BOOL DeleteFileW(LPCWSTR path);
// FALSE with ERROR_ALREADY_EXISTS when the folder exists.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
// FALSE with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// MOVEFILE_REPLACE_EXISTING replaces an existing target in one step (rename(2)), so that a
// reader sees the old or the new file, never neither; without it, as MoveFileW.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
DWORD GetFileAttributesW(LPCWSTR path);

// Lists the folder of `pattern` ("\My Documents\*.*"); the last component is a pattern with *
// and ? that matches names ignoring case ("*.*" matches every name). Names are returned sorted,
// without "." and ".."; names that start with '.' carry FILE_ATTRIBUTE_HIDDEN. A symbolic link
// is listed as what it points to, with FILE_ATTRIBUTE_REPARSE_POINT added (a dangling one is left out).
// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND when the folder cannot be listed, or
// ERROR_FILE_NOT_FOUND when nothing matches. FindNextFileW: FALSE with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE search);

// The program file's own path (every module is the program: there are no DLLs of ours that
// ask), as a host path with '\' separators
// ("\usr\lib\backgammon\Backgammon"); it is not inside the data folder. Cut to size - 1
// characters with ERROR_INSUFFICIENT_BUFFER when too long; returns the characters written.
// 0 with ERROR_BAD_PATHNAME when the host path itself holds a backslash.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace bg {

// Fault injection for tests: the nth WriteFile from now (1 = the next one) fails with
// ERROR_DISK_FULL, writing nothing; 0 switches the fault off. Returns whether it has fired.
void FailNthFileWrite(int n);
bool FileWriteFaultFired();

}  // namespace bg
