// Fuzz target: a received chat relay as the open chat screen takes it over the online table
// (dropped while chat is off, else the table's history and chat line, then the chat log), and
// the received text typed into the chat's edit box and sent back.
// Input: one byte of choices (bit 0 chat on, bit 1 the relay code forced to chat, bit 2 the
// text sent back), then the message parts, each one length byte and that many bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/k7_options.h"
#include "app/k7_test_app.h"
#include "app/message_parts.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/testing/fake_net_client.h"
#include "online/wnd_chat.h"
#include "online/wnd_game_online.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/wide_string.h"
#include "tools/fuzz/fuzz_input.h"
#include "transport/net_message.h"

namespace {

struct Table {
  online_test::FakeNetLog log;
  K7TestApp app;
  online_test::TestK7Client* client = nullptr;  // owned by the application
  WndGameOnline* screen = nullptr;  // owned by the application
  WndChat* chat = nullptr;
};

Table* g_table = nullptr;

void Deliver(Table& t, WndCompositor* to, int type, std::initializer_list<const char*> parts) {
  NetMessage message;
  message.SetType(type);
  for (const char* part : parts) message.GetDataList().AddText(part);
  to->OnNetMessage(t.client, &message);
}

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = std::filesystem::temp_directory_path() / ("bg-chat-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::filesystem::create_directories(*bg::DataFile(""));
  // The table's pauses and timers run on virtual time, as in the screen tests.
  bg::clock::SetQuietPeriod(1);
  bg::clock::UseVirtualTime(100000);
  g_table = new Table;
  Table& t = *g_table;
  if (t.app.Start() != 1) std::abort();
  if (WndCompositor* splash = t.app.SetSplash(nullptr)) {
    splash->Close();
    delete splash;
  }
  t.client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&t.log));
  t.app.SetNetClient(t.client);
  t.app.GetOptions()->SetUserName(u"fuzzer");
  t.app.GetOptions()->SetSoundOn(0);
  t.app.GetOptions()->SetMusicOn(0);
  if (!WndGameOnline::StartOnlineGame(0, 1, false, 0, 0, 0, 0)) std::abort();
  t.screen = dynamic_cast<WndGameOnline*>(t.app.GetGameScreen());
  t.app.Pump();
  Deliver(t, t.screen, NETMSG_GAME, {"13", "1", "bob", "100", "0", "1500"});
  t.chat = new WndChat(t.screen);
  t.chat->Open();
  t.app.Pump();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Table& t = *g_table;
  bg::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  t.app.GetOptions()->SetChatOn(choices & 1);
  NetMessage message;
  message.SetType(NETMSG_RELAY);
  for (int i = 0; input.Remaining() > 0; ++i) {
    std::string part(input.Take(input.Byte()));
    if (i == 1 && (choices & 2) != 0) part = "1";
    part.push_back('\0');
    message.GetDataList().Add(part.data(), static_cast<int>(part.size()));
  }
  const bool chatLine = t.chat->OnNetMessage(t.client, &message) == 1 && MessageParts(message).Int(1) == RELAY_CHAT;
  t.app.Pump();

  auto* history = static_cast<ChatHistory*>(t.app.GetChatHistory());
  if (const ChatEntry* entry = history->GetAt(history->GetCount() - 1)) {
    Check(entry->name.size() <= 20 && entry->text.size() <= 80);
  }
  AppShapeRichTextListBox* log = t.chat->VisibleLog();
  // A chat line taken refills the log from the history (own lines sent are added to it).
  Check(!chatLine || log->GetCount() <= WndChat::kLogEntries);
  for (int i = 0; i < log->GetCount(); ++i) {
    WCHAR line[WndChat::kLogLineMax + 2] = {};
    Check(log->GetItemPlainText(log->GetItem(i), line, WndChat::kLogLineMax + 2) <= int(WndChat::kLogLineMax) + 1);
  }

  if ((choices & 4) != 0) {
    // The received text typed back and sent: what goes out keeps to the wire's limits.
    // A few keys past the 20 the edit box takes are enough to see them refused.
    const std::u16string text = bg::FromCodePage1252(MessageParts(message).Text(4).substr(0, 24));
    t.log.sent.clear();
    t.app.GetOptions()->SetChatOn(1);
    t.chat->OnEditEvent(&t.app, nullptr, LUMN_CLICKED);
    for (char16_t c : text) SendMessageW(t.app.GetWindow(), WM_LUM_KEYBOARDCHAR, c, 1);
    if (!t.chat->GetText().empty()) t.chat->OnSend(&t.app, nullptr, LUMN_CLICKED);
    for (const auto& sent : t.log.sent) {
      const MessageParts parts(*sent);
      Check(parts.Text(3).size() <= 6 && parts.Text(4).size() <= WndChat::kWireTextMax);
    }
    t.app.Pump();
  }
  return 0;
}
