// Tests of the checked reading of the login flow's replies.
#include "online/login_replies.h"

#include "app/message_parts.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds messages built from literal part lists to the reply readers and compares the records that
// come back. Make builds each message, MessageParts gives the reader access to it, and tables of
// cases vary the parts around a good reply. The message stays in a local while its parts are read.
std::unique_ptr<NetMessage> Make(int type, const std::vector<std::string>& parts) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  // AddText takes a C string, so a part would end at its first zero byte; none of the cases has
  // one.
  for (const std::string& part : parts) message->GetDataList().AddText(part.c_str());
  return message;
}

TEST(LoginRepliesTest, LoginReplyFields) {
  // A digest of 64 characters is accepted. The case with "abc" shows that a wrong length drops
  // only the announcement, while versions 33 and 32 still read.
  const std::string digest(64, 'b');
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    bool handled;
    std::u16string guestId;
    int latest;
    int minimum;
    bool update;
  } cases[] = {
      {"plain", {"1", "GUEST_7:x", "bg.cab", "33", digest, "5000", "32", "4"}, true, u"GUEST_7:x", 33, 32, true},
      {"part 0 not 1", {"0", "id", "bg.cab", "33", digest, "5000", "32", "4"}, false, u"", 0, 0, false},
      {"part 0 text", {"yes", "id", "bg.cab", "33", digest, "5000", "32", "4"}, false, u"", 0, 0, false},
      {"guest id of 80", {"1", std::string(80, 'g'), "", "32", "", "", "32", "0"}, true, u"", 32, 32, false},
      {"guest id of 79", {"1", std::string(79, 'g'), "", "32", "", "", "32", "0"}, true, std::u16string(79, u'g'), 32,
       32, false},
      {"guest id of 300", {"1", std::string(300, 'g'), "", "32", "", "", "32", "0"}, true, u"", 32, 32, false},
      {"guest id with a tab", {"1", "a\tb", "", "32", "", "", "32", "0"}, true, u"", 32, 32, false},
      {"versions not numbers", {"1", "", "", "new", "", "", "old", "x"}, true, u"", 0, 0, false},
      {"versions beyond 32 bits", {"1", "", "", "4294967296", "", "", "99999999999", "0"}, true, u"", 0, 0, false},
      {"bad update name", {"1", "", "../bg.cab", "33", digest, "5000", "32", "4"}, true, u"", 33, 32, false},
      {"wrong digest length", {"1", "", "bg.cab", "33", "abc", "5000", "32", "4"}, true, u"", 33, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = Make(1, c.parts);
    const auto reply = ReadLoginReply(MessageParts(*message));
    ASSERT_EQ(reply.has_value(), c.handled);
    // A refused reply is an empty optional, so there are no fields to compare.
    if (!reply) continue;
    EXPECT_EQ(reply->guestId, c.guestId);
    EXPECT_EQ(reply->latestVersion, c.latest);
    EXPECT_EQ(reply->minimumVersion, c.minimum);
    EXPECT_EQ(reply->update.has_value(), c.update);
  }
}

TEST(LoginRepliesTest, StoredGameFieldsOutOfRangeOfferNothing) {
  // The position is the part index: 3 seat, 4 table, 5 game type, 6 points, 7 timer, 8 stake, 9
  // store state. Part 2 is empty, and the reader does not look at it.
  const std::vector<std::string> good = {"1", "1,ann,2,bob", "", "2", "77", "2", "5", "3", "10", "1"};
  struct Case {
    const char* name;
    int part;
    const char* value;
  } cases[] = {
      {"seat 0", 3, "0"},       {"seat 3", 3, "3"},          {"game type 0", 5, "0"}, {"game type 3", 5, "3"},
      {"points 0", 6, "0"},     {"points 100", 6, "100"},    {"timer 0", 7, "0"},     {"timer 5", 7, "5"},
      {"stake -1", 8, "-1"},    {"stake text", 8, "ten"},    {"table text", 4, "x"},
  };
  auto base = Make(22, good);
  const auto offered = ReadStoredGameReply(MessageParts(*base));
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->localSeat, 2);
  EXPECT_EQ(offered->tableId, 77);
  EXPECT_EQ(offered->gameType, 2);
  EXPECT_EQ(offered->matchPoints, 5);
  EXPECT_EQ(offered->timerKind, 3);
  EXPECT_EQ(offered->stake, 10);
  EXPECT_EQ(offered->storeState, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> parts = good;
    // One part changes in a fresh copy, so a refusal can come only from that field: 100 points
    // fails on the limit of 99 while the rest stays good.
    parts[static_cast<size_t>(c.part)] = c.value;
    auto message = Make(22, parts);
    EXPECT_FALSE(ReadStoredGameReply(MessageParts(*message)));
  }
  // Prefixes of 1 to 9 parts fail on the count. The longest still holds every range-checked field
  // and lacks only the store state.
  for (size_t cut = 1; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    auto message = Make(22, std::vector<std::string>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(ReadStoredGameReply(MessageParts(*message)));
  }
  auto none = Make(22, {"0"});
  EXPECT_FALSE(ReadStoredGameReply(MessageParts(*none)));
}

TEST(LoginRepliesTest, NoticeTextIsCutAt259AndReadThroughCodePage1252) {
  // The third case pins the conversion: 0x80 becomes the euro sign U+20AC, 0x81 passes through as
  // U+0081 and 0xFF becomes U+00FF.
  struct Case {
    std::string text;
    std::u16string expected;
  } cases[] = {
      {"Welcome", u"Welcome"},
      {std::string(300, 'n'), std::u16string(259, u'n')},
      {"\x80 \x81 \xff", u"\u20ac \u0081 \u00ff"},
      {"", u""},
  };
  for (const Case& c : cases) {
    // The trace shows the text's length, so a failing case is known by 7, 300, 5 or 0.
    SCOPED_TRACE(c.text.size());
    auto message = Make(20, {"1", "", c.text});
    EXPECT_EQ(ReadNoticeText(MessageParts(*message)), c.expected);
  }
}

}  // namespace
