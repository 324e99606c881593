// K7AvatarCollector: built-ins, the user's avatar file, removal, damaged files and failed writes.
#include "app/k7_avatar_collector.h"

#include "app/k7_test_support.h"
#include "framework/lu_surface.h"
#include "framework/lum_skin.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Runs the avatar store against real files in a fresh folder and compares the bytes before and
// after. The store reads its file in the constructor and writes it in the destructor, so a test
// writes its input first, then builds the store, and uses an inner scope where it wants to see the
// destructor's result. Loops over several cases call SetUp again to get an empty folder for each
// round.
constexpr size_t kRecord = K7AvatarCollector::kRecordSize;

// A record of a byte pattern that differs with the seed.
std::vector<BYTE> Record(int seed) {
  std::vector<BYTE> r(kRecord);
  // Seed 1 starts 31, 38, 45 and seed 2 starts 62, 69, 76. The two differ at every position, so
  // swapped or shifted records show up in a comparison.
  for (size_t i = 0; i < kRecord; ++i) r[i] = static_cast<BYTE>((i * 7 + static_cast<size_t>(seed) * 31) & 0xFF);
  return r;
}

class K7AvatarCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = k7test::FreshDataFolder();
    // The store creates only its file, not the folder around it, so the folder has to exist first.
    std::filesystem::create_directories(m_home + "/My Documents");
    ASSERT_TRUE(m_faces.Load(nullptr, 105)) << m_faces.GetLoadError();
  }
  std::string FilePath() const { return m_home + "/My Documents/BackgammonAvatar.storage"; }
  // A missing file reads as an empty vector, just like an empty one; where the difference matters,
  // the test asks the file system.
  std::vector<BYTE> ReadAvatarFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Replaces whatever the file held. The stream closes on return, so the store can open the file
  // afterwards.
  void WriteAvatarFile(const std::vector<BYTE>& bytes) const {
    std::ofstream out(FilePath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  std::string m_home;
  // Owns the large built-in images, so it has to outlive the stores; those are locals of the test
  // bodies and go first.
  LumSkin m_faces;
};

TEST_F(K7AvatarCollectorTest, NoFileGivesTheBuiltInsAndAnEmptyFile) {
  {
    K7AvatarCollector store(&m_faces);
    ASSERT_EQ(store.GetCount(), 12);
    // The same pointer, not a copy: the large built-ins stay the skin's.
    EXPECT_EQ(store.GetLargeAvatar(3), m_faces.GetImage("avatar03L"));
    EXPECT_EQ(store.GetMediumAvatar(3)->GetWidth(), 37);
    EXPECT_EQ(store.GetMediumAvatar(3)->GetHeight(), 28);
    EXPECT_EQ(store.GetSmallAvatar(3)->GetWidth(), 25);
    EXPECT_EQ(store.GetSmallAvatar(3)->GetHeight(), 19);
    // One below the range, the first index past the 12 built-ins, and one far outside.
    for (int index : {-1, 12, 100}) {
      SCOPED_TRACE(index);
      EXPECT_EQ(store.GetLargeAvatar(index), store.GetLargeAvatar(0));
      EXPECT_EQ(store.GetMediumAvatar(index), store.GetMediumAvatar(0));
      EXPECT_EQ(store.GetSmallAvatar(index), store.GetSmallAvatar(0));
    }
    // Checked while the store is alive, because loading already creates the file; the size after
    // the scope shows that the destructor added nothing.
    EXPECT_TRUE(std::filesystem::exists(FilePath()));
  }
  EXPECT_EQ(std::filesystem::file_size(FilePath()), 0u);
}

TEST_F(K7AvatarCollectorTest, TwoRecordsLoadAndSaveByteIdentical) {
  std::vector<BYTE> file = Join({Record(1), Record(2)});
  WriteAvatarFile(file);
  {
    K7AvatarCollector store(&m_faces);
    ASSERT_EQ(store.GetCount(), 14);
    EXPECT_EQ(store.GetLargeAvatar(13)->GetWidth(), 68);
    EXPECT_EQ(store.GetMediumAvatar(13)->GetWidth(), 40);
    EXPECT_EQ(store.GetMediumAvatar(13)->GetHeight(), 31);
    EXPECT_EQ(store.GetSmallAvatar(13)->GetWidth(), 27);
    EXPECT_EQ(store.GetSmallAvatar(13)->GetHeight(), 21);
    EXPECT_EQ(store.SaveUserAvatars(), 1);
    EXPECT_EQ(ReadAvatarFile(FilePath()), file);
  }
  EXPECT_EQ(ReadAvatarFile(FilePath()), file) << "the destructor's save changes nothing";
}

TEST_F(K7AvatarCollectorTest, TheUndrawnEdgeOfScaledUserImagesIsCleared) {
  // An all-white picture makes any undrawn pixel stand out as black in the scaled copies.
  WriteAvatarFile(std::vector<BYTE>(kRecord, 0xFF));
  K7AvatarCollector store(&m_faces);
  ASSERT_EQ(store.GetCount(), 13);
  struct Case {
    const char* id;
    LuSurface* image;
  } cases[] = {{"medium", store.GetMediumAvatar(12)}, {"small", store.GetSmallAvatar(12)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int w = c.image->GetWidth(), h = c.image->GetHeight();
    // For the 40 x 31 copy the probes are (39, 15) on the right edge, (20, 30) on the bottom edge
    // and (20, 15) in the middle. The mask drops the bits above the 24-bit colour.
    EXPECT_EQ(c.image->GetPixel(w - 1, h / 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.image->GetPixel(w / 2, h - 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.image->GetPixel(w / 2, h / 2) & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST_F(K7AvatarCollectorTest, RemoveMovesTheLaterAvatarsDown) {
  WriteAvatarFile(Join({Record(1), Record(2)}));
  K7AvatarCollector store(&m_faces);
  ASSERT_EQ(store.GetCount(), 14);
  LuSurface* thirteen = store.GetLargeAvatar(13);
  // 11 is the last built-in and 14 is one past the end, so both are refused and the count stays.
  EXPECT_EQ(store.RemoveAvatar(11), 0);
  EXPECT_EQ(store.RemoveAvatar(14), 0);
  EXPECT_EQ(store.GetCount(), 14);
  EXPECT_EQ(store.RemoveAvatar(12), 1);
  EXPECT_EQ(store.GetCount(), 13);
  // The same surface must turn up one index lower, so removal moves pointers and does not rebuild
  // images.
  EXPECT_EQ(store.GetLargeAvatar(12), thirteen);
  EXPECT_EQ(store.SaveUserAvatars(), 1);
  EXPECT_EQ(ReadAvatarFile(FilePath()), Record(2));
}

TEST_F(K7AvatarCollectorTest, DamagedFilesLoadWhatIsWholeAndAreSetAside) {
  // The first file has 10200 + 5000 bytes: one whole record loads, which gives 13. The second
  // consists of whole records and is refused for its size alone, which leaves 12.
  struct Case {
    const char* id;
    std::vector<BYTE> file;
    int count;
  } cases[] = {
      {"short last record", Join({Record(1), std::vector<BYTE>(5000, 9)}), 13},
      {"too large to hold", std::vector<BYTE>(K7AvatarCollector::kMaxFileSize + kRecord, 3), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetUp();
    WriteAvatarFile(c.file);
    {
      K7AvatarCollector store(&m_faces);
      EXPECT_EQ(store.GetCount(), c.count);
      // The destructor saves a second time after this, and that save must not set the fresh file
      // aside as well.
      EXPECT_EQ(store.SaveUserAvatars(), 1);
    }
    EXPECT_EQ(ReadAvatarFile(m_home + "/My Documents/BackgammonAvatar.storage.damaged1"), c.file)
        << "nothing stored is lost";
    // Only the loaded records are written back: 10200 bytes in the first case and none in the
    // second.
    EXPECT_EQ(std::filesystem::file_size(FilePath()), static_cast<size_t>(c.count - 12) * kRecord);
  }
  EXPECT_EQ(K7ReadAvatarFileLayout(2 * kRecord + 1).records, 2u);
  EXPECT_EQ(K7ReadAvatarFileLayout(2 * kRecord + 1).trailingBytes, 1u);
  EXPECT_TRUE(K7ReadAvatarFileLayout(K7AvatarCollector::kMaxFileSize + 1).tooLarge);
}

TEST_F(K7AvatarCollectorTest, AFailedWriteKeepsTheOldFile) {
  std::vector<BYTE> old = Join({Record(1), Record(2)});
  // Each round makes a later write step fail. The loop ends with the first round in which the
  // fault is not reached, so each step has failed once by then.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    SetUp();
    WriteAvatarFile(old);
    K7AvatarCollector store(&m_faces);
    // Keeps the explicit call below the only save in the round.
    store.SetSaveOnDestroy(false);
    ASSERT_EQ(store.RemoveAvatar(12), 1);
    bg::FailNthFileWrite(n);
    int result = store.SaveUserAvatars();
    // The flag is read before the fault is disarmed, and disarming comes before anything else
    // touches the file.
    bool fired = bg::FileWriteFaultFired();
    bg::FailNthFileWrite(0);
    if (fired) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(ReadAvatarFile(FilePath()), old);
      continue;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadAvatarFile(FilePath()), Record(2));
    break;
  }
}

}  // namespace
