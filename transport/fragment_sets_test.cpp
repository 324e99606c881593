// Tests of FragmentSets: joining, repeats and the bounds that keep a peer from growing it.
#include "transport/fragment_sets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FragmentSets, JoinsInOrderAndDropsAPayloadWithAGap) {
  FragmentSets sets;
  std::string joined;
  EXPECT_EQ(sets.Add(10, "5", 5, 2, 3, "b", &joined), FragmentSets::Result::Held);
  EXPECT_EQ(sets.Add(10, "5", 5, 2, 3, "b", &joined), FragmentSets::Result::Repeat);
  EXPECT_EQ(sets.Add(10, "5", 5, 1, 3, "a", &joined), FragmentSets::Result::Held);
  EXPECT_EQ(sets.Add(10, "6", 6, 1, 3, "x", &joined), FragmentSets::Result::Held);  // another payload
  EXPECT_EQ(sets.Add(10, "5", 5, 3, 3, "c", &joined), FragmentSets::Result::Complete);
  EXPECT_EQ(joined, "abc");
  EXPECT_EQ(sets.Add(10, "6", 6, 3, 3, "z", &joined), FragmentSets::Result::Missing);
  EXPECT_EQ(sets.GetSetCount(), 0u);
  EXPECT_EQ(sets.GetFragmentCount(), 0);
  sets.Add(10, "7", 7, 1, 2, "p", &joined);
  sets.Add(8, "7", 4, 1, 2, "q", &joined);
  sets.ClearId(7);  // the payloads whose part 0 reads 7
  EXPECT_EQ(sets.GetSetCount(), 1u);
}

TEST(FragmentSets, BoundsDropTheOldestIncompletePayloadFirst) {
  FragmentSets sets;
  std::string joined;
  for (size_t i = 0; i < FragmentSets::kMaxSets + 5; ++i) {
    sets.Add(10, std::to_string(i), 0, 1, 2, "chunk", &joined);
  }
  EXPECT_EQ(sets.GetSetCount(), FragmentSets::kMaxSets);
  // The five oldest went: their last fragments find nothing to join.
  EXPECT_EQ(sets.Add(10, "5", 0, 2, 2, "end", &joined), FragmentSets::Result::Complete);
  EXPECT_EQ(joined, "chunkend");
  EXPECT_EQ(sets.Add(10, "0", 0, 2, 2, "end", &joined), FragmentSets::Result::Missing);

  struct Case {
    const char* name;
    int k;
    int n;
    size_t bytes;
  } refused[] = {
      {"too many fragments", 1, FragmentSets::kMaxFragments + 1, 4},
      {"position past the count", 3, 2, 4},
      {"a chunk beyond the byte bound", 1, 2, FragmentSets::kMaxBytes + 1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sets.Add(10, "r", 0, c.k, c.n, std::string(c.bytes, 'A'), &joined), FragmentSets::Result::Refused);
  }
  // Bytes: big payloads push the older ones out, never past the bound.
  FragmentSets big;
  const size_t quarter = FragmentSets::kMaxBytes / 4;
  for (int i = 0; i < 9; ++i) {
    big.Add(10, std::to_string(i), 0, 1, 2, std::string(quarter, 'B'), &joined);
  }
  EXPECT_EQ(big.GetSetCount(), 4u);
  EXPECT_EQ(big.Add(10, "8", 0, 2, 2, "!", &joined), FragmentSets::Result::Complete);
  EXPECT_EQ(big.GetSetCount(), 2u);  // the oldest went to make room for the "!"
}

}  // namespace
