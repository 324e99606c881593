// The "Options" and "Stats" records as the registry holds them after a save, for the tests of
// received input: both must read back whole and with sane statistics.
#pragma once

#include "app/k7_options.h"
#include "app/k7_test_support.h"
#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace online_test {

struct StoredRecords {
  std::vector<BYTE> options, stats;
  bool operator==(const StoredRecords&) const = default;
};

// Saves the options, reads both values back and checks them with the records' own readers.
inline StoredRecords ReadStoredRecords(K7Options* options) {
  options->LoadSave(1);
  StoredRecords stored{k7test::ReadValue(k7test::kMainKey, u"Options"), k7test::ReadValue(k7test::kMainKey, u"Stats")};
  K7OptionsRecord o{};
  K7StatsRecord s{};
  std::vector<std::string> problems;
  EXPECT_TRUE(K7ReadOptionsRecord(stored.options.data(), stored.options.size(), &o, &problems));
  EXPECT_TRUE(K7ReadStatsRecord(stored.stats.data(), stored.stats.size(), &s, &problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_GE(s.balance, 100);
  EXPECT_TRUE(s.onlineGameWins >= 0 && s.onlineGameLosses >= 0 && s.onlineGamesPlayed >= 0);
  EXPECT_TRUE(s.onlineMatchWins >= 0 && s.onlineMatchLosses >= 0);
  return stored;
}

// The bytes of the avatar store file; empty when there is none.
inline std::vector<char> ReadAvatarStore() {
  std::vector<char> bytes;
  if (auto path = bg::MapDevicePath(u"\\My Documents\\BackgammonAvatar.storage")) {
    std::ifstream in(*path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

}  // namespace online_test
