// Wide printf-style formatting with the handheld's meanings of the conversions.
//
// Conversions: %s wide text (%hs narrow, %ls / %ws wide), %S narrow text (code page 1252),
// %c a wide character (%C narrow), %d %i %u %x %X %o (32 bits; the l modifier also means 32
// bits, as LONG is; ll and I64 mean 64 bits, z size_t), %e %f %g %E %G, %p, %%. Flags - + space #
// 0, width and precision as numbers or *. A null text prints "(null)". An unknown conversion is
// copied as it stands. Output never passes the buffer size given.
#pragma once

#include "platform/win_types.h"

#include <cstdarg>
#include <cstddef>
#include <string>

// Microsoft semantics: writes at most `count` characters; returns the length when it fits
// (terminated only when shorter than count) or -1 when the text was cut.
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);

// C semantics: `size` includes the terminator, the result is always terminated (size > 0);
// returns the length, or -1 when the text was cut.
int vswprintf(WCHAR* buf, size_t size, const WCHAR* format, va_list args);
int swprintf(WCHAR* buf, size_t size, const WCHAR* format, ...);

namespace bg {

// The formatted text as a string.
std::u16string FormatWide(const WCHAR* format, ...);
std::u16string FormatWideV(const WCHAR* format, va_list args);

}  // namespace bg
