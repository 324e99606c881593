// Tests of the bounded chat history.
#include "online/chat_history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the history from outside, through Add, GetCount and GetAt. The first test fills histories
// of several sizes with numbered lines and looks at which line is the oldest left; the second
// checks what one entry holds.
TEST(ChatHistoryTest, KeepsTheNewestUpToTheMaximum) {
  struct Case {
    int maximum;
    int added;
    int count;
    // With a maximum of 100 and 101 lines added, line "0" is dropped and "1" is the oldest.
    std::u16string oldest;
  } cases[] = {{100, 100, 100, u"0"}, {100, 101, 100, u"1"}, {100, 5, 5, u"0"}, {1, 3, 1, u"2"}, {0, 2, 1, u"1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximum) + "/" + std::to_string(c.added));
    ChatHistory history(c.maximum);
    for (int i = 0; i < c.added; ++i) {
      const std::string n = std::to_string(i);
      history.Add(u"ann", i % 2, std::u16string(n.begin(), n.end()).c_str());
    }
    EXPECT_EQ(history.GetCount(), c.count);
    ASSERT_NE(history.GetAt(0), nullptr);
    EXPECT_EQ(history.GetAt(0)->text, c.oldest);
    EXPECT_EQ(history.GetAt(c.count), nullptr);
  }
}

TEST(ChatHistoryTest, EntryCopiesNameSeatAndTextWithKindOne) {
  ChatHistory history(100);
  std::u16string name = u"bob";
  history.Add(name.c_str(), 1, u"");
  history.Add(nullptr, 0, nullptr);
  // Changing the caller's string after Add shows that the entry holds its own copy.
  name[0] = u'X';
  const ChatEntry* entry = history.GetAt(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, 1);
  EXPECT_EQ(entry->seat, 1);
  EXPECT_EQ(entry->name, u"bob");
  EXPECT_EQ(entry->text, u"");
  // A time that was never filled in would have year 0.
  EXPECT_GE(entry->time.wYear, 1601);
  EXPECT_EQ(history.GetAt(1)->name, u"");
}

}  // namespace
