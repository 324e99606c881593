// NetMessageReader: bounds-checked reading of the parts of a received club message.
#include "app/net_message_reader.h"

#include "platform/wide_string.h"
#include "transport/net_message.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Reads message parts as C strings and numbers, with GetText(index) as the gate the other readers
// pass through. It returns a pointer into the part only after finding a NUL within the part's
// length, which is what lets strlen, strtol and strtod run without a length. Its null result
// becomes false in the copying and number forms, and GetIntOr turns that into the fallback.
static bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int NetMessageReader::GetType() const {
  return m_message != nullptr ? m_message->GetType() : 0;
}

int NetMessageReader::GetCount() const {
  return m_message != nullptr ? m_message->GetConstDataList().GetCount() : 0;
}

const char* NetMessageReader::GetText(int index) const {
  if (m_message == nullptr || index < 0) return nullptr;
  const ListObjects::ListNode* node = m_message->GetConstDataList().GetNodeAt(index);
  if (node == nullptr || node->data == nullptr || node->length <= 0) return nullptr;
  if (std::memchr(node->data, 0, static_cast<size_t>(node->length)) == nullptr) return nullptr;
  return node->data;
}

bool NetMessageReader::GetText(int index, char* dst, size_t capacity) const {
  if (capacity == 0) return false;
  dst[0] = 0;
  const char* text = GetText(index);
  if (text == nullptr) return false;
  size_t n = std::strlen(text);
  // Keeps one place for the terminator: with capacity 4, "hello" becomes "hel".
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(dst, text, n);
  dst[n] = 0;
  return true;
}

bool NetMessageReader::GetWideText(int index, WCHAR* dst, size_t capacity) const {
  if (capacity == 0) return false;
  dst[0] = 0;
  const char* text = GetText(index);
  if (text == nullptr) return false;
  size_t i = 0;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (; text[i] != 0 && i + 1 < capacity; ++i) dst[i] = bg::FromCodePage1252(static_cast<unsigned char>(text[i]));
  dst[i] = 0;
  return true;
}

bool NetMessageReader::GetInt(int index, int* value) const {
  const char* text = GetText(index);
  if (text == nullptr) return false;
  while (IsBlank(*text)) ++text;
  if (*text == 0) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would make
  // a good number fail.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // long can be wider than int, so 3000000000 may pass strtol and is stopped by the range test.
  if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  while (IsBlank(*end)) ++end;
  // Trailing blanks have been skipped, so "12 " passes and "12 x" fails.
  if (*end != 0) return false;
  *value = static_cast<int>(v);
  return true;
}

int NetMessageReader::GetIntOr(int index, int fallback) const {
  int v = 0;
  return GetInt(index, &v) ? v : fallback;
}

bool NetMessageReader::GetReal(int index, double* value) const {
  const char* text = GetText(index);
  if (text == nullptr) return false;
  while (IsBlank(*text)) ++text;
  if (*text == 0) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Refuses "inf" and "nan", which strtod accepts, and also 1e999, which overflows to infinity.
  if (end == text || !std::isfinite(v)) return false;
  while (IsBlank(*end)) ++end;
  if (*end != 0) return false;
  *value = v;
  return true;
}
