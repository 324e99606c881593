// Tests of the DOWNLOAD screen over a recording client that answers as the club does, in virtual time:
// pages, CANCEL, the page drop, SET, sign-in, the listener, errors and untrusted names and pictures.
#include "online/wnd_avatar_download.h"

#include "app/avatar_test_pictures.h"
#include "app/k7_avatar_collector.h"
#include "app/message_parts.h"
#include "app/wnd_options.h"
#include "controls/app_shape_image_list_box.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "online/club_codes.h"
#include "online/online_register.h"
#include "online/online_session.h"
#include "online/testing/online_screen_test.h"
#include "online/testing/stored_records.h"
#include "online/wnd_login.h"
#include "platform/files.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using D = WndAvatarDownload;
using avatar_test::Bytes;

// The number is padded to three digits but may grow: position 7 gives face007 and position 1499
// gives face1499, so names stay distinct and fit the 16 byte buffer.
std::vector<std::string> NumberedNames(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "face%03d", i);
    names.push_back(name);
  }
  return names;
}

// A plain screen that runs the download modally.
class Owner : public WndCompositor {
 public:
  Owner() : WndCompositor(40, 0, 0, 240, 320, nullptr) {}
};

// Fixture in which Drive is both the club and the player. The app calls it through its driver hook
// while a modal loop runs; it reads requests from the log of the fake client, delivers replies
// straight to the screen and, when there is nothing to answer, deals with the topmost window or
// plays the next scripted step. Tests set names, reply, replyName and answerLimit to shape the
// club, then read requested, boxTexts and okTexts.
class WndAvatarDownloadTest : public online_test::OnlineScreenTest {
 protected:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    RegisterOnlineScreens();
    // BACKGAMMON_HOME has to be set by now, as a null result from getenv cannot be made into a
    // string.
    m_docs = std::string(std::getenv("BACKGAMMON_HOME")) + "/My Documents";
    App().driver = [this](int) { return Drive(); };
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before the base class takes the app down.
    App().driver = nullptr;
    OnlineScreenTest::TearDown();
  }

  // The club's answer to a picture request: the BMP of the name's position, unless replaced.
  std::function<std::optional<Bytes>(const std::string&)> reply = [this](const std::string& name) {
    // Returns the first position with the asked name, so duplicate names get the same picture. An
    // unknown name gives no value, which Drive treats as a club that stays silent.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return std::optional<Bytes>(avatar_test::Bmp(80, 60, static_cast<int>(i) + 1));
    return std::optional<Bytes>();
  };
  std::string ReplyName(const std::string& asked) { return replyName ? replyName(asked) : asked; }

  // Runs the screen modally over `owner` while the driver answers the requests and plays the steps.
  int Run(D* screen) { return screen->RunModal(); }

  // Does at most one thing per call and returns 1 if it did, in a fixed order of priority: answer
  // a request, handle a message box, leave the login, play a step. Answers come first, so a wait
  // box is judged stuck only when no request is left unanswered.
  int Drive() {
    K7App& app = App();
    LumCompositor* top = GetTopmostScreen();
    auto* screen = dynamic_cast<D*>(m_screen);
    // The club answers what was sent.
    while (m_seen < m_log.sent.size()) {
      // m_seen moves on before the reply is delivered. Delivery can make the screen send its next
      // request at once, and a repeated call must not answer the old one again. Messages of other
      // types are passed over here.
      const NetMessage& sent = *m_log.sent[m_seen++];
      if (sent.GetType() != NETMSG_PICTURES || screen == nullptr) continue;
      const MessageParts parts(sent);
      // A request starting with "1" asks for the list and gets "2" followed by the names; "3" with
      // a name asks for one picture and gets "4", the name, a part text and the BMP bytes.
      if (parts.Text(0) == "1") {
        ++listRequests;
        std::vector<std::string> reply = {"2"};
        reply.insert(reply.end(), names.begin(), names.end());
        Deliver(screen, NETMSG_PICTURES, reply);
      } else if (parts.Text(0) == "3") {
        requested.push_back(parts.Text(1));
        // The request is recorded before the limit is tested, so the first unanswered one counts
        // too: with a limit of 6 the seventh request is in the list but gets no reply.
        if (answerLimit >= 0 && static_cast<int>(requested.size()) > answerLimit) continue;
        std::optional<Bytes> bytes = reply(parts.Text(1));
        if (!bytes) continue;
        NetMessage message;
        message.SetType(NETMSG_PICTURES);
        message.GetDataList().AddText("4");
        message.GetDataList().AddText(ReplyName(parts.Text(1)).c_str());
        message.GetDataList().AddText("1/1");
        message.GetDataList().Add(bytes->data(), static_cast<int>(bytes->size()));
        screen->OnNetMessage(m_client, &message);
        // The box is fetched after the message was handled, because handling it changes the
        // progress text and may have closed the box.
        if (auto* box = screen->GetWaitBox()) {
          boxTexts.push_back(box->GetText());
          if (requested.size() == 5) Snapshot("download_progress");
        }
      }
      return 1;
    }
    if (auto* box = dynamic_cast<K7MessageBox*>(top)) {
      if (screen != nullptr && box == screen->GetWaitBox()) {
        // Nothing more will come: the player cancels.
        if (stuckAction) {
          // Moved out and cleared before the call, so the action runs once even if it leads back
          // into Drive; the explicit null is needed because a moved-from std::function has no
          // specified content.
          auto action = std::move(stuckAction);
          stuckAction = nullptr;
          action();
          return 1;
        }
        Tap(box->GetComponent(IDCANCEL));
        return 1;
      }
      // Any other message box is noted and confirmed, so tests can check which notices appeared
      // and how many.
      okTexts.push_back(box->GetText());
      box->EndModal(IDOK, true);
      return 1;
    }
    if (auto* login = dynamic_cast<WndLogin*>(top)) {
      // The login is left by BACK in this fixture; no test here signs in.
      login->OnBackClicked(&app, nullptr, LUMN_CLICKED);
      return 1;
    }
    if (top == m_screen && !steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
      return 1;
    }
    // A script that ran out with the screen still in front ends it with 99, a result no test
    // expects. This keeps a failing test from hanging, and lets a run with an empty script prove
    // that the screen ended by itself with 2.
    if (top == m_screen && steps.empty() && m_screen != nullptr) m_screen->EndModal(99, true);
    return 0;
  }

  D* Screen() { return static_cast<D*>(m_screen); }
  AppShapeImageListBox* List() { return Screen()->GetControls().list; }
  // Taps the middle of cell i, row by row. With 5 columns, item 7 would be column 7 % 5 = 2 of row
  // 7 / 5 = 1. The item must be on the page now shown.
  void TapItem(int i) {
    POINT at{0, 0};
    List()->GetScreenPos(&at);
    const int cols = List()->GetColumns();
    Tap(at.x + 3 + 12 + (i % cols) * List()->GetItemWidth() + List()->GetItemWidth() / 2,
        at.y + 3 + 7 + (i / cols) * List()->GetItemHeight() + List()->GetItemHeight() / 2);
  }
  std::u16string Label() { return Screen()->GetControls().pageLabel->GetText(); }
  // The avatar file holds one whole record per user picture, equal to the store's large pictures.
  void ExpectStoreFileIntact() {
    K7AvatarCollector* store = App().GetAvatars();
    std::ifstream in(m_docs + "/BackgammonAvatar.storage", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 12 pictures of the store are not in the file, so a count of 14 means exactly two
    // records. The size is asserted first, which keeps the comparisons below inside the buffer.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(store->GetCount() - 12) * K7AvatarCollector::kRecordSize);
    for (int i = 12; i < store->GetCount(); ++i)
      EXPECT_EQ(std::memcmp(bytes.data() + (i - 12) * K7AvatarCollector::kRecordSize,
                            store->GetLargeAvatar(i)->GetData(), K7AvatarCollector::kRecordSize),
                0);
  }
  // Opens a download over an owner screen and runs it with the steps.
  int RunDownload(std::deque<std::function<void()>> script) {
    // The screen lives in an inner block so that it is destroyed before its owner closes, and
    // m_screen is cleared while the object still exists.
    Owner owner;
    owner.Open();
    steps = std::move(script);
    // Starts reading at the end of the log, so messages sent before this run are not answered as
    // if the new screen had asked.
    m_seen = m_log.sent.size();
    int result = 0;
    {
      D screen(&owner);
      m_screen = &screen;
      result = screen.RunModal();
      m_screen = nullptr;
    }
    owner.Close();
    return result;
  }

  // The club's list in order. The position of a name also fixes its picture, so tests can tell by
  // colour which one was stored.
  std::vector<std::string> names;
  // Replaces the name put in a picture reply; when empty, the asked name is sent back.
  std::function<std::string(const std::string&)> replyName;
  int answerLimit = -1;  // pictures answered before the club falls silent; -1 all
  std::function<void()> stuckAction;  // done once instead of CANCEL when the wait box waits for nothing
  std::deque<std::function<void()>> steps;
  std::vector<std::string> requested;
  std::vector<std::u16string> boxTexts, okTexts;
  int listRequests = 0;
  // Index of the first message in m_log.sent that Drive has not looked at yet.
  size_t m_seen = 0;
  // The download screen being driven, not owned, and null between runs; with null, Drive consumes
  // picture requests without answering them.
  WndCompositor* m_screen = nullptr;
  std::string m_docs;
};

// The colour of pixel (0, 0) of the club's picture of name position i.
COLORREF FirstPixel(int i) {
  // Uses the same shift as the default reply: position 19 was drawn with seed 20.
  uint8_t rgb[3];
  avatar_test::Colour(i + 1, 0, 0, rgb);
  return RGB(rgb[0], rgb[1], rgb[2]);
}

// Two runs over the same twenty names. The first checks paging, that a mark on page 1 still counts
// when SET is pressed on page 2, and that the store is written once; the second checks that
// returning to a page clears its marks.
TEST_F(WndAvatarDownloadTest, TwentyNamesPagesMarksAndSet) {
  names = NumberedNames(20);
  K7AvatarCollector* store = App().GetAvatars();
  int before = store->GetCount();
  int result = RunDownload({
      [&] {
        EXPECT_EQ(Screen()->GetPageCount(), 2);
        EXPECT_EQ(Label(), u"1/2");
        // Only the first page has been fetched so far; the other five pictures are asked for when
        // page 2 is opened.
        EXPECT_EQ(requested.size(), 15u);
        EXPECT_EQ(List()->GetCount(), 15);
        EXPECT_FALSE(Screen()->GetControls().next->IsDisabled());
        EXPECT_TRUE(Screen()->GetControls().previous->IsDisabled());
        TapItem(1);
        Pump();
        Snapshot("download_page1_marked");
        Tap(Screen()->GetControls().next);
      },
      [&] {
        EXPECT_EQ(Label(), u"2/2");
        EXPECT_EQ(requested.size(), 20u);
        EXPECT_EQ(List()->GetCount(), 5);
        ASSERT_GE(boxTexts.size(), 16u);
        // The number counts on across pages: the first picture of page 2 is called 16, not 1. The
        // assertion above keeps the index inside the list.
        EXPECT_EQ(boxTexts[15], u"Downloading \n picture 16");
        TapItem(4);
        Pump();
        Snapshot("download_page2");
        // The mark of page 1 counts here. One save writes one record per user picture: a fault
        // armed just past that never fires.
        bg::FailNthFileWrite(before - 12 + 2 + 1);
        Tap(Screen()->GetControls().set);
        EXPECT_FALSE(bg::FileWriteFaultFired()) << "the store was saved more than once";
        // Zero disarms the fault so that it cannot strike the saves of the second run.
        bg::FailNthFileWrite(0);
      },
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(listRequests, 1);
  // Equality of the whole list shows that the names were asked for in order and once each, with no
  // repeats after the page change.
  EXPECT_EQ(requested, names);
  ASSERT_EQ(store->GetCount(), before + 2);
  EXPECT_EQ(store->GetLargeAvatar(before)->GetPixel(0, 0), FirstPixel(1));
  EXPECT_EQ(store->GetLargeAvatar(before + 1)->GetPixel(0, 0), FirstPixel(19));
  ExpectStoreFileIntact();
  // Offline the connection made for the download ends with it.
  EXPECT_EQ(App().GetNetClient(), nullptr);
  ASSERT_FALSE(m_log.closes.empty());
  EXPECT_TRUE(m_log.closes.back());

  // A page shown again shows no marks, and leaving it takes the list's state: the mark of page 1
  // is gone, a complete page costs no request.
  m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
  App().SetNetClient(m_client);
  requested.clear();
  before = store->GetCount();
  result = RunDownload({
      [&] {
        TapItem(1);
        Tap(Screen()->GetControls().next);
      },
      [&] { Tap(Screen()->GetControls().previous); },
      [&] {
        EXPECT_EQ(requested.size(), 20u);
        EXPECT_EQ(List()->GetSelectionCount(), 0);
        Tap(Screen()->GetControls().last);
      },
      [&] {
        EXPECT_EQ(requested.size(), 20u);
        // Item 0 of page 2 is position 15. One picture being added, and not two, proves that the
        // mark made earlier on page 1 is gone.
        TapItem(0);
        Tap(Screen()->GetControls().set);
      },
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(store->GetCount(), before + 1);
  EXPECT_EQ(store->GetLargeAvatar(before)->GetPixel(0, 0), FirstPixel(15));
}

TEST_F(WndAvatarDownloadTest, CancelKeepsWhatArrivedAndTheRestComesLater) {
  names = NumberedNames(20);
  // Six pictures arrive and the seventh request stays open. Drive then finds the wait box with
  // nothing to answer and presses CANCEL, so page 1 comes up with six items.
  answerLimit = 6;
  const int result = RunDownload({
      [&] {
        EXPECT_EQ(List()->GetCount(), 6);
        EXPECT_FALSE(Screen()->GetControls().back->IsDisabled());
        // The limit compares against the running total of requests, already 7 here, so it must be
        // lifted before the next page asks for anything.
        answerLimit = -1;
        Tap(Screen()->GetControls().next);
      },
      [&] {
        EXPECT_EQ(List()->GetCount(), 5);
        // Cleared so that the next step counts just what returning to page 1 asks for: 15 - 6 = 9
        // names, from index 6 to index 14.
        requested.clear();
        Tap(Screen()->GetControls().previous);
      },
      [&] {
        // Pictures 7 to 15 only.
        ASSERT_EQ(requested.size(), 9u);
        EXPECT_EQ(requested.front(), names[6]);
        EXPECT_EQ(requested.back(), names[14]);
        EXPECT_EQ(List()->GetCount(), 15);
        Tap(Screen()->GetControls().back);
      },
  });
  EXPECT_EQ(result, 2);
}

// Sixty names make four pages of 15. After four page downloads, Previous still shows the kept page
// 3, but Next to page 4 fetches its 15 pictures again, giving 60 + 15 = 75 requests.
TEST_F(WndAvatarDownloadTest, PastThreeDownloadsNextDropsThePageItReaches) {
  names = NumberedNames(60);
  size_t before = 0;
  const int result = RunDownload({
      [&] { Tap(Screen()->GetControls().next); },
      [&] { Tap(Screen()->GetControls().next); },
      [&] { Tap(Screen()->GetControls().next); },
      [&] {
        // Four pages downloaded; back to 3 costs nothing, on to 4 again downloads page 4 anew.
        EXPECT_EQ(requested.size(), 60u);
        Tap(Screen()->GetControls().previous);
      },
      [&] {
        EXPECT_EQ(requested.size(), 60u);
        before = requested.size();
        Tap(Screen()->GetControls().next);
      },
      [&] {
        EXPECT_EQ(requested.size(), before + 15);
        EXPECT_EQ(List()->GetCount(), 15);
        Tap(Screen()->GetControls().back);
      },
  });
  EXPECT_EQ(result, 2);
}

// SetNetClient(nullptr) returns the old client, which the test deletes. With no client the login
// opens and Drive presses BACK; the unchanged log shows that nothing was sent on the way.
TEST_F(WndAvatarDownloadTest, OfflineTheLoginComesFirstAndItsBackEndsWithTwo) {
  delete App().SetNetClient(nullptr);
  const size_t sent = m_log.sent.size();
  EXPECT_EQ(RunDownload({}), 2);
  EXPECT_EQ(m_log.sent.size(), sent);
  EXPECT_EQ(App().GetNetClient(), nullptr);
}

TEST_F(WndAvatarDownloadTest, DuringAnOnlineGameTheGameScreenIsTheListenerAgain) {
  names = NumberedNames(3);
  Owner game;
  // The app now points at a local object, so the pointer is taken back at the end of the test,
  // before the object goes.
  App().SetGameScreen(&game);
  // SetGame returns the game it replaces, and deleting that one is the caller's job.
  delete App().SetGame(new BGammonGame(true));
  EXPECT_EQ(RunDownload({[&] { Tap(Screen()->GetControls().back); }}), 2);
  EXPECT_EQ(m_client->GetListener(), &game);
  EXPECT_EQ(App().GetNetClient(), m_client);
  // A connection that was there before the download, with a game using it, must outlive the
  // screen: no close was recorded and the client is the same.
  EXPECT_TRUE(m_log.closes.empty());
  App().SetGameScreen(nullptr);
}

// The error arrives while the wait box is up. For each code the screen has to show exactly one
// notice, end with 2 and leave the app without a client.
TEST_F(WndAvatarDownloadTest, ErrorsWhileWaiting) {
  struct Case {
    const char* id;
    unsigned code;
    const char16_t* box;
  } cases[] = {
      {"connection lost", NETERR_CONNECTION_LOST, u"Connection lost and unable to restore. Please try again later."},
      {"connection refused", NETERR_CONNECTION_REFUSED, u"Connection lost and unable to restore. Please try again later."},
      {"closed by the server", NETERR_CONNECTION_ENDED, u"Connection lost and unable to restore. Please try again later."},
      {"an unknown closing code", 77, u"Connection lost and unable to restore. Please try again later."},
      {"signed in elsewhere", NETERR_SIGNED_IN_ELSEWHERE, u"You have signed in on another device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The case before ended with the client gone, so a new one is made for this one.
    if (App().GetNetClient() == nullptr) {
      m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
      App().SetNetClient(m_client);
    }
    names = NumberedNames(5);
    // Two of five pictures are answered. The third request leaves the wait box stuck, and
    // stuckAction then delivers the error in place of CANCEL.
    answerLimit = 2;
    okTexts.clear();
    requested.clear();
    stuckAction = [&] {
      NetError error;
      error.SetErrorCode(c.code);
      Screen()->OnNetError(m_client, &error);
    };
    EXPECT_EQ(RunDownload({}), 2);
    ASSERT_EQ(okTexts.size(), 1u);
    EXPECT_EQ(okTexts[0], c.box);
    EXPECT_EQ(App().GetNetClient(), nullptr);
  }
}

// Each case gives the club odd names or odd bytes and states what page 1 shows, how many pages
// there are and how many pictures SET adds. After every case the store file must still hold whole
// records.
TEST_F(WndAvatarDownloadTest, UntrustedNamesAndPictures) {
  const Bytes good = avatar_test::Bmp(80, 60, 3);
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  struct Case {
    const char* id;
    std::vector<std::string> names;
    std::function<std::optional<Bytes>(const std::string&)> reply;
    std::function<std::string(const std::string&)> replyName;
    int pictures;  // shown on page 1
    // Pages hold 15 pictures: 1500 names would need 100 pages but 99 are expected, the most the
    // screen offers, and an empty list still counts as one page.
    int pageCount;
    int added;  // by SET with every shown picture marked
  } cases[] = {
      {"no names", {}, nullptr, nullptr, 0, 1, 0},
      {"1500 names", NumberedNames(1500), nullptr, nullptr, 15, 99, 15},
      {"a 10 KB name", {std::string(10240, 'n'), "b"}, nullptr, nullptr, 2, 1, 2},
      // The two empty names share one list key: the one item shown stands for both.
      {"empty names", {"", "", "c"}, nullptr, nullptr, 2, 1, 3},
      {"a reply for another name with the same start", {"face1", "face2"}, nullptr,
       [](const std::string& asked) { return asked + "0"; }, 0, 1, 0},
      {"not a BMP", {"a", "b"}, [](const std::string& n) { return std::optional<Bytes>(n == "a" ? Bytes(500, 'x') : avatar_test::Bmp(70, 50)); },
       nullptr, 1, 1, 1},
      {"a truncated BMP", {"a", "b"}, [&](const std::string& n) { return std::optional<Bytes>(n == "a" ? truncated : good); },
       nullptr, 1, 1, 1},
      {"a 1 x 1 picture", {"a", "b"}, [&](const std::string& n) { return std::optional<Bytes>(n == "a" ? avatar_test::Bmp(1, 1) : good); },
       nullptr, 1, 1, 1},
      {"huge dimensions", {"a", "b"},
       [&](const std::string& n) { return std::optional<Bytes>(n == "a" ? avatar_test::Bmp(4, 4, 1, 100000, 100000) : good); },
       nullptr, 1, 1, 1},
  };
  // The cases overwrite reply, so the default is kept for those without their own and for the
  // working download at the end.
  auto defaultReply = reply;
  K7AvatarCollector* store = App().GetAvatars();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (App().GetNetClient() == nullptr) {
      m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
      App().SetNetClient(m_client);
    }
    // Taken before the run and compared after it, to show that a download leaves the stored option
    // records as they were.
    const online_test::StoredRecords records = online_test::ReadStoredRecords(App().GetOptions());
    names = c.names;
    reply = c.reply ? c.reply : defaultReply;
    replyName = c.replyName;
    const int before = store->GetCount();
    // Starts at -1, which no case expects, so a step that never ran makes the checks below fail.
    int shown = -1, pages = -1;
    EXPECT_EQ(RunDownload({[&] {
                shown = List()->GetCount();
                pages = Screen()->GetPageCount();
                // Every picture shown can be marked and set; what did not decode is skipped.
                for (int i = 0; i < List()->GetCount(); ++i) TapItem(i);
                // Looks at the names of page 1 at most. A picture that does not decode still
                // counts as loaded, so loaded means answered; it stays 0 where the reply carried
                // another name, such as face10 for face1.
                for (size_t i = 0; i < Screen()->GetNames().size() && i < 15; ++i)
                  EXPECT_EQ(Screen()->GetNames()[i]->loaded, c.replyName ? 0 : 1) << i;
                // SET is there only once a picture is marked.
                Tap(Screen()->GetControls().set->IsDisabled() ? Screen()->GetControls().back
                                                              : Screen()->GetControls().set);
              }}),
              c.added > 0 ? 1 : 2);
    EXPECT_EQ(shown, c.pictures);
    EXPECT_EQ(pages, c.pageCount);
    EXPECT_EQ(store->GetCount(), before + c.added);
    ExpectStoreFileIntact();
    EXPECT_EQ(online_test::ReadStoredRecords(App().GetOptions()), records);
  }
  // A working download follows.
  m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
  App().SetNetClient(m_client);
  names = NumberedNames(2);
  reply = defaultReply;
  replyName = nullptr;
  const int before = store->GetCount();
  EXPECT_EQ(RunDownload({[&] {
              TapItem(0);
              Tap(Screen()->GetControls().set);
            }}),
            1);
  EXPECT_EQ(store->GetCount(), before + 1);
  ExpectStoreFileIntact();
}

TEST_F(WndAvatarDownloadTest, FromTheSettingsTheStripSelectsTheLastAdded) {
  names = NumberedNames(4);
  WndOptions settings(App().GetMainMenu());
  settings.Open();
  Pump();
  // The steps are set directly and not through RunDownload, because here the settings screen
  // creates the download screen.
  steps = {[&] {
    TapItem(0);
    TapItem(2);
    Tap(Screen()->GetControls().set);
  }};
  // The settings screen makes the download screen itself: the driver finds it on top.
  App().driver = [&](int) {
    m_screen = dynamic_cast<D*>(settings.GetModalChild());
    return Drive();
  };
  // Must come before the tap: the tap runs the whole download in a nested modal loop and returns
  // when it has ended.
  m_seen = m_log.sent.size();
  Tap(settings.GetComponent(WndOptions::IDC_DOWNLOAD));
  m_screen = nullptr;
  // Twelve pictures and the two just added make 14, so the last one has index 13, which the strip
  // has to select.
  EXPECT_EQ(App().GetAvatars()->GetCount(), 14);
  EXPECT_EQ(settings.GetAvatarGroup()->GetSelectedIndex(), 13);
  settings.Close();
}

}  // namespace
