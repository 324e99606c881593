// Tests of the table records and the splitter of keys and seats texts.
#include "online/table_record.h"

#include <gtest/gtest.h>

namespace {

// Feeds rows of sample texts to SplitString and TableRecord and compares the pieces, numbers and
// seats that come out. Each table-driven loop puts its row's text or name into SCOPED_TRACE, so a
// failed check tells which row it came from. The last test covers unreadable numbers, an overlong
// name, copying and the default record.
TEST(SplitStringTest, PiecesBetweenDelimiters) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", ",", {}},
      {"1|2", ",", {"1|2"}},
      {"1,2", ",", {"1", "2"}},
      {"1,,2", ",", {"1", "", "2"}},
      {"1,", ",", {"1", ""}},
      {",", ",", {"", ""}},
      {"a|b,c", ",|", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> list{"kept"};
    // The list starts with one entry to show that SplitString appends and returns the size of the
    // whole list: "1,,2" adds three pieces and gives 4, while an empty text adds none and gives 1.
    EXPECT_EQ(SplitString(c.text, c.delimiters, list), static_cast<int>(c.pieces.size()) + 1);
    list.erase(list.begin());
    EXPECT_EQ(list, c.pieces);
  }
}

TEST(TableRecordTest, FieldsAndSeatsFromTheBlockTexts) {
  struct Case {
    const char* name;
    const char* key;
    // Pairs of seat number and name. A pair with a number other than 1 or 2 is passed over whole
    // and reading goes on, so "9,x,2,bob" still fills seat 2.
    const char* seats;
    int tableId;
    bool free1;
    std::u16string name1;
    bool free2;
    std::u16string name2;
  } cases[] = {
      {"both seats", "1,1207", "1,BOT_Max,2,GUEST_17", 1207, false, u"BOT_Max", false, u"GUEST_17"},
      {"seat 2 only", "3,5", "2,ann", 5, true, u"", false, u"ann"},
      {"no seats", "0,0", "", 0, true, u"", true, u""},
      {"key without comma", "77", "1,ann", 0, false, u"ann", true, u""},
      {"seat 3 skipped", "1,2", "3,x", 2, true, u"", true, u""},
      {"seat number without name", "1,2", "1", 2, true, u"", true, u""},
      {"empty pieces", "1,2", ",,", 2, true, u"", true, u""},
      {"seat out of range then a good pair", "1,2", "9,x,2,bob", 2, true, u"", false, u"bob"},
      {"code page 1252 name", "1,2", "1,Jos\xe9", 2, false, u"Jos\u00e9", true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableRecord record(c.key, "2", "5", "3", "100", c.seats, 1500, 1400);
    EXPECT_EQ(record.key, c.key);
    // The id is the part after the comma: "1,1207" gives 1207, and "77" with no comma gives 0.
    EXPECT_EQ(record.tableId, c.tableId);
    EXPECT_EQ(record.seatCount, 2);
    EXPECT_EQ(record.gameType, 2);
    EXPECT_EQ(record.matchPoints, 5);
    EXPECT_EQ(record.timerKind, 3);
    EXPECT_EQ(record.stake, 100);
    EXPECT_EQ(record.rating1, 1500);
    EXPECT_EQ(record.rating2, 1400);
    // ASSERT rather than EXPECT, because the lines below index both seats.
    ASSERT_EQ(record.seats.size(), 2u);
    EXPECT_EQ(record.seats[0].free, c.free1);
    EXPECT_EQ(record.seats[0].name, c.name1);
    EXPECT_EQ(record.seats[1].free, c.free2);
    EXPECT_EQ(record.seats[1].name, c.name2);
  }
}

TEST(TableRecordTest, NonNumbersGiveZeroLongNamesAreCutCopiesKeepSeats) {
  // "9999999999" does not fit a 32-bit int and is expected to give 0, like a text without digits,
  // not a clamped value.
  TableRecord record("x,y", "single", "", "9999999999", "-", "1," + std::string(200, 'n'), 0, 0);
  EXPECT_EQ(record.tableId, 0);
  EXPECT_EQ(record.gameType, 0);
  EXPECT_EQ(record.matchPoints, 0);
  EXPECT_EQ(record.timerKind, 0);
  EXPECT_EQ(record.stake, 0);
  EXPECT_EQ(record.seats[0].name.size(), kSeatNameLength);
  std::vector<TableRecord> lobby;
  lobby.push_back(record);
  EXPECT_FALSE(lobby[0].seats[0].free);
  EXPECT_EQ(lobby[0].seats[0].name, record.seats[0].name);
  const TableRecord empty;
  EXPECT_EQ(empty.key, "0,0");
  EXPECT_TRUE(empty.seats[0].free && empty.seats[1].free);
}

}  // namespace
