// Tests of the received layouts: the reader of parts, the parts each layout needs, the
// variable places, the seat mappings and the error meanings.
#include "online/club_layouts.h"

#include "online/club_codes.h"
#include "app/message_parts.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how received messages are read, from single numbers up to whole layouts. Make builds a
// message from a list of texts, and the tests run tables of such messages through the part reader,
// the layout functions and the code mappings. CompleteLayouts supplies full messages, which one
// test cuts at each possible length to see that the shorter ones are refused. GameState builds the
// longest of them, since its length grows with the number of players.
std::unique_ptr<NetMessage> Make(int type, const std::vector<std::string>& parts) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  for (const std::string& part : parts) message->GetDataList().AddText(part.c_str());
  return message;
}

// Each text goes through both parsers. An empty optional stands for a refusal, so comparing the
// optionals checks the decision and the value together. "2147483648" is one above the largest
// 32-bit integer: it is refused as an integer but accepted as a real number.
TEST(MessagePartsTest, NumbersParseWithoutLocaleAndRefuseWhatIsNotOne) {
  struct Case {
    const char* text;
    std::optional<int32_t> integer;
    std::optional<double> real;
  } cases[] = {
      {"0", 0, 0.0},
      {"32", 32, 32.0},
      {"-7", -7, -7.0},
      {"+5", 5, 5.0},
      {"2147483647", 2147483647, 2147483647.0},
      {"-2147483648", std::numeric_limits<int32_t>::min(), -2147483648.0},
      {"2147483648", std::nullopt, 2147483648.0},
      {"99999999999999999999", std::nullopt, 1e20},
      {"12.5", std::nullopt, 12.5},
      {"1e3", std::nullopt, 1000.0},
      {"", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {" 12", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1e999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseClubInt(c.text), c.integer);
    EXPECT_EQ(ParseClubReal(c.text), c.real);
  }
}

TEST(MessagePartsTest, AbsentPartsReadEmptyAndBinaryPartsKeepTheirBytes) {
  auto message = Make(9, {"2", "name"});
  // The length is given because the bytes contain a zero; as text the part would end after the x.
  message->GetDataList().Add("x\0y", 3);
  const MessageParts parts(*message);
  EXPECT_EQ(parts.Count(), 3);
  EXPECT_EQ(parts.Text(1), "name");
  EXPECT_EQ(parts.Bytes(2), std::string_view("x\0y", 3));
  // Text stops at the zero byte, whereas Bytes above returns all three.
  EXPECT_EQ(parts.Text(2), "x");
  // The message has 3 parts, so 3 is the first index past the end; -1 lies before the start.
  for (int absent : {-1, 3, 1000}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(parts.Text(absent), "");
    EXPECT_EQ(parts.Int(absent), 0);
    EXPECT_EQ(parts.Real(absent), 0.0);
    // Int gives 0 for an absent part as well as for a real "0"; ParseInt is the call that tells
    // them apart.
    EXPECT_FALSE(parts.ParseInt(absent));
  }
}

// Gives count texts that rise by one from first: Numbers(3, 5) is "5", "6", "7".
std::vector<std::string> Numbers(int count, int first = 0) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.push_back(std::to_string(first + i));
  return parts;
}

// A GAME_STATE of P player blocks with every part numbered by its index (parts 0 and 6 set).
std::vector<std::string> GameState(int players) {
  // Two parts more than the index of the seat to move, which is 68, 79 or 90 parts for 0, 1 or 2
  // players.
  std::vector<std::string> parts = Numbers(GameStateSeatToMovePart(players) + 2);
  // Numbering left "0" here, which is not the sub-code of a game state.
  parts[0] = "1";
  parts[6] = std::to_string(players);
  return parts;
}

// Each player block pushes what follows it back by 11 parts. With one player the board starts at 7
// + 11 = 18 and the seat to move is at 18 + 59 = 77.
TEST(ClubLayoutsTest, GameStateOffsetsFollowThePlayerBlocks) {
  struct Case {
    int players;
    int board;
    int seatToMove;
  } cases[] = {{0, 7, 66}, {1, 18, 77}, {2, 29, 88}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    EXPECT_EQ(GameStateBoardPart(c.players), c.board);
    EXPECT_EQ(GameStateSeatToMovePart(c.players), c.seatToMove);
    auto full = Make(NETMSG_GAME, GameState(c.players));
    EXPECT_EQ(RequiredParts(*full), c.seatToMove + 2);
    EXPECT_TRUE(IsComplete(*full));
  }
  std::vector<std::string> three = GameState(2);
  // Claims 3 players in a message built for 2. RequiredParts then answers with one more than the
  // 90 parts present, so this count is refused however long the message is.
  three[6] = "3";
  EXPECT_FALSE(IsComplete(*Make(NETMSG_GAME, three)));
}

// Walks through the four settings of the two flags, and through messages cut just before a part
// that a flag calls for.
TEST(ClubLayoutsTest, SecondResultRecordIsAtPart4Or7) {
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    // Where seat 1's flag belongs, even if the message ends before it. In the last case the flag
    // is part 7 but there are only 7 parts, so 8 are needed.
    int flagPart;
    bool complete;
  } cases[] = {
      {"no figures", {"3", "0", "1", "0", "0"}, 4, true},
      {"seat 1 only", {"3", "0", "1", "0", "1", "10", "1500", "3"}, 4, true},
      {"seat 1 flag set, cut", {"3", "0", "1", "0", "1", "10"}, 4, false},
      {"seat 0 only", {"3", "0", "1", "1", "10", "1500", "3", "0"}, 7, true},
      {"both", {"3", "0", "2", "1", "10", "1500", "3", "1", "5", "1400", "2"}, 7, true},
      {"seat 0 flag, cut before seat 1's", {"3", "0", "1", "1", "10", "1500", "3"}, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = Make(NETMSG_GAME, c.parts);
    EXPECT_EQ(GameResultSeat1FlagPart(MessageParts(*message)), c.flagPart);
    EXPECT_EQ(IsComplete(*message), c.complete);
  }
}

// The counts around a block's edge matter most: 8 parts hold no full table beside the player
// count, 9 hold one, 16 still one and 17 two.
TEST(ClubLayoutsTest, TableListCountsCompleteBlocksOnly) {
  struct Case {
    int parts;
    int tables;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {5, 0}, {8, 0}, {9, 1}, {10, 1}, {16, 1}, {17, 2}, {25, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    EXPECT_EQ(TableListCount(c.parts), c.tables);
  }
}

// Every layout, complete, as the server sends it.
std::vector<std::unique_ptr<NetMessage>> CompleteLayouts() {
  // Each message here must have exactly the number of parts RequiredParts asks for, because the
  // cutting test compares the two. A new layout belongs in this list with no spare parts.
  std::vector<std::unique_ptr<NetMessage>> all;
  // The leading "1" makes this a successful login, which needs 8 parts; any other text would need
  // just one.
  all.push_back(Make(NETMSG_LOGIN, {"1", "gid", "bg.cab", "33", "digest", "5000", "32", "4"}));
  all.push_back(Make(NETMSG_UPDATE, {"2", "bg.cab", "1", "bytes"}));
  all.push_back(Make(NETMSG_SERVER_NOTICE, {"1", "", "Welcome"}));
  all.push_back(Make(NETMSG_STORED_GAME, {"1", "1,ann,2,bob", "", "1", "77", "2", "5", "3", "10", "1"}));
  all.push_back(Make(NETMSG_TABLE_CREATE, {"1", "1,1207"}));
  all.push_back(Make(NETMSG_TABLE_JOIN, {"1", "", "", "2", "77", "2", "5", "3", "10"}));
  all.push_back(Make(NETMSG_PICTURES, {"4", "p1", "", "BM"}));
  // In relay messages the first part is the destination and the second the sub-code: chat here,
  // then an avatar index and an avatar request.
  all.push_back(Make(NETMSG_RELAY, {"2", "1", "0", "ann", "hello"}));
  all.push_back(Make(NETMSG_RELAY, {"2", "2", "7"}));
  all.push_back(Make(NETMSG_RELAY, {"2", "4"}));
  all.push_back(Make(NETMSG_BINARY, {"2", "1/1", "payload"}));
  all.push_back(Make(NETMSG_STORE, {"1", "2"}));
  all.push_back(Make(NETMSG_STORE, {"2", "1", "2"}));
  all.push_back(Make(NETMSG_STORE, {"3", "1,2"}));
  all.push_back(Make(NETMSG_STORE, {"4", "1", "2"}));
  all.push_back(Make(NETMSG_STORE, {"5", "1"}));
  all.push_back(Make(NETMSG_GAME, GameState(2)));
  all.push_back(Make(NETMSG_GAME, {"2", "0", "0", "3", "1", "0"}));
  // Both flags are set, at parts 3 and 7, which gives the longest form with 11 parts.
  all.push_back(Make(NETMSG_GAME, {"3", "0", "2", "1", "10", "1500", "3", "1", "5", "1400", "2"}));
  all.push_back(Make(NETMSG_GAME, {"5", "3", "1", "2", "7", "5", "0", "0", "1"}));
  all.push_back(Make(NETMSG_GAME, {"6", "1", "0"}));
  all.push_back(Make(NETMSG_GAME, {"7", "1"}));
  // The "1" in part 2 calls for the two parts that follow; with another value 3 parts would do.
  all.push_back(Make(NETMSG_GAME, {"8", "1", "1", "2", "1"}));
  all.push_back(Make(NETMSG_GAME, {"10", "0", "100", "1500", "3", "9", "5", "2", "1"}));
  all.push_back(Make(NETMSG_GAME, {"11", "3", "1", "0", "300"}));
  all.push_back(Make(NETMSG_GAME, {"13", "1", "bob", "100", "3", "1500"}));
  all.push_back(Make(NETMSG_GAME, {"14", "1"}));
  all.push_back(Make(NETMSG_GAME, {"15", "0"}));
  all.push_back(Make(NETMSG_GAME, {"17", "0", "3", "0", "5", "-1", "-1", "-1", "-1", "1"}));
  return all;
}

TEST(ClubLayoutsTest, EveryLayoutCutAtEachPartIsIncompleteAndReadsSafely) {
  for (const auto& fullMessage : CompleteLayouts()) {
    const NetMessage& full = *fullMessage;
    const MessageParts fullParts(full);
    // Type and first two parts name the failing layout, as many of them share a type.
    SCOPED_TRACE(std::to_string(full.GetType()) + "/" + fullParts.Text(0) + "/" + fullParts.Text(1));
    ASSERT_TRUE(IsComplete(full));
    const int required = RequiredParts(full);
    // Equality, not just enough parts: with a spare part, a message cut by one would still be
    // complete and the loop below would fail.
    EXPECT_EQ(required, fullParts.Count());
    // Starts at 1, so the first part, which often holds the sub-code, is present in each cut
    // message.
    for (int cut = 1; cut < fullParts.Count(); ++cut) {
      NetMessage shorter;
      shorter.SetType(full.GetType());
      for (int i = 0; i < cut; ++i) shorter.GetDataList().AddText(fullParts.Text(i).c_str());
      // The need is worked out again from the cut message, whose deciding part may be gone. A
      // double answer cut to 2 parts asks for 3 instead of 5 and is still incomplete.
      EXPECT_FALSE(IsComplete(shorter)) << "cut at " << cut;
      const MessageParts parts(shorter);
      // Reads from one before the first part to one past the last of the full message. The values
      // are thrown away; the point is that reading absent parts does no harm.
      for (int i = -1; i <= required; ++i) {
        (void)parts.Text(i);
        (void)parts.Real(i);
      }
    }
  }
}

// At seat 1, point 5 becomes 23 - 5 = 18 and the ends 0 and 23 change places. 24, 26 and -1 are
// off the board and stay as they are, and at seat 0 each value passes unchanged.
TEST(ClubCodesTest, PointsMirrorOnlyAtSeat1AndOnlyOnTheBoard) {
  struct Case {
    int point;
    int seat;
    int expected;
  } cases[] = {{5, 1, 18}, {0, 1, 23}, {23, 1, 0}, {24, 1, 24}, {26, 1, 26}, {-1, 1, -1}, {5, 0, 5}, {30, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point) + " at seat " + std::to_string(c.seat));
    EXPECT_EQ(MirrorPoint(c.point, c.seat), c.expected);
  }
}

// Wire value 1 means seat 0, so it is the user for a receiver at seat 0 and the opponent at seat
// 1; value 2 is the reverse. 3 and -4 stand for the values outside 0 to 2, which let both double.
TEST(ClubCodesTest, CubeAccessIsRelativeToTheReceiversSeat) {
  struct Case {
    int wire;
    int seat;
    CubeAccess expected;
  } cases[] = {
      {0, 0, CubeAccess::Nobody},   {0, 1, CubeAccess::Nobody},   {1, 0, CubeAccess::User},
      {1, 1, CubeAccess::Opponent}, {2, 0, CubeAccess::Opponent}, {2, 1, CubeAccess::User},
      {3, 0, CubeAccess::Both},     {-4, 1, CubeAccess::Both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wire) + " at seat " + std::to_string(c.seat));
    EXPECT_EQ(CubeAccessFromWire(c.wire, c.seat), c.expected);
  }
}

// 0, 4 and 7 have meanings of their own. 3 and 99999 are codes without a name here and show that
// the default branch is taken, the same one that handles 2, 11 and 12.
TEST(ClubCodesTest, UnknownAndEndingCodesCountAsALostConnection) {
  struct Case {
    unsigned int code;
    NetErrorMeaning meaning;
  } cases[] = {
      {0, NetErrorMeaning::LoginFailed},        {2, NetErrorMeaning::ConnectionLost},
      {4, NetErrorMeaning::SignedInElsewhere},  {7, NetErrorMeaning::MessageRefused},
      {11, NetErrorMeaning::ConnectionLost},    {12, NetErrorMeaning::ConnectionLost},
      {3, NetErrorMeaning::ConnectionLost},     {99999, NetErrorMeaning::ConnectionLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ClassifyNetError(c.code), c.meaning);
  }
}

}  // namespace
