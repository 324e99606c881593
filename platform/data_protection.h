// Data protection: CryptProtectData and CryptUnprotectData on libsodium's secret box.
//
// The key is per user: 32 random bytes created on first use in the data folder
// ("protect.key", mode 0600). A blob is "BGDP", a version byte, a 24-byte nonce and the
// authenticated ciphertext of the description and the data; the optional entropy is mixed into
// the key, so it must be given again to unprotect. A changed, cut or foreign blob, or other
// entropy, fails cleanly with ERROR_INVALID_DATA; no secret is ever written in the clear.
// Omitted: prompts, the flags (accepted and ignored), machine-wide keys.
#pragma once

#include "platform/win_types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;
struct CRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u

// The output blob (and the description of CryptUnprotectData) are allocated with LocalAlloc;
// the caller frees them with LocalFree. FALSE with the last error set on failure.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
