// Wide printf-style formatting: parses each conversion and renders numbers through the C library.
#include "platform/wide_format.h"

#include "platform/wide_string.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The cast to unsigned char keeps a byte above 0x7F from being widened as a negative number.
void AppendAscii(std::u16string& out, const char* s) {
  for (; *s; ++s)
    out.push_back(static_cast<unsigned char>(*s));
}

// Width is a minimum: longer text is appended whole, and zero or a negative width adds nothing.
// "ab" at width 5 gets three spaces, after the text when left is set. The length counts UTF-16
// units.
void AppendPadded(std::u16string& out, std::u16string_view text, int width, bool left) {
  const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
  if (!left)
    out.append(static_cast<size_t>(pad), u' ');
  out.append(text);
  if (left)
    out.append(static_cast<size_t>(pad), u' ');
}

// Reads each conversion in the fixed order flags, width, precision, size, type. Each case must
// take exactly the argument type that was passed, or the conversions after it read the wrong
// values. The result has no length limit; the functions that fill a buffer cut it.
std::u16string Render(const WCHAR* format, va_list args) {
  std::u16string out;
  const WCHAR* p = format;
  while (*p) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    // Remembers the percent sign, so that an unknown or unfinished conversion can be copied as
    // written.
    const WCHAR* start = p++;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    std::string flags;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
      flags.push_back(static_cast<char>(*p++));
    int width = -1;
    if (*p == u'*') {
      width = va_arg(args, int);
      // As in C, a negative width argument means left alignment at its absolute value: -5 acts
      // like the flag - with width 5.
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      for (width = 0; *p >= u'0' && *p <= u'9'; ++p)
        width = width * 10 + (*p - u'0');
      // A width written in the format is held to 4096, which the number buffer below has room for.
      if (width > 4096)
        width = 4096;
    }
    int precision = -1;
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        // A negative precision argument stays negative and so counts as none given, as in C. A dot
        // without digits, in the other branch, means precision 0.
        precision = va_arg(args, int);
        ++p;
      } else {
        for (precision = 0; *p >= u'0' && *p <= u'9'; ++p)
          precision = precision * 10 + (*p - u'0');
      }
      if (precision > 4096)
        precision = 4096;
    }
    enum class Size { Default, Short, Char, Long, Wide64, SizeT, Narrow, WideText } size = Size::Default;
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      size = Size::Wide64;
      p += 3;
    } else if (p[0] == u'l' && p[1] == u'l') {
      size = Size::Wide64;
      p += 2;
    } else if (p[0] == u'h' && p[1] == u'h') {
      size = Size::Char;
      p += 2;
    } else if (*p == u'h') {
      size = Size::Short;
      ++p;
    } else if (*p == u'l') {
      size = Size::Long;
      ++p;
    } else if (*p == u'w') {
      size = Size::WideText;
      ++p;
    } else if (*p == u'z' || *p == u'I') {
      size = Size::SizeT;
      ++p;
    } else if (*p == u'L') {
      // L is skipped and changes nothing: the floating-point cases read a double either way.
      ++p;
    }
    // Needed for text, characters and pointers, which are padded here. Other numbers get the flag
    // through the spec string.
    const bool left = flags.find('-') != std::string::npos;
    const WCHAR conv = *p;
    // The format ended inside a conversion. What there is of it is copied, so "100%" stays "100%",
    // and p must not step past the terminator.
    if (!conv) {
      out.append(start, p);
      break;
    }
    ++p;
    char spec[64];
    // Rebuilds the conversion as a narrow format for snprintf, with the length that fits the
    // argument actually read. "%08x" arrives as flag 0 and width 8 and comes out the same; "%ld"
    // comes out as "%d".
    auto makeSpec = [&](const char* length, char type) {
      std::snprintf(spec, sizeof spec, "%%%s%s%s%s%c", flags.c_str(), width > 0 ? std::to_string(width).c_str() : "",
                    precision >= 0 ? ("." + std::to_string(precision)).c_str() : "", length, type);
    };
    char number[4200 + 64];
    switch (conv) {
      case u'd':
      case u'i': {
        if (size == Size::Wide64) {
          makeSpec("ll", 'd');
          std::snprintf(number, sizeof number, spec, va_arg(args, long long));
        } else if (size == Size::SizeT) {
          makeSpec("z", 'd');
          std::snprintf(number, sizeof number, spec, va_arg(args, ptrdiff_t));
        } else {
          // The l modifier lands here too, because LONG is 32 bits while the C library's long may
          // be 64. Short and char values arrive promoted to int and are cut back first, so 65535
          // with %hd prints -1.
          int v = va_arg(args, int);
          if (size == Size::Short)
            v = static_cast<short>(v);
          else if (size == Size::Char)
            v = static_cast<signed char>(v);
          makeSpec("", 'd');
          std::snprintf(number, sizeof number, spec, v);
        }
        AppendAscii(out, number);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        const char type = static_cast<char>(conv);
        if (size == Size::Wide64) {
          makeSpec("ll", type);
          std::snprintf(number, sizeof number, spec, va_arg(args, unsigned long long));
        } else if (size == Size::SizeT) {
          makeSpec("z", type);
          std::snprintf(number, sizeof number, spec, va_arg(args, size_t));
        } else {
          // The same narrowing without a sign: 300 with %hhu prints 44.
          unsigned v = va_arg(args, unsigned);
          if (size == Size::Short)
            v = static_cast<unsigned short>(v);
          else if (size == Size::Char)
            v = static_cast<unsigned char>(v);
          makeSpec("", type);
          std::snprintf(number, sizeof number, spec, v);
        }
        AppendAscii(out, number);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        makeSpec("", static_cast<char>(conv));
        std::snprintf(number, sizeof number, spec, va_arg(args, double));
        AppendAscii(out, number);
        break;
      case u'p':
        // Two uppercase hex digits per byte, so 16 with 8-byte pointers, filled with zeros. Only
        // the width and the left flag are applied on top.
        std::snprintf(number, sizeof number, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
        AppendPadded(out, std::u16string(number, number + std::strlen(number)), width, left);
        break;
      case u'c':
      case u'C': {
        const int v = va_arg(args, int);
        // %C is narrow unless l or w is given, %c is wide unless h is given. The %s and %S case
        // follows the same rule.
        const bool narrow = conv == u'C' ? size != Size::Long && size != Size::WideText : size == Size::Short;
        const char16_t c = narrow ? bg::FromCodePage1252(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
        AppendPadded(out, std::u16string_view(&c, 1), width, left);
        break;
      }
      case u's':
      case u'S': {
        const bool narrow = conv == u'S' ? size != Size::Long && size != Size::WideText : size == Size::Short;
        std::u16string text;
        if (narrow) {
          const char* s = va_arg(args, const char*);
          // The replacement text goes through the precision like any other, so a null with %.2s
          // prints "(n".
          if (!s)
            s = "(null)";
          // With a precision the search stops at that many characters, so the text needs no
          // terminator within them.
          const size_t n = precision >= 0 ? strnlen(s, static_cast<size_t>(precision)) : std::strlen(s);
          text = bg::FromCodePage1252(std::string_view(s, n));
        } else {
          const WCHAR* s = va_arg(args, const WCHAR*);
          if (!s)
            s = u"(null)";
          const size_t n = precision >= 0 ? wcsnlen(s, static_cast<size_t>(precision)) : wcslen(s);
          text.assign(s, n);
        }
        AppendPadded(out, text, width, left);
        break;
      }
      // Prints nothing, but takes its argument so that later conversions stay in step.
      case u'n':
        (void)va_arg(args, void*);  // never writes through a caller's pointer
        break;
      default:
        // Copies from the percent sign through the unknown letter. No argument is taken, since its
        // type is not known.
        out.append(start, p);
        break;
    }
  }
  return out;
}

}  // namespace

// Renders the whole text first and then copies what fits. With count 4, "abcd" returns 4 and gets
// no terminator, while "abcde" stores four characters and returns -1.
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  const std::u16string text = Render(format, args);
  const size_t n = text.size() < count ? text.size() : count;
  std::memcpy(buf, text.data(), n * sizeof(WCHAR));
  if (text.size() < count)
    buf[text.size()] = 0;
  return text.size() <= count ? static_cast<int>(text.size()) : -1;
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf(buf, count, format, args);
  va_end(args);
  return n;
}

// Size 0 leaves no room even for the terminator, so nothing is written. Otherwise one place is
// kept for it: size 5 takes "abcd" from "abcdefgh" and returns -1. Text exactly as long as size is
// cut as well.
int vswprintf(WCHAR* buf, size_t size, const WCHAR* format, va_list args) {
  if (size == 0)
    return -1;
  const std::u16string text = Render(format, args);
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(buf, text.data(), n * sizeof(WCHAR));
  buf[n] = 0;
  return text.size() < size ? static_cast<int>(text.size()) : -1;
}

int swprintf(WCHAR* buf, size_t size, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vswprintf(buf, size, format, args);
  va_end(args);
  return n;
}

namespace bg {

// Rendering uses up args, so a caller that wants to read the arguments again needs its own
// va_copy.
std::u16string FormatWideV(const WCHAR* format, va_list args) {
  return Render(format, args);
}

std::u16string FormatWide(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = Render(format, args);
  va_end(args);
  return text;
}

}  // namespace bg
