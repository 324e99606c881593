// Tests of LuList: insertion, removal and walking by positions.
#include "controls/lu_list.h"

#include <gtest/gtest.h>

#include <vector>

using Lum::LuList;
using Lum::POSITION;

namespace {

// Checks a LuList from both ends as nodes come and go. Forward follows the next links from the
// head and Backward the prev links from the tail; ExpectList compares both with the wanted values,
// so a node linked in one direction only is caught. The helpers take a non-const list because
// GetAt is not const.
std::vector<int> Forward(LuList<int>& list) {
  std::vector<int> out;
  for (POSITION p = list.GetHeadPosition(); p; p = list.GetNext(p))
    out.push_back(list.GetAt(p));
  return out;
}

std::vector<int> Backward(LuList<int>& list) {
  std::vector<int> out;
  for (POSITION p = list.GetTailPosition(); p; p = list.GetPrev(p))
    out.push_back(list.GetAt(p));
  return out;
}

void ExpectList(LuList<int>& list, const std::vector<int>& want) {
  EXPECT_EQ(list.GetCount(), static_cast<int>(want.size()));
  EXPECT_EQ(Forward(list), want);
  EXPECT_EQ(Backward(list), std::vector<int>(want.rbegin(), want.rend()));
  // An empty list must report null at both ends, and a filled one at neither.
  EXPECT_EQ(list.GetHeadPosition() == nullptr, want.empty());
  EXPECT_EQ(list.GetTailPosition() == nullptr, want.empty());
}

}  // namespace

TEST(LuList, InsertAfterOnEmptyListMakesOneNode) {
  LuList<int> list;
  POSITION p = list.InsertAfter(nullptr, 7);
  EXPECT_EQ(list.GetHeadPosition(), p);
  EXPECT_EQ(list.GetTailPosition(), p);
  ExpectList(list, {7});
}

TEST(LuList, InsertAfterTailAndMiddle) {
  LuList<int> list;
  POSITION a = list.AddTail(1);
  POSITION c = list.AddTail(3);
  POSITION b = list.InsertAfter(a, 2);
  ExpectList(list, {1, 2, 3});
  // Inserting after the tail passes a null next to Link, which must move the tail to the new node.
  POSITION d = list.InsertAfter(c, 4);
  EXPECT_EQ(list.GetTailPosition(), d);
  EXPECT_EQ(list.GetNext(b), c);
  EXPECT_EQ(list.GetPrev(c), b);
  ExpectList(list, {1, 2, 3, 4});
}

TEST(LuList, AddHeadAndRemovePositions) {
  LuList<int> list;
  POSITION two = list.AddHead(2);
  EXPECT_EQ(list.GetTailPosition(), two);
  POSITION one = list.AddHead(1);
  POSITION three = list.AddTail(3);
  ExpectList(list, {1, 2, 3});

  // Positions of other nodes survive removals.
  list.RemoveAt(two);
  ExpectList(list, {1, 3});
  EXPECT_EQ(list.GetAt(one), 1);
  list.RemoveAt(three);
  ExpectList(list, {1});
  // Removing the last node has to clear head and tail together.
  list.RemoveAt(one);
  ExpectList(list, {});
}

TEST(LuList, GetAtChangesStoredValueAndRemoveAllReuses) {
  LuList<int> list;
  POSITION p = list.AddTail(10);
  list.AddTail(20);
  // GetAt returns a reference, so the stored 10 becomes 15.
  list.GetAt(p) += 5;
  ExpectList(list, {15, 20});
  list.RemoveAll();
  ExpectList(list, {});
  // Adding again shows that RemoveAll left no stale head or tail.
  list.AddTail(1);
  ExpectList(list, {1});
}

TEST(LuList, CopiesClassValues) {
  LuList<Lum::LuPair> list;
  Lum::LuPair pair{u":)", "smile"};
  POSITION p = list.AddTail(pair);
  // Changing the original must not reach the node's own copy.
  pair.first = u"changed";
  EXPECT_EQ(list.GetAt(p).first, u":)");
  EXPECT_EQ(list.GetAt(p).second, "smile");
}
