// UTF-16 string helpers (WCHAR is char16_t) and conversions to and from 8-bit text.
//
// The C library's wide functions work on wchar_t (32 bits here); the game's text is UTF-16, so
// these are char16_t overloads under the same names, and the game's calls compile unchanged.
// 8-bit text means Windows code page 1252, the handheld's system code page (0xA9 is U+00A9,
// 0x80 is U+20AC); the five bytes that 1252 leaves undefined map to U+0081 etc. as on Windows.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <string_view>

size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t max);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
// Copies at most n characters and pads with zeros; like the C function it does not terminate
// when src has n or more characters.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
// Case-insensitive comparisons (ASCII and Latin-1 letters).
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
// Upper- or lower-cases in place (ASCII and Latin-1 letters); returns s.
WCHAR* _wcsupr(WCHAR* s);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsdup(const WCHAR* s);  // free() the result

// Number parsing as the C library does it: leading white space, optional sign, digits; no digits
// gives 0; values beyond 32 bits saturate (wcstol) or wrap as on the device (_wtol, _wtoi).
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
LONG _wtol(const WCHAR* s);
int _wtoi(const WCHAR* s);
// Formats value in the given base (2..36) into buf, which must hold 33 characters.
WCHAR* _itow(int value, WCHAR* buf, int radix);
WCHAR* _ltow(LONG value, WCHAR* buf, int radix);

// Windows names of the same helpers.
int lstrlenW(const WCHAR* s);
WCHAR* lstrcpyW(WCHAR* dst, const WCHAR* src);
WCHAR* lstrcatW(WCHAR* dst, const WCHAR* src);
int lstrcmpW(const WCHAR* a, const WCHAR* b);
int lstrcmpiW(const WCHAR* a, const WCHAR* b);

// Code page 1252 <-> UTF-16, with the C library's signatures. wcstombs converts up to n bytes
// (dst null: counts the bytes needed), terminates when room is left, and returns the bytes
// written without the terminator, or (size_t)-1 when a character has no code in 1252.
// mbstowcs converts up to n characters; every byte has a character, so it never fails.
size_t wcstombs(char* dst, const WCHAR* src, size_t n);
size_t mbstowcs(WCHAR* dst, const char* src, size_t n);

#define CP_ACP 0u
#define CP_UTF8 65001u
// CP_ACP (meaning 1252), 1252 and CP_UTF8. cchWideChar / cbMultiByte of -1 include the
// terminator. Returns the count written (or needed, with a zero output size), 0 on failure with
// ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER. Unmappable characters become '?'.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int cchWideChar, char* multi, int cbMultiByte,
                        const char* defaultChar, BOOL* usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* multi, int cbMultiByte, WCHAR* wide, int cchWideChar);

namespace bg {

// Code page 1252 of one character: the byte, or 0 when it has none (U+0000 is byte 0 too).
bool ToCodePage1252(char16_t c, char* out);
char16_t FromCodePage1252(unsigned char b);
// Whole strings; characters without a 1252 code become '?'.
std::string ToCodePage1252(std::u16string_view text);
std::u16string FromCodePage1252(std::string_view text);

// UTF-8 <-> UTF-16 (file names, logs, our tools). Invalid input becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Bounded copy that always terminates (size in characters, including the terminator); returns
// false when the text was cut.
bool CopyWide(WCHAR* dst, size_t size, const WCHAR* src);

}  // namespace bg
