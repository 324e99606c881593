// The program that the launcher tests start in place of the game. It writes what it was given
// to the marker file named by RUNNER_STUB_MARKER, then waits RUNNER_STUB_SLEEP_MS (default
// 1000 ms) and writes the file again with a last line "end". Each write replaces the file whole.
//
// Marker lines: "start <CLOCK_MONOTONIC ns>", "arg <argument>" for each argument (the first is
// the program's own path), "cwd <current folder>", "fds <open descriptors, space-separated>".
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return false;
  const bool written = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* marker = std::getenv("RUNNER_STUB_MARKER");
  if (marker == nullptr) return 2;

  std::string text = "start " + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
  for (int i = 0; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
  char cwd[4096];
  text += std::string("cwd ") + (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") + "\n";
  text += "fds";
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(dir)) continue;
      text += std::string(" ") + e->d_name;
    }
    closedir(dir);
  }
  text += "\n";
  if (!WriteWhole(marker, text)) return 1;

  const char* sleep = std::getenv("RUNNER_STUB_SLEEP_MS");
  usleep(static_cast<useconds_t>(sleep != nullptr ? std::atoi(sleep) : 1000) * 1000);
  return WriteWhole(marker, text + "end\n") ? 0 : 1;
}
