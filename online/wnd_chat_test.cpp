// The chat screen over the online table, its phrase picker and editor, and its smiley picker,
// driven as a player drives them, over a recording client.
#include "online/wnd_chat.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "app/k7_screen_test.h"
#include "app/message_parts.h"
#include "app/toolbar_menu.h"
#include "controls/app_rich_edit.h"
#include "controls/app_shape_image_list_box.h"
#include "controls/app_shape_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "platform/wide_format.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/testing/fake_net_client.h"
#include "online/testing/online_screen_test.h"
#include "online/testing/stored_records.h"
#include "online/wnd_edit_my_text.h"
#include "online/wnd_game_online.h"
#include "online/wnd_my_text.h"
#include "online/wnd_predef_smiles.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using online_test::FakeNetClient;
using online_test::TestK7Client;

std::u16string ItemText(AppShapeRichTextListBox* list, int index) {
  AppRichTextListBoxItem* item = list->GetItem(index);
  if (item == nullptr) return u"<none>";
  WCHAR buffer[100] = {};
  list->GetItemPlainText(item, buffer, 100);
  return buffer;
}

// Fixture with the online table already open as the application's game screen, chat switched on
// and the player named alice. No opponent sits down until a test calls SeatOpponent, and the chat
// itself runs only inside RunChat or a driver that a test installs itself.
class WndChatTest : public online_test::OnlineScreenTest {
 public:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    App().GetOptions()->SetChatOn(1);
    App().GetOptions()->SetUserName(u"alice");
    // The fatal assertions end SetUp at once, so m_table is not used for pumping when no table
    // came up.
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 0, 0, 0));
    m_table = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    ASSERT_NE(m_table, nullptr);
    Pump();
  }

  // Puts bob at the table by delivering a game message to the table screen, just as the client
  // would. The kind decides whether SEND can be offered: "1" seats a person, "2" a computer
  // player.
  void SeatOpponent(const char* kind = "1") { Deliver(m_table, NETMSG_GAME, {"13", kind, "bob", "100", "0", "1500"}); }
  ChatHistory* History() { return static_cast<ChatHistory*>(App().GetChatHistory()); }

  // Runs the chat from the chat line; each step runs once, in order, when a loop goes idle, and
  // the test fails (instead of hanging) when the chat is still open after the last one.
  int RunChat(std::vector<std::function<void()>> steps) {
    // The steps move into a queue that the driver owns by copy. The lambda is mutable because the
    // queue must shrink from one call to the next.
    std::deque<std::function<void()>> queue(steps.begin(), steps.end());
    App().driver = [this, queue](int) mutable {
      // A message box on top is recorded and confirmed before any step is considered. Boxes
      // therefore use up no step, and a test can check boxTexts afterwards.
      if (auto* box = dynamic_cast<K7MessageBox*>(Top())) {
        boxTexts.push_back(box->GetText());
        Tap(box->GetComponent(IDOK));
        return 1;
      }
      // With no steps left, a chat that still runs would keep its modal loop going for ever.
      // Ending it with -7 lets the test finish, and the failure shows up in the report.
      if (queue.empty()) {
        if (auto* chat = Chat()) {
          ADD_FAILURE() << "the chat is still open after the last step";
          chat->EndModal(-7, true);
        }
        return 0;
      }
      // The step leaves the queue before it runs. A step that taps a picker button stays inside
      // that tap while the picker's own loop calls this driver again, and that inner call must
      // find the following step, not the same one.
      auto step = std::move(queue.front());
      queue.pop_front();
      step();
      return 1;
    };
    // Messages from before this run are forgotten, so SentChats reports only what this chat sent.
    m_log.sent.clear();
    // The tap opens the chat modally and comes back only when the chat has ended; all steps run
    // inside this one line. The driver is then removed so that later loops do not call it.
    Tap(m_table->GetComponent(WndGameOnline::IDC_CHAT_ZONE));
    App().driver = nullptr;
    return 0;
  }
  // Walks from the active screen down the chain of modal children, so the chat is found even while
  // a picker or the editor runs over it. Gives null once the chat is no longer in the chain, which
  // is how the driver and the tests tell that it has closed.
  WndChat* Chat() {
    for (LumCompositor* s = Active(); s != nullptr; s = s->GetModalChild()) {
      if (auto* chat = dynamic_cast<WndChat*>(s)) return chat;
    }
    return nullptr;
  }
  // The topmost screen as the wanted picker type, or null when something else is on top. Unlike
  // Chat(), it does not look beneath the top.
  template <class T>
  T* Over() {
    return dynamic_cast<T*>(Top());
  }
  // Sends the message of the on-screen keyboard, one per character, to the window. A backspace
  // goes the same way, as "\b". Hardware keys are a different message, WM_CHAR.
  void Type(const std::u16string& text) {
    for (char16_t c : text) SendMessageW(Window(), WM_LUM_KEYBOARDCHAR, c, 1);
  }
  // A tap on the item's cell of a list box, scrolled into view first.
  void TapItem(AppListBox* list, int index) {
    // Scrolls one step at a time until the item falls within the rows times columns that are
    // shown. The loop also ends when the list refuses to scroll further, so an index past the end
    // cannot hang it and ends as a failure below.
    while (index >= list->GetTopIndex() + list->GetRows() * list->GetColumns() && list->Scroll(1)) {}
    POINT at{0, 0};
    list->GetScreenPos(&at);
    for (int y = 0; y < list->GetHeight(); ++y) {
      for (int x = 0; x < list->GetWidth(); ++x) {
        // The cell is found by asking the list itself for the item at each pixel, row by row, so
        // the test needs no knowledge of cell sizes. The first hit is the cell's top left corner;
        // the tap lands two pixels further in, off the edge.
        if (list->ItemIndexAt(x, y) != index) continue;
        Tap(at.x + x + 2, at.y + y + 2);
        return;
      }
    }
    ADD_FAILURE() << "no cell of item " << index;
  }
  // The relays sent as their parts.
  std::vector<std::vector<std::string>> SentChats() const {
    std::vector<std::vector<std::string>> chats;
    for (const auto& message : m_log.sent) {
      // Only relays whose second part is "1" are chat lines; the same message type also carries
      // pictures, with "2" there. The size check keeps a relay with fewer than two parts from
      // being indexed past its end.
      if (message->GetType() != NETMSG_RELAY) continue;
      const MessageParts parts(*message);
      std::vector<std::string> texts;
      for (int i = 0; i < parts.Count(); ++i) texts.push_back(parts.Text(i));
      if (texts.size() > 1 && texts[1] == "1") chats.push_back(texts);
    }
    return chats;
  }

  // Tests that start a further table must fetch this pointer again from the application before
  // they use it.
  WndGameOnline* m_table = nullptr;  // owned by the application
};

// Runs the chat over histories below, at and above the limit of 20 entries. With 25 entries the
// log begins at entry 25 - 20 + 1 = 6; with 3 or 20 it begins at entry 1.
TEST_F(WndChatTest, TheLogShowsTheLastTwentyEntriesNewestInView) {
  struct Case {
    int entries;
    int first;  // the number of the first entry shown
  } cases[] = {{3, 1}, {20, 1}, {25, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // Each case gets an empty history, so the numbers in the lines match the positions in it. The
    // test deletes what SetChatHistory gives back.
    delete App().SetChatHistory(new ChatHistory(100));
    for (int i = 1; i <= c.entries; ++i) {
      const std::u16string n = bg::FormatWide(u"%d", i);
      // Seats alternate: odd numbers come from seat 1 and even ones from seat 0, the player's own.
      // The last line's colour thus depends on the entry count, the other player's for 3 and 25,
      // the own one for 20.
      History()->Add(u"bob", i % 2, (u"line " + n).c_str());
    }
    RunChat({[&] {
               AppShapeRichTextListBox* log = Chat()->VisibleLog();
               EXPECT_EQ(log->GetId(), WndChat::IDC_LONG_LOG);
               ASSERT_EQ(log->GetCount(), c.entries - c.first + 1);
               EXPECT_EQ(ItemText(log, 0), bg::FormatWide(u"bob >line %d", c.first));
               EXPECT_EQ(ItemText(log, log->GetCount() - 1), bg::FormatWide(u"bob >line %d", c.entries));
               EXPECT_EQ(log->GetItem(log->GetCount() - 1)->colour, c.entries % 2 ? WndChat::kOtherColour
                                                                                : WndChat::kOwnColour);
               // The newest line is on the last row shown.
               EXPECT_EQ(log->GetTopIndex(), std::max(0, log->GetCount() - log->GetRows()));
               if (c.entries != 25) return;
               Snapshot("chat_long_log");
               // With the keyboard open the short log shows the newest lines.
               Tap(Chat()->GetComponent(WndChat::IDC_EDIT));
               // The list must be asked for again after the keyboard opens, because the short log
               // and the long log are two controls and only the visible one is filled for the
               // current layout.
               AppShapeRichTextListBox* shortLog = Chat()->VisibleLog();
               EXPECT_EQ(shortLog->GetId(), WndChat::IDC_SHORT_LOG);
               EXPECT_EQ(shortLog->GetCount(), 20);
               EXPECT_EQ(shortLog->GetTopIndex(), shortLog->GetCount() - shortLog->GetRows());
             },
             [&] {
               if (c.entries == 25) Snapshot("chat_long_log_keyboard");
             },
             [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
  }
}

// Follows one sent line to each place it must reach: the relay on the wire, the log, the chat
// history and the table's status line. The name rule is tried at its boundary: abcdef has six
// characters and goes out whole, abcdefg has seven and is cut to abcde. A guest goes out as Guest
// whatever the user name is.
TEST_F(WndChatTest, SendGoesOutWithItsExactParts) {
  SeatOpponent();
  struct Case {
    const char* id;
    std::u16string user;
    bool guest;
    std::string sentName;
  } cases[] = {
      {"guest", u"alice", true, "Guest"},
      {"six characters", u"abcdef", false, "abcdef"},
      {"seven characters", u"abcdefg", false, "abcde"},
      {"long", u"bartholomew", false, "barth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    App().GetOptions()->SetUserName(c.user.c_str());
    App().GetOptions()->SetGuestLogin(c.guest ? 1 : 0);
    // The history carries over from case to case, so the new entry is checked against the count
    // before the run.
    const int before = History()->GetCount();
    RunChat({[&] {
               WndChat* chat = Chat();
               EXPECT_TRUE(chat->GetComponent(WndChat::IDC_SEND)->IsDisabled());
               Tap(chat->GetComponent(WndChat::IDC_EDIT));
               Type(u"hi:)");
               EXPECT_FALSE(chat->GetComponent(WndChat::IDC_SEND)->IsDisabled());
               Tap(chat->GetComponent(WndChat::IDC_SEND));
               auto* edit = dynamic_cast<AppShapeRichEdit*>(chat->GetComponent(WndChat::IDC_EDIT));
               // After sending, the box is empty but keeps the focus, so the player can go on
               // typing without another tap. SEND is disabled until there is text again.
               EXPECT_EQ(chat->GetText(), u"");
               EXPECT_TRUE(edit->HasFocus());
               EXPECT_TRUE(chat->GetComponent(WndChat::IDC_SEND)->IsDisabled());
               AppShapeRichTextListBox* log = chat->VisibleLog();
               // The own line is put in the log by the sending side itself, under the shortened
               // name; nothing has been delivered back to the chat at this point.
               EXPECT_EQ(ItemText(log, log->GetCount() - 1), std::u16string(c.sentName.begin(), c.sentName.end()) + u" >hi:)");
               EXPECT_EQ(log->GetItem(log->GetCount() - 1)->colour, WndChat::kOwnColour);
               // This character is never sent. It shows that the box still takes keys and that
               // SEND comes back, and BACK then drops it, which is why exactly one chat relay is
               // expected below.
               Type(u"x");
               EXPECT_FALSE(chat->GetComponent(WndChat::IDC_SEND)->IsDisabled());
             },
             [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
    const std::vector<std::vector<std::string>> chats = SentChats();
    ASSERT_EQ(chats.size(), 1u);
    // The five parts are compared exactly: the first is empty, "1" marks a chat line, "0" follows,
    // then the name and the text. The smiley travels as its code ":)" and not as a picture.
    EXPECT_EQ(chats[0], (std::vector<std::string>{"", "1", "0", c.sentName, "hi:)"}));
    ASSERT_EQ(History()->GetCount(), before + 1);
    const ChatEntry* entry = History()->GetAt(History()->GetCount() - 1);
    const std::u16string name(c.sentName.begin(), c.sentName.end());
    EXPECT_EQ(entry->name, name);
    EXPECT_EQ(entry->seat, 0);
    EXPECT_EQ(entry->text, u"hi:)");
    std::u16string status;
    dynamic_cast<Lum::AppRichEdit*>(m_table->GetComponent(IDC_GB_STATUS))->GetText(&status);
    // The table's status line puts the separator differently from the log: "Guest> hi:)" here,
    // "Guest >hi:)" there.
    EXPECT_EQ(status, name + u"> hi:)");
  }
}

// Tries the two conditions for SEND separately: chat switched on, and a human in the other seat.
// Only when both hold does typed text enable the button.
TEST_F(WndChatTest, SendIsOfferedOnlyWithChatOnAndAPersonOpposite) {
  struct Case {
    const char* id;
    const char* opponentKind;  // null: nobody seated
    bool chatOn;
    bool enabled;
  } cases[] = {
      {"nobody", nullptr, true, false},
      {"computer", "2", true, false},
      {"chat off", "1", false, false},
      {"person", "1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new table for each case keeps the opponent seated by the previous case from counting in
    // this one.
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 0, 0, 0));
    m_table = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    m_table->Open();
    Pump();
    if (c.opponentKind != nullptr) SeatOpponent(c.opponentKind);
    App().GetOptions()->SetChatOn(c.chatOn ? 1 : 0);
    RunChat({[&] {
               Tap(Chat()->GetComponent(WndChat::IDC_EDIT));
               // Text is typed in every case, so an empty box cannot be the reason for a disabled
               // SEND. The backspace afterwards shows the opposite: without text the button is
               // disabled even with a person opposite.
               Type(u"a");
               EXPECT_EQ(!Chat()->GetComponent(WndChat::IDC_SEND)->IsDisabled(), c.enabled);
               Type(u"\b");
               EXPECT_TRUE(Chat()->GetComponent(WndChat::IDC_SEND)->IsDisabled());
             },
             [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
  }
}

// Goes through both layouts in turn. Closed, the edit box has its top at 245 under the long log;
// open, it sits at 180 to 200 above the keyboard, under the short log. The one history line must
// appear in whichever log is visible after each switch.
TEST_F(WndChatTest, TheKeyboardMovesTheEditAndSwitchesTheLog) {
  History()->Add(u"bob", 1, u"hello");
  RunChat({[&] {
             WndChat* chat = Chat();
             LumComponent* edit = chat->GetComponent(WndChat::IDC_EDIT);
             EXPECT_EQ(edit->GetRect()->top, 245);
             EXPECT_FALSE(chat->IsKeyboardOpen());
             Tap(edit);
             EXPECT_TRUE(chat->IsKeyboardOpen());
             EXPECT_EQ(edit->GetRect()->top, 180);
             EXPECT_EQ(edit->GetRect()->bottom, 200);
             EXPECT_EQ(chat->VisibleLog()->GetId(), WndChat::IDC_SHORT_LOG);
             EXPECT_EQ(chat->VisibleLog()->GetCount(), 1);
             EXPECT_TRUE(chat->GetComponent(WndChat::IDC_KEYBOARD_CLOSE)->IsVisible());
             // The edit box is tapped where it now is; typed keys reach it.
             Tap(edit);
             Type(u"hey");
             EXPECT_EQ(chat->GetText(), u"hey");
           },
           [&] { Snapshot("chat_short_log"); },
           [&] {
             WndChat* chat = Chat();
             Tap(chat->GetComponent(WndChat::IDC_KEYBOARD_CLOSE));
             EXPECT_FALSE(chat->IsKeyboardOpen());
             EXPECT_EQ(chat->GetComponent(WndChat::IDC_EDIT)->GetRect()->top, 245);
             EXPECT_EQ(chat->VisibleLog()->GetId(), WndChat::IDC_LONG_LOG);
             EXPECT_EQ(chat->VisibleLog()->GetCount(), 1);
             // A key of a hardware keyboard closes the on-screen one first.
             Tap(chat->GetComponent(WndChat::IDC_EDIT));
             // WM_CHAR is what a real keyboard produces, unlike the message Type sends. The key
             // that closes the on-screen keyboard is not swallowed: "hey" has survived the layout
             // changes and becomes "heyo".
             SendMessageW(Window(), WM_CHAR, 'o', 1);
             EXPECT_FALSE(chat->IsKeyboardOpen());
             EXPECT_EQ(chat->GetText(), u"heyo");
           },
           [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
}

// A phrase and a smiley meet the 20 character limit differently. "Are you still there?" after
// "abc" is cut to its first 17 characters, 3 + 17 = 20. A smiley code is taken whole or not at
// all: ":)" fits after 18 characters, while after 19 it would make 21 and the text stays as it
// was.
TEST_F(WndChatTest, PhrasesAndSmileysKeepTheTextWithinTwentyCharacters) {
  SeatOpponent();
  struct Case {
    const char* id;
    std::u16string typed;
    bool phrase;  // else a smiley
    // The item to tap, counted from 0; -1 leaves the picker with BACK, after which the text must
    // be unchanged.
    int index;
    std::u16string result;
  } cases[] = {
      {"phrase after 3", u"abc", true, 10, u"abcAre you still the"},
      {"first phrase", u"", true, 0, u"Hello"},
      {"last phrase", u"", true, 23, u"Not sure"},
      {"first smiley", u"", false, 0, u":)"},
      {"last smiley", u"ok", false, 14, u"ok(i)"},
      {"smiley to 20", std::u16string(18, u'a'), false, 0, std::u16string(18, u'a') + u":)"},
      {"smiley past 20", std::u16string(19, u'a'), false, 0, std::u16string(19, u'a')},
      {"phrase BACK", u"abc", true, -1, u"abc"},
      {"smiley BACK", u"abc", false, -1, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RunChat({[&] {
               Tap(Chat()->GetComponent(WndChat::IDC_EDIT));
               Type(c.typed);
               Tap(Chat()->GetComponent(c.phrase ? WndChat::IDC_MY_TEXTS : WndChat::IDC_SMILES));
             },
             [&] {
               // The picker runs over the chat: SEND and BACK are hidden and the keyboard closed.
               ASSERT_FALSE(Chat()->IsActive());
               EXPECT_FALSE(Chat()->GetComponent(WndChat::IDC_SEND)->IsVisible());
               EXPECT_FALSE(Chat()->GetComponent(WndChat::IDC_BACK)->IsVisible());
               EXPECT_FALSE(Chat()->IsKeyboardOpen());
               if (std::string(c.id) == "phrase after 3") Snapshot("chat_phrase_picker");
               if (std::string(c.id) == "first smiley") Snapshot("chat_smiley_picker");
               if (c.phrase) {
                 auto* picker = Over<WndMyText>();
                 ASSERT_NE(picker, nullptr);
                 if (c.index < 0) {
                   Tap(picker->GetComponent(WndMyText::IDC_BACK));
                 } else {
                   TapItem(picker->GetList(), c.index);
                 }
               } else {
                 auto* picker = Over<WndPredefSmiles>();
                 ASSERT_NE(picker, nullptr);
                 if (c.index < 0) {
                   Tap(picker->GetComponent(WndPredefSmiles::IDC_BACK));
                 } else {
                   TapItem(picker->GetList(), c.index);
                 }
               }
             },
             [&] {
               // The picker has returned, so the chat must have undone what it changed for it: it
               // is active again and its buttons are back. SEND follows the text that resulted,
               // even though no key was typed after the picker closed.
               EXPECT_TRUE(Chat()->IsActive());
               EXPECT_TRUE(Chat()->GetComponent(WndChat::IDC_SEND)->IsVisible());
               EXPECT_EQ(Chat()->GetText(), c.result);
               EXPECT_EQ(!Chat()->GetComponent(WndChat::IDC_SEND)->IsDisabled(), !c.result.empty());
               if (std::string(c.id) == "last smiley") Snapshot("chat_smileys");
             },
             [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
  }
}

// Delivers relays straight to the chat, which is the client's listener while it is shown, and
// checks the return value, the history and the visible log together.
TEST_F(WndChatTest, LinesArriveAtTheLogUnlessChatIsOff) {
  SeatOpponent();
  RunChat({[&] {
             WndChat* chat = Chat();
             const int count = History()->GetCount();
             // Chat is switched off while the screen is already open, so the option has to be
             // looked at when a line arrives, not only when the screen opens. A dropped line
             // answers 0 and leaves no trace in history or log; an accepted one answers 1.
             App().GetOptions()->SetChatOn(0);
             EXPECT_EQ(Deliver(chat, NETMSG_RELAY, {"2", "1", "1", "bob", "dropped"}), 0);
             EXPECT_EQ(History()->GetCount(), count);
             EXPECT_EQ(chat->VisibleLog()->GetCount(), count);
             App().GetOptions()->SetChatOn(1);
             EXPECT_EQ(Deliver(chat, NETMSG_RELAY, {"2", "1", "1", "bob", "hi (y)"}), 1);
             ASSERT_EQ(History()->GetCount(), count + 1);
             AppShapeRichTextListBox* log = chat->VisibleLog();
             ASSERT_EQ(log->GetCount(), count + 1);
             EXPECT_EQ(ItemText(log, log->GetCount() - 1), u"bob >hi (y)");
             EXPECT_EQ(log->GetItem(log->GetCount() - 1)->colour, WndChat::kOtherColour);
             // A picture and an index from the opponent refresh slot 1.
             Deliver(chat, NETMSG_RELAY, {"2", "2", "7"});
             // "2" in the second part announces a picture and "7" is its index. Slot 1 must then
             // show the medium avatar of that index without the chat being reopened.
             EXPECT_EQ(dynamic_cast<AppImage*>(chat->GetComponent(WndChat::IDC_PICTURE + 1))->GetImage(),
                       App().GetAvatars()->GetMediumAvatar(7));
             EXPECT_EQ(dynamic_cast<AppText*>(chat->GetComponent(WndChat::IDC_NAME + 1))->GetText(), u"bob");
           },
           [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
}

// Delivers relays with missing, empty, overlong and unusual parts, and checks after each that the
// log shows the expected cut line and that neither the stored records nor the avatar file changed.
TEST_F(WndChatTest, ReceivedRelaysAreCutAndLeaveTheStoredRecordsWhole) {
  SeatOpponent();
  // One picture of the player's own in the avatar store, so that the store file holds a record.
  for (SIZE size : {SIZE{68, 50}, SIZE{40, 31}, SIZE{27, 21}}) {
    auto* picture = new LuSurface;
    picture->Create(size.cx, size.cy, 3, 0, false);
    std::memset(picture->GetData(), 0x5A, static_cast<size_t>(picture->size));
    if (size.cx == 68) App().GetAvatars()->AddLarge(picture);
    if (size.cx == 40) App().GetAvatars()->AddMedium(picture);
    if (size.cx == 27) App().GetAvatars()->AddSmall(picture);
  }
  App().GetAvatars()->LoadOrSave(1);
  const online_test::StoredRecords records = online_test::ReadStoredRecords(App().GetOptions());
  const std::vector<char> avatars = online_test::ReadAvatarStore();
  // A picture of 68 by 50 pixels at 3 bytes each takes 68 * 50 * 3 = 10200 bytes, and the file
  // must be a whole number of such records. The check for a non-empty file matters as well, since
  // comparing two empty files later would prove nothing.
  ASSERT_EQ(avatars.size() % 10200, 0u);
  ASSERT_FALSE(avatars.empty());
  // Names are cut to 20 characters and the whole log line to 79: "ann >" takes 5, which leaves 74
  // for the text. Bytes are read as Windows code page 1252, so 0x80 becomes the euro sign, while
  // 0x81, which has no character there, comes through as U+0081. A relay without a text part adds
  // no line, and the value of the part after "1" makes no difference.
  struct Case {
    const char* id;
    std::vector<std::string> parts;
    std::u16string line;  // the log's newest line; empty: nothing added
  } cases[] = {
      {"text missing", {"2", "1", "1", "ann"}, u""},
      {"name and text missing", {"2", "1"}, u""},
      {"empty name", {"2", "1", "1", "", "x"}, u" >x"},
      {"name of 21", {"2", "1", "1", std::string(21, 'a'), "x"}, std::u16string(20, u'a') + u" >x"},
      {"name of 300", {"2", "1", "1", std::string(300, 'n'), "x"}, std::u16string(20, u'n') + u" >x"},
      {"text of 81", {"2", "1", "1", "ann", std::string(81, 't')}, u"ann >" + std::u16string(74, u't')},
      {"text of 1000", {"2", "1", "1", "ann", std::string(1000, 't')}, u"ann >" + std::u16string(74, u't')},
      {"code page bytes", {"2", "1", "1", "\x80\x9f", "\x80\x81\x9f"}, u"\u20ac\u0178 >\u20ac\u0081\u0178"},
      {"part 2 not 0", {"2", "1", "7", "ann", "hi"}, u"ann >hi"},
      {"part 2 text", {"2", "1", "abc", "ann", "hi"}, u"ann >hi"},
  };
  RunChat({[&] {
             WndChat* chat = Chat();
             for (const Case& c : cases) {
               SCOPED_TRACE(c.id);
               AppShapeRichTextListBox* log = chat->VisibleLog();
               // Kept for the cases that must add nothing: the newest line then has to be the same
               // as before the delivery.
               const std::u16string before = ItemText(log, log->GetCount() - 1);
               Deliver(chat, NETMSG_RELAY, c.parts);
               log = chat->VisibleLog();
               EXPECT_EQ(ItemText(log, log->GetCount() - 1), c.line.empty() ? before : c.line);
               EXPECT_LE(log->GetCount(), WndChat::kLogEntries);
               // A good line after it still arrives.
               EXPECT_EQ(Deliver(chat, NETMSG_RELAY, {"2", "1", "1", "bob", "still here :)"}), 1);
               EXPECT_EQ(ItemText(chat->VisibleLog(), chat->VisibleLog()->GetCount() - 1), u"bob >still here :)");
               // Read again from storage after every case, so a change is reported under the case
               // that caused it.
               EXPECT_EQ(online_test::ReadStoredRecords(App().GetOptions()), records);
               EXPECT_EQ(online_test::ReadAvatarStore(), avatars);
             }
           },
           [&] { Tap(Chat()->GetComponent(WndChat::IDC_BACK)); }});
}

// Raises a connection error while a picker or the editor is open over the chat. A fatal code must
// close picker, chat and table together and show one box; code 7 must leave everything running.
TEST_F(WndChatTest, AConnectionErrorEndsAnOpenPickerAndTheTable) {
  struct Case {
    const char* id;
    unsigned int code;
    int picker;  // 0 smileys, 1 phrases, 2 editor
    const char16_t* box;  // null: nothing ends
  } cases[] = {
      {"lost, smileys", 2, 0, u"Connection  lost  and  unable  to  restore.  Please  try  again  later."},
      {"closing code 12, phrases", 12, 1, u"Connection  lost  and  unable  to  restore.  Please  try  again  later."},
      {"unknown code, editor", 99, 2, u"Connection  lost  and  unable  to  restore.  Please  try  again  later."},
      {"signed in elsewhere", 4, 0, u"You  have  signed  in  on  another  device."},
      {"refused", 11, 0, u"Connection  lost  and  unable  to  restore.  Please  try  again  later."},
      {"message refused", 7, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A case that ended the table also left the application without a client, so the next one
    // needs a new one. It records into the same log as the first.
    if (App().GetNetClient() == nullptr) {
      m_client = new TestK7Client(nullptr, new FakeNetClient(&m_log));
      App().SetNetClient(m_client);
    }
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 0, 0, 0));
    m_table = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    m_table->Open();
    Pump();
    boxTexts.clear();
    static const int kButtons[] = {WndChat::IDC_SMILES, WndChat::IDC_MY_TEXTS, WndChat::IDC_EDIT_MY_TEXTS};
    RunChat({[&] { Tap(Chat()->GetComponent(kButtons[c.picker])); },
             [&] {
               LumCompositor* picker = Top();
               ASSERT_NE(picker, Chat());
               NetError error;
               error.SetErrorCode(c.code);
               // The error goes to the chat, as its listener role requires, although the picker is
               // on top. The picker object can still be asked afterwards, because the call that
               // runs it has not returned while this step is active.
               Chat()->OnNetError(m_client, &error);
               EXPECT_EQ(picker->IsRunning(), c.box == nullptr);
               // Nothing else closes the picker when the error is harmless, so the test ends it
               // with -1, the result BACK gives.
               if (c.box == nullptr) picker->EndModal(-1, true);
             },
             [&] {
               // In the fatal cases the chat is already ending, so there is no BACK to tap; only
               // the harmless case leaves it open.
               if (c.box == nullptr) Tap(Chat()->GetComponent(WndChat::IDC_BACK));
             }});
    EXPECT_EQ(Chat(), nullptr);
    if (c.box == nullptr) {
      EXPECT_TRUE(boxTexts.empty());
      EXPECT_EQ(App().GetGameScreen(), m_table);
      continue;
    }
    // One box and no more, although several nested screens ended because of the same error.
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], c.box);
    EXPECT_EQ(App().GetGameScreen(), nullptr);
    EXPECT_EQ(App().GetNetClient(), nullptr);
    Pump();
  }
}

// Opens the chat through the menu command instead of the chat line. The command returns only after
// the chat has ended, and by then the table must be the client's listener again, or messages would
// go to a screen that no longer exists.
TEST_F(WndChatTest, TheMenuOpensTheChatToo) {
  bool opened = false;
  App().driver = [&](int) {
    if (WndChat* chat = Chat()) {
      opened = true;
      chat->EndModal(1, true);
      return 1;
    }
    return 0;
  };
  m_table->OnMenuCommand(&App(), nullptr, IDC_MENU_CHAT);
  App().driver = nullptr;
  EXPECT_TRUE(opened);
  EXPECT_EQ(m_client->GetListener(), m_table);
}

// ---- The pickers and the editor on their own ---------------------------------------------------------------

class ChatPickerTest : public WndChatTest {
 public:
  // Runs a picker screen over a chat screen (not run) and returns its result; `act` drives it
  // once it is shown.
  template <class T>
  int RunPicker(const std::function<void(T*)>& act) {
    // The chat is only opened, not run, and serves as the picker's owner. The picker's result is
    // thus seen directly, without the chat turning it into text.
    WndChat chat(m_table);
    chat.Open();
    Pump();
    // As the chat screen does while a picker runs over it.
    chat.GetComponent(WndChat::IDC_SEND)->SetVisible(false);
    chat.GetComponent(WndChat::IDC_BACK)->SetVisible(false);
    T picker(&chat);
    bool acted = false;
    App().driver = [&](int) {
      // The first idle call performs the action. A later call that still finds the picker running
      // means the action did not close it; -9 ends the loop and cannot be mistaken for an index or
      // for BACK's -1.
      if (acted) {
        if (picker.IsRunning()) {
          ADD_FAILURE() << "the picker is still open";
          picker.EndModal(-9, true);
        }
        return 0;
      }
      // Set before the action runs, so that a loop started inside it does not perform it a second
      // time.
      acted = true;
      act(&picker);
      return 1;
    };
    const int result = picker.RunModal();
    // The driver holds references to the picker and to locals here, so it has to be gone before
    // they are.
    App().driver = nullptr;
    chat.Close();
    return result;
  }
};

// The grid has 5 * 3 = 15 cells for 15 smileys, so indexes run from 0 to 14. BACK, the smiley
// button and the left soft key each give -1.
TEST_F(ChatPickerTest, TheSmileyGridIsFiveByThreeAndGivesTheIndex) {
  struct Case {
    const char* id;
    std::function<void(WndChatTest*, WndPredefSmiles*)> act;
    int result;
  } cases[] = {
      {"first", [](WndChatTest* t, WndPredefSmiles* p) { t->TapItem(p->GetList(), 0); }, 0},
      {"last", [](WndChatTest* t, WndPredefSmiles* p) { t->TapItem(p->GetList(), 14); }, 14},
      {"BACK", [](WndChatTest* t, WndPredefSmiles* p) { t->Tap(p->GetComponent(WndPredefSmiles::IDC_BACK)); }, -1},
      {"smiley button", [](WndChatTest* t, WndPredefSmiles* p) { t->Tap(p->GetComponent(WndPredefSmiles::IDC_SMILES)); },
       -1},
      {"left soft key",
       [](WndChatTest* t, WndPredefSmiles*) {
         t->Key(VK_F1);
       },
       -1},
      {"Escape and the right soft key leave it open",
       [](WndChatTest* t, WndPredefSmiles* p) {
         t->Key(VK_ESCAPE);
         t->Key(VK_F2);
         // The two keys before this must not have closed the picker; the tap on item 7 then
         // supplies the result, which proves it still works.
         EXPECT_TRUE(p->IsRunning());
         t->TapItem(p->GetList(), 7);
       },
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int result = RunPicker<WndPredefSmiles>([&](WndPredefSmiles* picker) {
      EXPECT_EQ(picker->GetList()->GetColumns(), 5);
      EXPECT_EQ(picker->GetList()->GetRows(), 3);
      EXPECT_EQ(picker->GetList()->GetCount(), 15);
      c.act(this, picker);
    });
    EXPECT_EQ(result, c.result);
  }
}

// The same contract as the smiley picker, for a list of phrases: the index of the tapped one, or
// -1 when the player leaves without choosing.
TEST_F(ChatPickerTest, ThePhrasePickerGivesTheIndex) {
  struct Case {
    const char* id;
    std::function<void(WndChatTest*, WndMyText*)> act;
    int result;
  } cases[] = {
      {"first", [](WndChatTest* t, WndMyText* p) { t->TapItem(p->GetList(), 0); }, 0},
      {"last", [](WndChatTest* t, WndMyText* p) { t->TapItem(p->GetList(), 23); }, 23},
      {"BACK", [](WndChatTest* t, WndMyText* p) { t->Tap(p->GetComponent(WndMyText::IDC_BACK)); }, -1},
      {"phrase button", [](WndChatTest* t, WndMyText* p) { t->Tap(p->GetComponent(WndMyText::IDC_MY_CHAT)); }, -1},
      {"Escape, then the left soft key",
       [](WndChatTest* t, WndMyText* p) {
         t->Key(VK_ESCAPE);
         t->Key(VK_F2);
         EXPECT_TRUE(p->IsRunning());
         t->Key(VK_F1);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(RunPicker<WndMyText>([&](WndMyText* picker) {
                EXPECT_EQ(picker->GetList()->GetCount(), K7Options::kPhraseCount);
                c.act(this, picker);
              }),
              c.result);
  }
}

// One long session with the editor, from no selection to a stored phrase, in which each part
// builds on the state left by the one before.
TEST_F(ChatPickerTest, TheEditorReplacesTheSelectedPhrase) {
  K7Options* options = App().GetOptions();
  RunPicker<WndEditMyText>([&](WndEditMyText* editor) {
    AppShapeRichEdit* edit = editor->GetEdit();
    LumComponent* set = editor->GetComponent(WndEditMyText::IDC_SET);
    // Keys before a phrase is selected change nothing.
    Tap(edit);
    Type(u"zz");
    std::u16string text;
    edit->GetText(&text);
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(set->IsDisabled());
    EXPECT_TRUE(editor->GetComponent(WndEditMyText::IDC_KEYBOARD)->IsVisible());

    // "Are you still there?" fills the edit box: a further key is refused.
    TapItem(editor->GetList(), 10);
    EXPECT_EQ(editor->GetSelectedIndex(), 10);
    edit->GetText(&text);
    EXPECT_EQ(text, u"Are you still there?");
    EXPECT_FALSE(set->IsDisabled());
    Tap(edit);
    // The phrase already has 20 characters, so the exclamation mark would be the 21st and is
    // refused.
    Type(u"!");
    edit->GetText(&text);
    EXPECT_EQ(text, u"Are you still there?");
    // Emptying it disables SET; one character enables it again.
    Type(std::u16string(20, u'\b'));
    EXPECT_TRUE(set->IsDisabled());
    Type(u"Here?");
    EXPECT_FALSE(set->IsDisabled());
    Snapshot("chat_phrase_editor");
    // SET stores the text, empties the box and disables itself, while the selection stays on
    // phrase 10 and the list shows the new wording at once.
    Key(VK_F1);  // the left soft key presses SET
    edit->GetText(&text);
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(set->IsDisabled());
    EXPECT_EQ(editor->GetSelectedIndex(), 10);
    EXPECT_EQ(ItemText(editor->GetList(), 10), u"Here?");
    Tap(editor->GetComponent(WndEditMyText::IDC_BACK));
  });
  // Checked after the editor has closed, to show that the phrase lives in the options and not just
  // in the editor's list.
  EXPECT_EQ(std::u16string(options->GetChatPhrase(10)), u"Here?");
  // The picker offers the new text at once.
  RunPicker<WndMyText>([&](WndMyText* picker) {
    EXPECT_EQ(ItemText(picker->GetList(), 10), u"Here?");
    Tap(picker->GetComponent(WndMyText::IDC_BACK));
  });
}

}  // namespace
