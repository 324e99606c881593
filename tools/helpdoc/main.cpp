// helpdoc: turns the help document source (UTF-8) into the program's resource
// (UTF-16 little-endian with a byte-order mark) and checks it on the way:
// the "Help" root with its format attributes, six "Page" elements, the
// version placeholder, and that every Text element uses only characters of
// the bitmap font its face, size and style select in the help screen.
//
// Usage: helpdoc <help.xml> <out.xml>
#include "resources/help_fonts.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char* path, std::string& out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return true;
}

// UTF-8 to UTF-16 code units; false on a malformed sequence.
bool Utf8To16(const std::string& in, std::u16string& out) {
  for (size_t i = 0; i < in.size();) {
    unsigned char c = in[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c >> 5) == 6) cp = c & 0x1F, extra = 1;
    else if ((c >> 4) == 14) cp = c & 0x0F, extra = 2;
    else if ((c >> 3) == 30) cp = c & 0x07, extra = 3;
    else return false;
    if (extra > 0 && i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = in[i + k];
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += 1 + extra;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: helpdoc <help.xml> <out.xml>\n");
    return 2;
  }
  std::string src;
  if (!ReadFile(argv[1], src)) {
    fprintf(stderr, "helpdoc: cannot read %s\n", argv[1]);
    return 1;
  }
  std::u16string text;
  if (!Utf8To16(src, text)) {
    fprintf(stderr, "helpdoc: %s is not UTF-8\n", argv[1]);
    return 1;
  }
  std::vector<std::string> problems = res::CheckHelpDocument(text);
  for (const std::string& p : problems) fprintf(stderr, "helpdoc: %s: %s\n", argv[1], p.c_str());
  if (!problems.empty()) return 1;
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
  }
  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0 || rename(tmp.c_str(), argv[2]) != 0) {
    fprintf(stderr, "helpdoc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
