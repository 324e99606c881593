// The online table's chat lines, avatar indexes and requests, and received pictures, over a
// recording client.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_screen_test.h"
#include "app/wnd_player_info.h"
#include "app/message_parts.h"
#include "controls/app_rich_edit.h"
#include "engine/game.h"
#include "engine/player.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/payload_headers.h"
#include "online/testing/fake_net_client.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using online_test::FakeNetClient;
using online_test::FakeNetLog;
using online_test::TestK7Client;

// A message of text parts, and of one binary part at `binaryAt` when that is not negative.
std::unique_ptr<NetMessage> Message(int type, const std::vector<std::string>& parts, int binaryAt = -1) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  // With the default of -1 no index matches, so every part goes in as text. The binary part is
  // added with its length, so zero bytes inside a picture header survive; a text part goes through
  // c_str() and would end at the first of them.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (static_cast<int>(i) == binaryAt) {
      message->GetDataList().Add(parts[i].data(), static_cast<int>(parts[i].size()));
    } else {
      message->GetDataList().AddText(parts[i].c_str());
    }
  }
  return message;
}

std::string Picture(int width, int height, int count, size_t pixelBytes, uint8_t fill = 0x40) {
  std::string pixels(pixelBytes, static_cast<char>(fill));
  std::string payload = BuildAvatarPayload(width, height, reinterpret_cast<const uint8_t*>(pixels.data()),
                                           static_cast<int>(pixels.size()));
  // Overwrites the count stored at bytes 24 to 27 after the payload is built, so a case can
  // declare a count that disagrees with the pixel bytes that follow.
  WriteLittleEndian32(&payload[24], static_cast<uint32_t>(count));
  return payload;
}

// Three bytes per pixel and no row padding.
constexpr int kPictureBytes = kAvatarWidth * kAvatarHeight * 3;

class WndGameOnlineChatTest : public K7ScreenTest {
 protected:
  void SetUp() override {
    K7ScreenTest::SetUp();
    // SetSplash(nullptr) hands back the current splash window, which is then this function's to
    // close and delete.
    if (WndCompositor* splash = App().SetSplash(nullptr)) {
      splash->Close();
      delete splash;
    }
    // The recording client has to be in place before the table opens, because the screen registers
    // as the network listener when it is shown.
    m_client = new TestK7Client(nullptr, new FakeNetClient(&m_log));
    App().SetNetClient(m_client);
    App().GetOptions()->SetChatOn(1);
    // The local player takes seat 0, so in relayed messages "1" is the local player and "2" the
    // opponent. The last argument, 0, is STORE_STAGE_NONE.
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 0, 0, 0));
    m_screen = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    ASSERT_NE(m_screen, nullptr);
    Pump();
  }

  // Calls the screen's handler directly and returns its result. The message is freed on return, so
  // the screen has to copy what it wants to keep.
  int Deliver(int type, const std::vector<std::string>& parts, int binaryAt = -1) {
    auto message = Message(type, parts, binaryAt);
    return m_screen->OnNetMessage(m_client, message.get());
  }
  // Puts bob in seat 1; tests that need an accepted avatar or picture call this first.
  void SeatOpponent() { Deliver(NETMSG_GAME, {"13", "1", "bob", "100", "0", "1500"}); }
  BGammonPlayer* Opponent() { return App().GetGame()->GetPlayer(1); }
  ChatHistory* History() { return static_cast<ChatHistory*>(App().GetChatHistory()); }
  std::u16string StatusText() const {
    std::u16string text;
    if (auto* edit = dynamic_cast<Lum::AppRichEdit*>(m_screen->GetComponent(IDC_GB_STATUS))) edit->GetText(&text);
    return text;
  }
  int SentRelays(const char* code) const {
    int count = 0;
    for (const auto& message : m_log.sent) {
      if (message->GetType() != NETMSG_RELAY) continue;
      const MessageParts parts(*message);
      // Counts matching parts, not messages: a relay with the code in two of its first three parts
      // adds 2. Later parts are left out, so chat text or other data there cannot match.
      for (int i = 0; i < parts.Count(); ++i) count += parts.Text(i) == code && i <= 2 ? 1 : 0;
    }
    return count;
  }

  FakeNetLog m_log;
  TestK7Client* m_client = nullptr;  // owned by the application
  WndGameOnline* m_screen = nullptr;  // owned by the application
};

TEST_F(WndGameOnlineChatTest, ChatLinesAreCutAndShown) {
  // Nobody is seated in this test, so it also shows that chat lines need no seated opponent. Names
  // are cut to 20 characters and texts to 80, and the bytes 0x80 and 0x9F arrive as the euro sign
  // and a capital Y with diaeresis, as in Windows-1252.
  const std::string longName(300, 'n');
  struct Case {
    const char* id;
    std::vector<std::string> parts;
    bool chatOn;
    std::u16string name, text;  // of the history's new line; empty name: no line added
  } cases[] = {
      {"plain", {"2", "1", "1", "ann", "hello"}, true, u"ann", u"hello"},
      {"name of 21", {"2", "1", "1", std::string(21, 'a'), "x"}, true, std::u16string(20, u'a'), u"x"},
      {"name of 300", {"2", "1", "1", longName, "x"}, true, std::u16string(20, u'n'), u"x"},
      {"empty name", {"2", "1", "0", "", "x"}, true, u"", u"x"},
      {"text of 81", {"2", "1", "1", "ann", std::string(81, 't')}, true, u"ann", std::u16string(80, u't')},
      {"text of 1000", {"2", "1", "1", "ann", std::string(1000, 't')}, true, u"ann", std::u16string(80, u't')},
      {"code page bytes", {"2", "1", "1", "ann", "\x80\x9f"}, true, u"ann", u"\u20ac\u0178"},
      {"chat off", {"2", "1", "1", "ann", "hello"}, false, u"", u""},
      {"text missing", {"2", "1", "1", "ann"}, true, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Set anew for each case, so that "text missing" runs with chat on again and is dropped for
    // its missing part alone.
    App().GetOptions()->SetChatOn(c.chatOn ? 1 : 0);
    const int before = History()->GetCount();
    const std::u16string statusBefore = StatusText();
    Deliver(NETMSG_RELAY, c.parts);
    // An empty name alone does not stop a line: the "empty name" case still adds one, and the
    // status then reads "> x". No line is expected when both fields are empty.
    const bool added = !c.name.empty() || !c.text.empty();
    ASSERT_EQ(History()->GetCount(), before + (added ? 1 : 0));
    if (!added) {
      EXPECT_EQ(StatusText(), statusBefore);
      continue;
    }
    const ChatEntry* entry = History()->GetAt(History()->GetCount() - 1);
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->text, c.text);
    // The seat comes from the first part, "2" giving seat 1; the "empty name" case has "0" as its
    // third part and still expects 1.
    EXPECT_EQ(entry->seat, 1);
    EXPECT_EQ(StatusText(), c.name + u"> " + c.text);
  }
}

TEST_F(WndGameOnlineChatTest, AvatarIndexOnlyFromTheOpponentAndBuiltIn) {
  Deliver(NETMSG_RELAY, {"2", "2", "5"});  // nobody seated: ignored
  SeatOpponent();
  ASSERT_NE(Opponent(), nullptr);
  // A starting value no case sends, so a refused index shows as an unchanged 3. The refused cases
  // must stay ahead of the accepted ones, since the cases share one opponent. Index 11 is accepted
  // and 12 refused, and "abc" must not pass as the valid index 0.
  Opponent()->SetAvatarIndex(3);
  struct Case {
    const char* id;
    std::vector<std::string> parts;
    int index;
  } cases[] = {
      {"own seat", {"1", "2", "7"}, 3}, {"negative", {"2", "2", "-1"}, 3}, {"own store", {"2", "2", "12"}, 3},
      {"1000", {"2", "2", "1000"}, 3},  {"text", {"2", "2", "abc"}, 3},   {"missing", {"2", "2"}, 3},
      {"built-in", {"2", "2", "11"}, 11}, {"zero", {"2", "2", "0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Deliver(NETMSG_RELAY, c.parts);
    EXPECT_EQ(Opponent()->GetAvatarIndex(), c.index);
  }
}

TEST_F(WndGameOnlineChatTest, AvatarRequestSendsOwnAvatar) {
  // Drops what opening the table may have sent, so the count below covers the answer alone.
  m_log.sent.clear();
  EXPECT_EQ(Deliver(NETMSG_RELAY, {"2", "4"}), 1);
  EXPECT_EQ(SentRelays("2"), 1);  // an index relay (the options hold a built-in avatar)
}

TEST_F(WndGameOnlineChatTest, PicturesAreCheckedAgainstThePayload) {
  const std::string good = Picture(kAvatarWidth, kAvatarHeight, kPictureBytes, kPictureBytes);
  EXPECT_EQ(Deliver(NETMSG_BINARY, {"2", "0", good}, 2), 0);  // nobody seated
  SeatOpponent();
  ASSERT_EQ(Deliver(NETMSG_BINARY, {"2", "0", good}, 2), 1);
  ASSERT_NE(m_screen->GetAvatarImage(1), nullptr);
  EXPECT_NE(m_screen->GetAvatarThumbnail(1), nullptr);
  // A received picture sets the index to -1, which marks that no built-in avatar is in use.
  EXPECT_EQ(Opponent()->GetAvatarIndex(), -1);
  // Kept for comparing addresses: a refused payload must neither replace nor clear the picture
  // already shown.
  const LuSurface* kept = m_screen->GetAvatarImage(1);

  std::string kindZero = good;
  WriteLittleEndian32(&kindZero[4], 0);
  std::string highBit = good;
  // The low bits are 68, but the top bit makes the field negative when read as a signed 32-bit
  // number.
  WriteLittleEndian32(&highBit[8], 0x80000044u);
  struct Case {
    const char* id;
    std::string sender, payload;
  } cases[] = {
      {"own seat", "1", good},
      {"0 x 0", "2", Picture(0, 0, 0, 0)},
      {"69 x 50", "2", Picture(69, 50, 69 * 50 * 3, 69 * 50 * 3)},
      {"68 x 51", "2", Picture(68, 51, 68 * 51 * 3, 68 * 51 * 3)},
      {"huge", "2", Picture(100000, 100000, 0, kPictureBytes)},
      {"count mismatched", "2", Picture(kAvatarWidth, kAvatarHeight, kPictureBytes - 3, kPictureBytes - 3)},
      {"count beyond the payload", "2", Picture(kAvatarWidth, kAvatarHeight, kPictureBytes, kPictureBytes - 1)},
      {"high bit", "2", highBit},
      {"kind 0", "2", kindZero},
      {"7 bytes", "2", good.substr(0, 7)},
      {"empty", "2", ""},
      {"header only", "2", good.substr(0, kAvatarHeaderSize)},
  };
  // The cases break one check at a time where they can. "69 x 50" carries a matching 10350 bytes,
  // so its size alone is wrong; "huge" would need 30,000,000,000 bytes, which overflows 32 bits;
  // "count beyond the payload" declares one byte more than it carries.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Deliver(NETMSG_BINARY, {c.sender, "0", c.payload}, 2);
    EXPECT_EQ(m_screen->GetAvatarImage(1), kept);
    EXPECT_EQ(Opponent()->GetAvatarIndex(), -1);
  }

  m_screen->Repaint();
  Snapshot("online_table_received_picture");

  // An index relay from the same opponent replaces the picture by the built-in avatar.
  Deliver(NETMSG_RELAY, {"2", "2", "4"});
  // The picture must go as well as the index change, otherwise the old image would still stand for
  // the opponent.
  EXPECT_EQ(m_screen->GetAvatarImage(1), nullptr);
  EXPECT_EQ(Opponent()->GetAvatarIndex(), 4);
}

TEST_F(WndGameOnlineChatTest, PlayerInfoWithoutOpponent) {
  WndPlayerInfo info(m_screen);
  struct Case {
    int id;
    std::u16string text;
  } cases[] = {{9, u"NAME"}, {11, u"..."}, {14, u"..."}, {17, u" "}, {20, u" "}, {23, u" "}, {24, u"MONEY"}, {26, u" "}};
  // The values can be read before the window is opened. Without an opponent they are placeholders,
  // and the picture falls back to built-in avatar 0.
  for (const Case& c : cases) EXPECT_EQ(info.GetValueText(c.id), c.text) << c.id;
  EXPECT_EQ(info.OpponentPicture(), App().GetAvatars()->GetLargeAvatar(0));
  EXPECT_EQ(info.GetComponent(9)->GetRect()->top, 121);
  info.Open();
  Pump();
  Snapshot("player_info_online_no_opponent");
  info.Close();
}

TEST_F(WndGameOnlineChatTest, PlayerInfoFollowsTheOpponentsPicture) {
  Deliver(NETMSG_GAME, {"13", "1", "bartholomew", "250", "0", "1620"});
  WndPlayerInfo info(m_screen);
  // The name is cut to five characters and put in capitals, "bartholomew" giving "BARTH".
  EXPECT_EQ(info.GetValueText(11), u"BARTH");
  EXPECT_EQ(info.GetValueText(14), u"1620");
  EXPECT_EQ(info.GetValueText(26), u"250");
  const std::string good = Picture(kAvatarWidth, kAvatarHeight, kPictureBytes, kPictureBytes, 0xC0);
  auto message = Message(NETMSG_BINARY, {"2", "0", good}, 2);
  // The message goes to the info window, yet the picture turns up in the table screen: the window
  // passes it on and then shows the table's own image.
  EXPECT_EQ(info.OnNetMessage(m_client, message.get()), 1);
  ASSERT_NE(m_screen->GetAvatarImage(1), nullptr);
  EXPECT_EQ(info.OpponentPicture(), m_screen->GetAvatarImage(1));
  info.Open();
  Pump();
  Snapshot("player_info_online_received_picture");
  auto index = Message(NETMSG_RELAY, {"2", "2", "7"});
  // Sent while the window is open, so its picture has to be looked up again and not remembered
  // from the first message.
  info.OnNetMessage(m_client, index.get());
  EXPECT_EQ(info.OpponentPicture(), App().GetAvatars()->GetLargeAvatar(7));
  info.Close();
}

}  // namespace
