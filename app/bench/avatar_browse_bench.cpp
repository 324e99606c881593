// BROWSE over 100 JPEGs of 800 x 600: the scan of the documents folder (every file read and
// decoded once), and one page of 15 thumbnails made from the files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/avatar_files.h"
#include "app/avatar_test_pictures.h"
#include "platform/data_folder.h"

namespace {

// The documents folder with the 100 pictures, made once per run.
void MakeFolder() {
  // Both benchmarks call this, in whichever order they are run or filtered; the first call does
  // the work.
  static bool made = false;
  if (made) return;
  made = true;
  // A folder chosen by the user is kept. Otherwise the process id keeps runs at the same time
  // apart.
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    const std::string home = std::filesystem::temp_directory_path() / ("bg-browse-bench-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  const std::string folder = *bg::MapDevicePath(u"\\My Documents");
  // Whatever the mapped folder held is deleted, so leftovers cannot change the count of 100 that
  // the scan benchmark expects.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo%03d.jpg", i);
    // The seed differs for each file, so the pictures differ in colour; 800 x 600 is the largest
    // size the scan accepts.
    avatar_test::Write(folder + name, avatar_test::Jpeg(800, 600, i + 1));
  }
}

void BM_ScanHundredJpegs(benchmark::State& state) {
  MakeFolder();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<AvatarFileEntry>> entries;
    AvatarFiles::Scan(u"\\My Documents", &entries);
    found = entries.size();
  }
  // Checked after the timed loop, on the count of the last scan.
  if (found != 100) state.SkipWithError("the scan did not list the 100 pictures");
}
BENCHMARK(BM_ScanHundredJpegs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PageOfFifteenThumbnails(benchmark::State& state) {
  MakeFolder();
  std::vector<std::unique_ptr<AvatarFileEntry>> entries;
  // The scan stays outside the timed loop, which measures only the thumbnails.
  AvatarFiles::Scan(u"\\My Documents", &entries);
  if (entries.size() < 15) {
    state.SkipWithError("too few pictures");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < 15; ++i) {
      // Each call reads and decodes its file afresh, so one iteration costs 15 decodes and 45
      // scalings.
      AvatarPicture::Sizes sizes = AvatarFiles::MakeThumbnails(*entries[i]);
      benchmark::DoNotOptimize(sizes.large.get());
    }
  }
}
BENCHMARK(BM_PageOfFifteenThumbnails)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
