// ArtSheet: reading and writing the intermediate picture file.
#include "tools/artsheet/art_sheet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace art {

// Serialises a list of pictures into one flat file and parses it back. WriteSheet builds the whole
// file in memory, signature, entry count, then the records, before it opens anything on disk.
// ReadSheet loads the whole file and walks it with one cursor that GetU32 moves forward. The
// records carry no field tags, so both functions must handle the fields in the same order.
static const char kMagic[] = "ARTSHEET1";

namespace {
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Shifts put the low byte first on every host: 0x0102 is stored as 02 01 00 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// When fewer than four bytes remain, pos and v keep their values. The uint8_t cast stops a signed
// char such as 0xFF from being sign-extended over the higher bytes.
bool GetU32(const std::string& in, size_t& pos, uint32_t& v) {
  if (pos + 4 > in.size()) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}
}  // namespace

bool WriteSheet(const std::string& path, const std::vector<SheetEntry>& entries) {
  // The minus one leaves out the literal's terminating zero, so nine bytes are written.
  std::string out(kMagic, sizeof(kMagic) - 1);
  PutU32(out, uint32_t(entries.size()));
  for (const SheetEntry& e : entries) {
    PutU32(out, uint32_t(e.name.size()));
    out += e.name;
    PutU32(out, uint32_t(e.x));
    PutU32(out, uint32_t(e.y));
    PutU32(out, e.key);
    PutU32(out, uint32_t(e.opacity));
    PutU32(out, e.width);
    PutU32(out, e.height);
    // The pixel length is not stored: the reader works it out as width * height * 3, so bgr must
    // hold exactly that many bytes or the next record is read from the wrong place.
    out.append(reinterpret_cast<const char*>(e.bgr.data()), e.bgr.size());
  }
  // Write to a temporary name and rename, so an interrupted build never leaves
  // a half-written sheet that looks up to date.
  std::string tmp = path + ".tmp";
  File f(fopen(tmp.c_str(), "wb"));
  if (!f) {
    fprintf(stderr, "cannot write %s: %s\n", tmp.c_str(), strerror(errno));
    return false;
  }
  if (fwrite(out.data(), 1, out.size(), f.get()) != out.size()) {
    fprintf(stderr, "short write to %s\n", tmp.c_str());
    return false;
  }
  // Closing flushes the buffered data and must come before the rename, which Windows refuses for
  // an open file.
  f.reset();
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    fprintf(stderr, "cannot rename %s: %s\n", tmp.c_str(), strerror(errno));
    return false;
  }
  return true;
}

bool ReadSheet(const std::string& path, std::vector<SheetEntry>& entries) {
  File f(fopen(path.c_str(), "rb"));
  if (!f) {
    fprintf(stderr, "cannot read %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  std::string in;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) in.append(buf, n);
  size_t pos = sizeof(kMagic) - 1;
  if (in.compare(0, pos, kMagic) != 0) {
    fprintf(stderr, "%s is not an art sheet\n", path.c_str());
    return false;
  }
  uint32_t count;
  if (!GetU32(in, pos, count)) return false;
  // Records gather here first, so a failure halfway leaves the caller's entries untouched.
  std::vector<SheetEntry> read;
  for (uint32_t i = 0; i < count; ++i) {
    SheetEntry e;
    uint32_t len, x, y, op;
    if (!GetU32(in, pos, len) || pos + len > in.size()) return false;
    e.name = in.substr(pos, len);
    pos += len;
    if (!GetU32(in, pos, x) || !GetU32(in, pos, y) || !GetU32(in, pos, e.key) || !GetU32(in, pos, op) ||
        !GetU32(in, pos, e.width) || !GetU32(in, pos, e.height))
      return false;
    // Positions are stored as unsigned words; the cast brings negative ones back, FF FF FF FF
    // becoming -1.
    e.x = int32_t(x);
    e.y = int32_t(y);
    e.opacity = int32_t(op);
    // Widening the first factor makes the product size_t rather than 32-bit. A 2 x 3 picture takes
    // 18 bytes.
    size_t bytes = size_t(e.width) * e.height * 3;
    if (pos + bytes > in.size()) {
      fprintf(stderr, "%s: entry %s is cut short\n", path.c_str(), e.name.c_str());
      return false;
    }
    e.bgr.assign(in.begin() + pos, in.begin() + pos + bytes);
    pos += bytes;
    read.push_back(std::move(e));
  }
  for (auto& e : read) entries.push_back(std::move(e));
  return true;
}

}  // namespace art
