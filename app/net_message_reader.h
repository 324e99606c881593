// NetMessageReader: bounds-checked reading of the parts of a received club message.
#pragma once

#include "platform/win_types.h"

#include <cstddef>

class NetMessage;

// Parts are numbered from 0; a text part is 8-bit text that must end with a NUL inside the
// part, numbers travel as decimal text. Every accessor checks that the part exists and is well
// formed and reports failure instead of reading past the part. The message is not owned and
// must outlive the reader. The online screens and the screen base's chat relay use it.
class NetMessageReader {
 public:
  explicit NetMessageReader(const NetMessage* message) : m_message(message) {}

  int GetType() const;
  int GetCount() const;
  // The text of the part, or null when the part is missing or holds no NUL.
  const char* GetText(int index) const;
  // Copies the text, cut to capacity - 1 bytes and terminated; false (dst empty) when missing.
  bool GetText(int index, char* dst, size_t capacity) const;
  // The text turned from code page 1252 into wide characters, cut to capacity - 1 characters
  // and terminated; false (dst empty) when missing.
  bool GetWideText(int index, WCHAR* dst, size_t capacity) const;
  // A decimal integer (optional sign, blanks around it allowed) within the range of int;
  // false when missing or not such a number (value untouched).
  bool GetInt(int index, int* value) const;
  // The integer, or `fallback` when GetInt fails.
  int GetIntOr(int index, int fallback) const;
  // A decimal real number ("12.5", "-3", "1e3"); false when missing or not a finite number.
  bool GetReal(int index, double* value) const;

 private:
  const NetMessage* m_message;  // not owned
};
