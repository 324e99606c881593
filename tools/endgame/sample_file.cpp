// Files of training samples: the raw TrainingSample records, one after the other.
#include "tools/endgame/sample_file.h"

#include <cstdio>

namespace BG {

// Moves TrainingSample vectors to and from disk as plain memory images, so a file fits only builds
// with the same record layout. Reading appends list entry by list entry; samples of files before a
// failing one stay in out. An empty list or a trailing comma gives an empty name, which fails to
// open.
bool ReadSampleFiles(const std::string& paths, std::vector<TrainingSample>& out) {
  size_t start = 0;
  while (start <= paths.size()) {
    const size_t comma = paths.find(',', start);
    const std::string path = paths.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return false;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0 || size % static_cast<long>(sizeof(TrainingSample)) != 0) {
      std::fprintf(stderr, "%s is not a file of samples (%ld bytes)\n", path.c_str(), size);
      std::fclose(f);
      return false;
    }
    const size_t n = static_cast<size_t>(size) / sizeof(TrainingSample), at = out.size();
    out.resize(at + n);
    const bool ok = std::fread(out.data() + at, sizeof(TrainingSample), n, f) == n;
    std::fclose(f);
    if (!ok) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      // Drops just this file's half-filled records.
      out.resize(at);
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

bool WriteSampleFile(const std::string& path, const std::vector<TrainingSample>& samples) {
  const std::string tmp = path + ".new";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(samples.data(), sizeof(TrainingSample), samples.size(), f) == samples.size();
  // Closing comes first in the expression so that it happens even after a short write; buffered
  // data may fail only here, and then the old file stays.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace BG
