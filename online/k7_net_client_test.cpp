// Tests of the club-message builders: type, priority and the bytes of every part.
#include "online/k7_net_client.h"

#include "app/k7_test_app.h"
#include "app/wnd_compositor.h"
#include "framework/lu_surface.h"
#include "framework/lum_test_app.h"
#include "online/payload_headers.h"
#include "online/testing/fake_net_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace online_test;

namespace {

// Runs the builders over a fake client that records messages and closes in a log, then compares
// type, priority and raw part bytes with literal values. Literal numbers are used instead of the
// named codes, so a changed code shows up as a failure. Most checks are tables of cases, each
// traced by name. The voice and picture tests also look inside the binary payload at fixed
// offsets. The close test needs a full application object, because the choice between announcement
// and logout depends on its storing flag and game screen.
std::vector<std::string> PartsOf(const NetMessage& message) {
  std::vector<std::string> parts;
  for (const ListObjects::ListNode* node = message.GetConstDataList().GetHead(); node != nullptr; node = node->next) {
    parts.emplace_back(node->data, static_cast<size_t>(node->length));
  }
  return parts;
}

// A text part as it goes out: with its terminating NUL.
std::string T(const char* text) {
  // Adding the character '\0' makes the NUL part of the string's length, so T("") is a part of one
  // byte, not an empty one.
  return std::string(text) + '\0';
}

class K7NetClientTest : public ::testing::Test {
 protected:
  LumTestApp m_app;
  FakeNetLog m_log;
  // Declared after the log its fake client writes to, so it is built later and destroyed earlier
  // than the log.
  TestK7Client m_client{nullptr, new FakeNetClient(&m_log)};

  // Needs at least one recorded message, since back() on an empty vector is undefined; the tests
  // assert the log's size first.
  const NetMessage& Last() { return *m_log.sent.back(); }
};

TEST_F(K7NetClientTest, EveryBuilderSendsItsTypePriorityAndParts) {
  // Shared by several cases, so a builder that emptied or extended the list would upset later
  // cases as well as the final count.
  ListObjects given;
  given.AddText("g1");
  given.AddText("g2");
  // The explicit length 5 keeps the embedded NULs; built from the literal alone, the string would
  // end after "a".
  const std::string binary("a\0b\0c", 5);
  struct Case {
    const char* name;
    std::function<void(K7NetClient&)> send;
    int type;
    int priority;
    std::vector<std::string> parts;
  } cases[] = {
      {"table query", [&](K7NetClient& c) { c.SendTableQuery(&given); }, 2, 2, {T("g1"), T("g2")}},
      {"table create", [&](K7NetClient& c) { c.SendTableCreate(&given); }, 3, 2, {T("g1"), T("g2")}},
      {"table join", [&](K7NetClient& c) { c.SendTableJoin("1,1207", &given); }, 4, 2, {T("1,1207"), T("g1"), T("g2")}},
      {"play now", [](K7NetClient& c) { c.SendPlayNow(); }, 11, 2, {T("1")}},
      {"relay to all", [&](K7NetClient& c) { c.SendRelay(0, &given, 4); }, 6, 4, {T(""), T("g1"), T("g2")}},
      {"relay to seat 2", [&](K7NetClient& c) { c.SendRelay(2, &given, 2); }, 6, 2, {T("2"), T("g1"), T("g2")}},
      {"table command", [&](K7NetClient& c) { c.SendTableCommand(&given); }, 5, 2, {T("g1"), T("g2")}},
      {"table number", [](K7NetClient& c) { c.SendTableCommandNumber(-7); }, 5, 2, {T("2"), T("-7")}},
      {"picture query", [&](K7NetClient& c) { c.SendPictureQuery(&given); }, 8, 2, {T("g1"), T("g2")}},
      {"update request", [&](K7NetClient& c) { c.SendUpdateRequest(&given); }, 9, 2, {T("g1"), T("g2")}},
      {"binary to all", [&](K7NetClient& c) { c.SendBinary(0, binary.data(), 5, 1); }, 10, 1, {T(""), binary}},
      {"binary to seat 2", [&](K7NetClient& c) { c.SendBinary(2, binary.data(), 5, 1); }, 10, 1, {T("2"), binary}},
      {"relay text", [](K7NetClient& c) { c.SendRelayText(3, "hi", 5); }, 6, 5, {T(""), T("0"), T("3"), T("hi")}},
      {"chat", [](K7NetClient& c) { c.SendChatMessage(0, "Guest", "Hello"); }, 6, 2,
       {T(""), T("1"), T("0"), T("Guest"), T("Hello")}},
      {"update chunk", [](K7NetClient& c) { c.RequestUpdateChunk("bg.cab", 4); }, 9, 2, {T("1"), T("bg.cab"), T("4")}},
      {"picture list", [](K7NetClient& c) { c.RequestPictureList(); }, 8, 2,
       {T("1"), T("aaaaaaaaaaaaaaaaaaaa"), T("zzzzzzzzzzzzzzzzzzzzz")}},
      {"picture", [](K7NetClient& c) { c.RequestPicture("p1"); }, 8, 2, {T("3"), T("p1")}},
      {"leave table", [](K7NetClient& c) { c.LeaveTable(); }, 5, 2, {T("1")}},
      {"invite bot", [](K7NetClient& c) { c.InviteComputerOpponent(2); }, 5, 2, {T("3"), T("2")}},
      {"table state", [](K7NetClient& c) { c.RequestTableState(); }, 250, 2, {T("1")}},
      {"stats", [](K7NetClient& c) { c.SendPlayerStats(9, 5, 2, 1); }, 250, 2, {T("10"), T("9"), T("5"), T("2"), T("1")}},
      {"moves 0", [](K7NetClient& c) { c.SendMoves(0, 1, 2, 3, 4, 6, 5); }, 250, 2, {T("5"), T("6"), T("5"), T("0")}},
      {"moves 2", [](K7NetClient& c) { c.SendMoves(2, 23, 12, 3, 4, 6, 5); }, 250, 2,
       {T("5"), T("6"), T("5"), T("2"), T("23"), T("12")}},
      {"moves 9 clamped", [](K7NetClient& c) { c.SendMoves(9, 1, 2, 3, 4, 2, 2); }, 250, 2,
       {T("5"), T("2"), T("2"), T("4"), T("1"), T("2"), T("3"), T("4")}},
      {"engine moves", [](K7NetClient& c) {
         // With a count of 2 only 7 and 5 may go out; the -10 entries must not appear among the
         // parts.
         const int origins[4] = {7, 5, -10, -10};
         // Called through the interface, as the engine would, to check that the override reaches
         // the same builder.
         static_cast<IGameNetClient&>(c).SendMoves(2, origins, 3, 1);
       }, 250, 2, {T("5"), T("3"), T("1"), T("2"), T("7"), T("5")}},
      {"resign", [](K7NetClient& c) { c.SendResign(); }, 250, 2, {T("6")}},
      {"double", [](K7NetClient& c) { c.SendDoubleOffer(); }, 250, 2, {T("7")}},
      {"answer double", [](K7NetClient& c) { c.AnswerDouble(1); }, 250, 2, {T("8"), T("1")}},
      {"play again", [](K7NetClient& c) { c.SendPlayAgain(); }, 250, 2, {T("12")}},
      {"turn started", [](K7NetClient& c) { c.SendTurnStarted(); }, 250, 2, {T("15")}},
      {"avatar index", [](K7NetClient& c) { c.SendAvatarIndex(2, 7); }, 6, 2, {T("2"), T("2"), T("7")}},
      {"avatar request", [](K7NetClient& c) { c.RequestAvatar(0); }, 6, 2, {T(""), T("4")}},
      {"notice", [](K7NetClient& c) { c.RequestServerNotice(1); }, 20, 2, {T("1"), T("1")}},
      {"stored game named", [](K7NetClient& c) { c.RequestStoredGame(true); }, 22, 2, {T("1"), T("1")}},
      {"stored game guest", [](K7NetClient& c) { c.RequestStoredGame(false); }, 22, 2, {T("1"), T("0")}},
      {"store", [](K7NetClient& c) { c.RequestStoreGame(); }, 123, 2, {T("1")}},
      {"store answer", [](K7NetClient& c) { c.AnswerStoreGame(false); }, 123, 2, {T("2"), T("0")}},
      {"restore", [](K7NetClient& c) { c.RequestRestoreGame(); }, 123, 2, {T("3"), T("1")}},
      {"offline", [](K7NetClient& c) { c.AnnounceOffline(); }, 123, 3, {T("4"), T("0")}},
      {"confirm storing", [](K7NetClient& c) { c.ConfirmStoring(); }, 323, 2, {T("b")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is not cleared between cases, so the growth by exactly one shows that a builder sent
    // neither nothing nor two messages.
    const size_t before = m_log.sent.size();
    c.send(m_client);
    ASSERT_EQ(m_log.sent.size(), before + 1);
    EXPECT_EQ(Last().GetType(), c.type);
    EXPECT_EQ(Last().GetPriority(), c.priority);
    EXPECT_EQ(PartsOf(Last()), c.parts);
  }
  // The caller's list is left as it was.
  EXPECT_EQ(given.GetCount(), 2);
}

TEST_F(K7NetClientTest, VoiceMessageCarriesItsHeaderAndNullSendsNothing) {
  // The length is a valid 10, so only the null pointer can cause the refusal.
  EXPECT_EQ(m_client.SendVoiceMessage(0, nullptr, 10), 0);
  EXPECT_TRUE(m_log.sent.empty());
  const std::string wave(333, '\x5A');
  m_client.SendVoiceMessage(0, wave.data(), static_cast<int>(wave.size()));
  ASSERT_EQ(m_log.sent.size(), 1u);
  EXPECT_EQ(Last().GetPriority(), 1);
  // Part 0 is the destination; the payload is part 1.
  const std::string payload = PartsOf(Last())[1];
  // A header of 16 bytes precedes the sound, 349 bytes in all. Offset 4 holds 2 here, against 1
  // for a picture, and offset 8 holds the length 333.
  ASSERT_EQ(payload.size(), 333u + 16);
  EXPECT_EQ(ReadLittleEndian32(payload.data() + 4), 2u);
  EXPECT_EQ(ReadLittleEndian32(payload.data() + 8), 333u);
  EXPECT_EQ(payload.substr(16), wave);
  // Reads the header back with the receiving side's reader, so that builder and reader are held to
  // the same layout.
  auto header = ReadPayloadHeader(payload);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->length, 333);
}

TEST_F(K7NetClientTest, AvatarGoesAsPictureOnlyForAnOwn68x50PictureIn24Bits) {
  LuSurface good;
  ASSERT_NE(good.Create(68, 50, 3, 1, false), nullptr);
  // The values repeat every 256 bytes while a row has 204, so neighbouring rows differ and a
  // misplaced row would be noticed.
  for (int i = 0; i < good.size; ++i) good.data[i] = static_cast<BYTE>(i);
  LuSurface wrongSize;
  ASSERT_NE(wrongSize.Create(40, 31, 3, 1, false), nullptr);
  LuSurface wrongDepth;
  // Right size but two bytes per pixel, so only the depth check can refuse it.
  ASSERT_NE(wrongDepth.Create(68, 50, 2, 1, false), nullptr);
  struct Case {
    const char* name;
    int index;
    const LuSurface* picture;
    bool picturePayload;
    int relayedIndex;
  } cases[] = {
      {"built in", 7, nullptr, false, 7},
      {"negative index", -3, nullptr, false, 0},
      {"own picture", 12, &good, true, 0},
      {"own index without picture", 13, nullptr, false, 0},
      {"own index, wrong size", 12, &wrongSize, false, 0},
      {"own index, 16 bits", 12, &wrongDepth, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the log must hold exactly one message: a picture or an index,
    // never both.
    m_log.sent.clear();
    m_client.SendAvatarPicture(0, c.index, c.picture);
    ASSERT_EQ(m_log.sent.size(), 1u);
    const auto parts = PartsOf(Last());
    if (c.picturePayload) {
      EXPECT_EQ(Last().GetType(), 10);
      EXPECT_EQ(Last().GetPriority(), 1);
      ASSERT_EQ(parts.size(), 2u);
      // 40 bytes of header plus 68 x 50 x 3 = 10200 bytes of pixels. Width, height and pixel
      // length are then read at offsets 8, 16 and 24.
      ASSERT_EQ(parts[1].size(), 40u + 10200);
      EXPECT_EQ(ReadLittleEndian32(parts[1].data() + 4), 1u);
      EXPECT_EQ(ReadLittleEndian32(parts[1].data() + 8), 68u);
      EXPECT_EQ(ReadLittleEndian32(parts[1].data() + 16), 50u);
      EXPECT_EQ(ReadLittleEndian32(parts[1].data() + 24), 10200u);
      // Comparing with the surface in one go works only while its rows carry no padding.
      EXPECT_EQ(std::memcmp(parts[1].data() + 40, good.data, 10200), 0);
    } else {
      EXPECT_EQ(Last().GetType(), 6);
      EXPECT_EQ(parts, (std::vector<std::string>{T(""), T("2"), T(std::to_string(c.relayedIndex).c_str())}));
    }
  }
}

// A screen that stands for the online game screen.
class GameScreen : public WndCompositor {
 public:
  // Only its presence counts: Close asks whether a game screen exists and gets the stage from the
  // registered reader.
  GameScreen() : WndCompositor(2, 0, 0, 240, 320, nullptr) {}
};

// A global, because the reader is a plain function pointer and cannot carry captured state.
int g_storeStage = 0;
int StoreStage() {
  return g_storeStage;
}

// Announcing needs the storing flag set and either no game screen or a stage other than 1. Stage 2
// with a screen therefore announces, while stage 1 logs out.
TEST(K7NetClientCloseTest, AnnouncesGoingOfflineWhileAStoredGameWaitsElseLogsOut) {
  K7TestApp app;
  K7NetClient::SetStoreStageReader(&StoreStage);
  struct Case {
    const char* name;
    BYTE storing;
    bool gameScreen;
    int stage;
    bool announced;
  } cases[] = {
      {"not storing", 0, false, 0, false},
      {"stored game, no game screen", 1, false, 0, true},
      {"stored game waiting at the table", 1, true, 2, true},
      {"storing under way", 1, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.SetStoring(c.storing);
    g_storeStage = c.stage;
    // SetGameScreen hands back the previous screen, which the test deletes; deleting null does
    // nothing.
    delete app.SetGameScreen(c.gameScreen ? new GameScreen() : nullptr);
    FakeNetLog log;
    {
      TestK7Client client(nullptr, new FakeNetClient(&log));
      // Passes true in every case, so a false in the log proves that Close itself replaced the
      // flag.
      EXPECT_TRUE(client.Close(true));
    }
    if (c.announced) {
      ASSERT_EQ(log.sent.size(), 1u);
      EXPECT_EQ(log.sent[0]->GetType(), 123);
      EXPECT_EQ(log.sent[0]->GetPriority(), 3);
      EXPECT_EQ(PartsOf(*log.sent[0]), (std::vector<std::string>{T("4"), T("0")}));
      // Exactly one entry, taken after the client is gone, so its destruction must not record a
      // second close.
      EXPECT_EQ(log.closes, std::vector<bool>{false});  // the transport keeps its stores
    } else {
      EXPECT_TRUE(log.sent.empty());  // a logout (no transport client of ours here: nothing sent)
      EXPECT_EQ(log.closes, std::vector<bool>{true});
    }
  }
  delete app.SetGameScreen(nullptr);
  app.SetStoring(0);
  // The reader is static and outlives this test, so it is reset to keep later tests from using it.
  K7NetClient::SetStoreStageReader(nullptr);
}

}  // namespace
