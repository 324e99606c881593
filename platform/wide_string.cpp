// UTF-16 string helpers and the code page 1252 and UTF-8 conversions.
#include "platform/wide_string.h"

#include "platform/last_error.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Characters of bytes 0x80..0x9F in code page 1252; undefined bytes map to their C1 control.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Letters 0xE0..0xFE sit 32 above their capitals, just as in ASCII, so 0xE9 becomes 0xC9. The
// division sign 0xF7 lies inside that range and is left out. 0xDF and 0xFF come back unchanged
// because Latin-1 has no capital for them.
char16_t FoldUpper(char16_t c) {
  if (c >= u'a' && c <= u'z')
    return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return static_cast<char16_t>(c - 32);
  return c;
}

char16_t FoldLower(char16_t c) {
  if (c >= u'A' && c <= u'Z')
    return static_cast<char16_t>(c + 32);
  // Without the exception the multiplication sign 0xD7 would fold to the division sign 0xF7, and
  // the two would compare as equal.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return static_cast<char16_t>(c + 32);
  return c;
}

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'z')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z')
    return c - u'A' + 10;
  // 99 exceeds every base up to 36, so the digit loop in ParseNumber stops at the terminator just
  // as it stops at punctuation.
  return 99;
}

// Parses like strtoul: returns the magnitude (saturated at ULLONG_MAX), the sign and the end.
unsigned long long ParseNumber(const WCHAR* s, const WCHAR** end, int base, bool* negative, bool* overflow) {
  const WCHAR* p = s;
  while (IsSpace(*p))
    ++p;
  *negative = false;
  *overflow = false;
  // One sign at most is taken. In "+-5" the minus is then no digit, so nothing is parsed and the
  // value is 0.
  if (*p == u'+' || *p == u'-')
    *negative = *p++ == u'-';
  // The prefix counts only when a hex digit follows it. In "0xg" p stays on the zero, so the value
  // is 0 and the end points at the x.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading zero is not skipped: it is a digit itself, so "0" alone still counts as a
    // number, and "010" gives 8.
    base = p[0] == u'0' ? 8 : 10;
  }
  unsigned long long value = 0;
  const WCHAR* digits = p;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // The test comes before the multiplication, since a wrapped result could not be recognised
    // afterwards. Once saturated, the value keeps failing this test, so the remaining digits are
    // consumed without changing it and the end still lands behind the last one.
    if (value > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
      *overflow = true;
      value = ULLONG_MAX;
    } else if (!*overflow) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
  }
  // Without a digit the end goes back to the very start, before white space and sign. That is how
  // a caller tells "no number" from a parsed 0.
  if (end)
    *end = p == digits ? s : p;
  return value;
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p)
    ++p;
  return static_cast<size_t>(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  // The bound is tested before the read, so s needs no terminator within its first max characters.
  while (n < max && s[n])
    ++n;
  return n;
}

// The loop stores the terminator before it stops, so dst needs room for wcslen(src) + 1
// characters.
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i)
    dst[i] = src[i];
  for (; i < n; ++i)
    dst[i] = 0;
  return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n) {
  WCHAR* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < n && src[i]; ++i)
    d[i] = src[i];
  // Unlike wcsncpy this terminates after a full n characters too, so dst needs room for its old
  // length plus n plus 1.
  d[i] = 0;
  return dst;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  // Order follows the UTF-16 unit values. A string that is a prefix of the other sorts first,
  // because its terminator 0 is below every character.
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i])
      return a[i] < b[i] ? -1 : 1;
    // Both strings end here; going on would read past their terminators.
    if (!a[i])
      return 0;
  }
  return 0;
}

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Folding down rather than up also fixes the order: the underscore (0x5F) sorts before "a"
    // (0x61), although it is above "A" (0x41).
    const char16_t x = FoldLower(a[i]);
    const char16_t y = FoldLower(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
    if (!x)
      return 0;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  // SIZE_MAX takes the limit away; the walk ends at a difference or at the common terminator.
  return _wcsnicmp(a, b, SIZE_MAX);
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Comparing before testing for the end lets a search for character 0 return the position of
    // the terminator.
    if (*s == c)
      return s;
    if (!*s)
      return nullptr;
  }
}

WCHAR* wcschr(WCHAR* s, WCHAR c) {
  // The cast to const picks the other overload; without it this function would call itself.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c)
      found = s;
    if (!*s)
      return found;
  }
}

WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  const size_t n = wcslen(find);
  // This also covers an empty s, for which the loop below would not run and the result would be
  // null.
  if (n == 0)
    return s;
  for (; *s; ++s)
    if (wcsncmp(s, find, n) == 0)
      return s;
  return nullptr;
}

WCHAR* wcsstr(WCHAR* s, const WCHAR* find) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find));
}

WCHAR* _wcsupr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p)
    *p = FoldUpper(*p);
  return s;
}

WCHAR* _wcslwr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p)
    *p = FoldLower(*p);
  return s;
}

WCHAR* _wcsdup(const WCHAR* s) {
  // Room for the terminator is included, so three characters take 8 bytes. The result is null when
  // malloc fails.
  const size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
  if (copy)
    std::memcpy(copy, s, bytes);
  return copy;
}

long wcstol(const WCHAR* s, WCHAR** end, int base) {
  bool negative, overflow;
  const WCHAR* e;
  const unsigned long long v = ParseNumber(s, &e, base, &negative, &overflow);
  if (end)
    *end = const_cast<WCHAR*>(e);
  // LONG range, as on the device.
  if (negative)
    return (overflow || v > 0x80000000ull) ? INT32_MIN : -static_cast<long>(v);
  // The limits are those of a 32-bit LONG even where long is wider: "99999999999" gives
  // 2147483647. A magnitude of 0x80000000 with a minus passes the test above and gives the exact
  // lowest value.
  return (overflow || v > 0x7FFFFFFFull) ? INT32_MAX : static_cast<long>(v);
}

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
  bool negative, overflow;
  const WCHAR* e;
  unsigned long long v = ParseNumber(s, &e, base, &negative, &overflow);
  if (end)
    *end = const_cast<WCHAR*>(e);
  // Saturation is decided before the sign is looked at, so a magnitude beyond 32 bits gives
  // 0xFFFFFFFF with or without a minus.
  if (overflow || v > 0xFFFFFFFFull)
    return 0xFFFFFFFFul;
  const auto v32 = static_cast<uint32_t>(v);
  // The negation stays in 32 bits, so "-1" gives 0xFFFFFFFF and not a 64-bit value.
  return negative ? static_cast<uint32_t>(0u - v32) : v32;
}

LONG _wtol(const WCHAR* s) {
  bool negative, overflow;
  const uint32_t v = static_cast<uint32_t>(ParseNumber(s, nullptr, 10, &negative, &overflow));
  return static_cast<LONG>(negative ? 0u - v : v);
}

int _wtoi(const WCHAR* s) {
  return _wtol(s);
}

// Digits come out lowest first, so they are gathered in tmp and copied backwards. Only a negative
// decimal gets a minus sign; in other bases a signed value shows its 32-bit two's complement
// pattern, so -1 in base 16 gives "ffffffff".
static WCHAR* FormatRadix(long long value, bool isSigned, WCHAR* buf, int radix) {
  if (radix < 2 || radix > 36) {
    // Radix 0 would divide by zero below, and radix 1 would loop without v ever shrinking.
    buf[0] = 0;
    return buf;
  }
  char16_t tmp[66];
  int n = 0;
  const bool negative = isSigned && radix == 10 && value < 0;
  // Unsigned negation is defined even for the lowest value. The mask drops the sign extension to
  // 64 bits, which keeps a base 2 result within 32 digits.
  unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value)
                                  : static_cast<unsigned long long>(value) & (isSigned ? 0xFFFFFFFFull : ~0ull);
  // The body runs before the test so that 0 gives "0" and not an empty string.
  do {
    const int d = static_cast<int>(v % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
    v /= static_cast<unsigned>(radix);
  } while (v);
  WCHAR* p = buf;
  if (negative)
    *p++ = u'-';
  while (n)
    *p++ = tmp[--n];
  *p = 0;
  return buf;
}

WCHAR* _itow(int value, WCHAR* buf, int radix) {
  return FormatRadix(value, true, buf, radix);
}

WCHAR* _ltow(LONG value, WCHAR* buf, int radix) {
  return FormatRadix(value, true, buf, radix);
}

int lstrlenW(const WCHAR* s) {
  // Null is accepted here, whereas wcslen reads through its argument at once.
  return s ? static_cast<int>(wcslen(s)) : 0;
}

WCHAR* lstrcpyW(WCHAR* dst, const WCHAR* src) {
  return wcscpy(dst, src);
}

WCHAR* lstrcatW(WCHAR* dst, const WCHAR* src) {
  return wcscat(dst, src);
}

int lstrcmpW(const WCHAR* a, const WCHAR* b) {
  return wcscmp(a, b);
}

int lstrcmpiW(const WCHAR* a, const WCHAR* b) {
  return _wcsicmp(a, b);
}

namespace bg {

bool ToCodePage1252(char16_t c, char* out) {
  // In these two ranges the byte and the Unicode value are the same number; only 0x80..0x9F needs
  // the table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<char>(c);
    return true;
  }
  // The table is searched backwards: U+20AC is entry 0 and gives 0x80, U+2122 is entry 25 and
  // gives 0x99. When nothing matches, *out stays unset, so callers must check the result before
  // using it.
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == c) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

char16_t FromCodePage1252(unsigned char b) {
  if (b >= 0x80 && b < 0xA0)
    return kHigh1252[b - 0x80];
  return b;
}

std::string ToCodePage1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    char b;
    out.push_back(ToCodePage1252(c, &b) ? b : '?');
  }
  return out;
}

std::u16string FromCodePage1252(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char b : text)
    out.push_back(FromCodePage1252(static_cast<unsigned char>(b)));
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A pair becomes one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    // The extra step of i skips the low half. A high half without a partner falls through to the
    // next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // The lead byte takes the top four bits and each following byte six more: U+20AC splits into
      // 0x2, 0x02 and 0x2C and gives E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a sequence.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1Fu) : extra == 2 ? (b & 0x0Fu) : (b & 0x07u);
    // The whole sequence must lie inside the text. A lone 0xC3 at the end fails here, before the
    // loop could read beyond it.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (cb & 0x3Fu);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // An overlong form decodes below the minimum for its length: 0xC0 0xAF gives 0x2F, less than
    // 0x80. The table is read only while ok holds, when extra is 0..3.
    if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken lead byte survives,
      // and each leftover continuation byte gives its own U+FFFD.
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (c >= 0x10000) {
      // The reverse of the pairing in ToUtf8: 0x1F600 leaves 0xF600, whose top bits 0x3D and low
      // ten bits 0x200 give 0xD83D 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool CopyWide(WCHAR* dst, size_t size, const WCHAR* src) {
  // There is no room even for a terminator, so nothing is written and the result is false even for
  // an empty src.
  if (size == 0)
    return false;
  size_t i = 0;
  for (; i + 1 < size && src[i]; ++i)
    dst[i] = src[i];
  dst[i] = 0;
  // For "abcdef" and size 4 the loop stops at "d", so dst holds "abc" and the result is false.
  return src[i] == 0;
}

}  // namespace bg

size_t wcstombs(char* dst, const WCHAR* src, size_t n) {
  size_t written = 0;
  for (const WCHAR* p = src; *p; ++p) {
    char b;
    if (!bg::ToCodePage1252(*p, &b))
      return static_cast<size_t>(-1);
    if (dst) {
      // The limit applies only with a destination; when dst is null the whole string is counted
      // and n is ignored.
      if (written == n)
        return written;
      dst[written] = b;
    }
    ++written;
  }
  if (dst && written < n)
    dst[written] = 0;
  return written;
}

size_t mbstowcs(WCHAR* dst, const char* src, size_t n) {
  size_t written = 0;
  for (const char* p = src; *p; ++p) {
    if (dst) {
      if (written == n)
        return written;
      dst[written] = bg::FromCodePage1252(static_cast<unsigned char>(*p));
    }
    ++written;
  }
  if (dst && written < n)
    dst[written] = 0;
  return written;
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* wide, int cchWideChar, char* multi, int cbMultiByte,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if (!wide || cchWideChar == 0 || cbMultiByte < 0 || (codePage != CP_ACP && codePage != 1252 && codePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length takes in the terminator, which is then converted and counted. With an
  // explicit length the output has a terminator only if the input range contains one.
  const size_t len = cchWideChar < 0 ? wcslen(wide) + 1 : static_cast<size_t>(cchWideChar);
  const std::u16string_view text(wide, len);
  std::string out;
  // This can turn true only for code page 1252; in UTF-8 an unpaired surrogate becomes U+FFFD and
  // is not reported.
  bool usedDefault = false;
  if (codePage == CP_UTF8) {
    out = bg::ToUtf8(text);
  } else {
    for (char16_t c : text) {
      char b;
      if (!bg::ToCodePage1252(c, &b)) {
        b = defaultChar ? *defaultChar : '?';
        usedDefault = true;
      }
      out.push_back(b);
    }
  }
  if (usedDefaultChar)
    *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cbMultiByte == 0)
    return static_cast<int>(out.size());
  // All or nothing: the text is converted completely first, so a buffer that is too small is left
  // untouched.
  if (out.size() > static_cast<size_t>(cbMultiByte)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(multi, out.data(), out.size());
  return static_cast<int>(out.size());
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* multi, int cbMultiByte, WCHAR* wide, int cchWideChar) {
  if (!multi || cbMultiByte == 0 || cchWideChar < 0 || (codePage != CP_ACP && codePage != 1252 && codePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t len = cbMultiByte < 0 ? std::strlen(multi) + 1 : static_cast<size_t>(cbMultiByte);
  const std::string_view text(multi, len);
  const std::u16string out = codePage == CP_UTF8 ? bg::FromUtf8(text) : bg::FromCodePage1252(text);
  if (cchWideChar == 0)
    return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Sizes in this interface count characters, while memcpy counts bytes.
  std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}
