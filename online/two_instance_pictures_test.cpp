// Pictures between two Backgammon programs through the real club server: A adds a JPEG of its
// documents folder on the BROWSE screen, the strip selects it and A shares it; B shows it at the
// table, in the chat screen and in the player information. With sharing off B shows built-in
// avatar 0. During the game A downloads two pictures of the club's collection into its store;
// the player information of a computer opponent shows the computer's face.
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which needs size_t and FILE

#include "app/avatar_test_pictures.h"
#include "online/testing/game_instance.h"
#include "online/testing/two_instance_fixture.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using online_test::AnswerLobbyBox;
using online_test::GameInstance;
using online_test::InstanceState;
using online_test::MeetAtTable;
using online_test::SignInAsGuest;
using online_test::TwoInstanceClubTest;

// Component ids of the screens the test taps.
constexpr int kIdYes = 6;
constexpr int kLobbyCreate = 9, kCreateDone = 90;
constexpr int kTableMenu = 61, kTableMenuPopup = 60, kMenuSettings = 7, kMenuLeave = 11, kMenuPlayersInfo = 20;
constexpr int kChatZone = 105, kPlayBot = 95;
constexpr int kSettingsBack = 5, kSettingsDownload = 7, kSettingsBrowse = 9, kSettingsMyPicture = 13;
constexpr int kListNext = 9;                // the DOWNLOAD screen's NEXT page
constexpr int kPictureList = 4, kPictureSet = 6;  // BROWSE and DOWNLOAD
constexpr int kClubPictures = 20;
constexpr size_t kRecordBytes = 68 * 50 * 3;  // one picture of the avatar store
constexpr int kChatOpponentZone = 45, kChatBack = 14;
constexpr int kInfoBack = 27;
constexpr int kFirstOwnPicture = 12;  // the built-in avatars are 0 to 11

class TwoInstancePicturesTest : public TwoInstanceClubTest {
 protected:
  void PrepareClubData() override {
    // The club's collection.
    std::filesystem::create_directories(m_clubData + "/pictures");
    for (int i = 0; i < kClubPictures; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/pictures/face%02d.bmp", i);
      avatar_test::Write(m_clubData + name, avatar_test::Bmp(80, 60, i + 1));
    }
  }

  // Taps the first cell of a picture list: inside its 3-pixel frame after its margins (12 left, 7 top).
  static void TapFirstPicture(GameInstance& instance) {
    std::istringstream rect(instance.Request("rect " + std::to_string(kPictureList)));
    std::string ok;
    int left = 0, top = 0;
    rect >> ok >> left >> top;
    ASSERT_EQ(ok, "ok");
    ASSERT_TRUE(instance.Tap(left + 3 + 12 + 18, top + 3 + 7 + 14));
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // MENU and one of its entries at the table.
  static void TableMenu(GameInstance& instance, int entry) {
    ASSERT_TRUE(instance.TapComponent({kTableMenu}));
    ASSERT_TRUE(instance.TapComponent({kTableMenuPopup, entry}));
  }
  // The settings from the table's MENU.
  static void OpenSettings(GameInstance& instance) {
    ASSERT_NO_FATAL_FAILURE(TableMenu(instance, kMenuSettings));
    InstanceState state;
    ASSERT_TRUE(instance.WaitScreen("WndOptions", 10000, &state)) << state.Brief();
  }
  static void CloseSettings(GameInstance& instance) {
    ASSERT_TRUE(instance.TapComponent({kSettingsBack}));
    InstanceState state;
    ASSERT_TRUE(instance.WaitScreen("WndGameOnline", 10000, &state)) << state.Brief();
  }
  // The player information from the table's MENU; its state, then BACK.
  static InstanceState PlayerInfoFromMenu(GameInstance& instance, const std::string& screenshot) {
    InstanceState state;
    EXPECT_NO_FATAL_FAILURE(TableMenu(instance, kMenuPlayersInfo));
    EXPECT_TRUE(instance.WaitScreen("WndPlayerInfo", 10000, &state)) << state.Brief();
    instance.SavePng(screenshot, BG_SCREENSHOT_DIR);
    EXPECT_TRUE(instance.TapComponent({kInfoBack}));
    InstanceState after;
    EXPECT_TRUE(instance.WaitScreen("WndGameOnline", 10000, &after)) << after.Brief();
    return state;
  }
};

TEST_F(TwoInstancePicturesTest, BrowsedJpegSharedAndShownOnTheOtherSideAvatarZeroDownloadAndTheComputersFace) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  // A JPEG larger than an avatar in A's documents folder.
  std::filesystem::create_directories(a.Folder() + "/home/My Documents/holiday");
  avatar_test::Write(a.Folder() + "/home/My Documents/holiday/face.jpg", avatar_test::Jpeg(160, 120, 7));
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(a));
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(b));
  ASSERT_NO_FATAL_FAILURE(MeetAtTable(a, b));
  InstanceState state = b.State();
  EXPECT_EQ(state.Get("tablepicture1"), "avatar0") << "A shares built-in avatar 0 to begin with";
  const std::string aName = a.State().Get("p0name");

  // A: settings, BROWSE, the picture marked and SET; the strip selects it; BACK shares it.
  ASSERT_NO_FATAL_FAILURE(OpenSettings(a));
  ASSERT_TRUE(a.TapComponent({kSettingsBrowse}));
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "WndAvatarBrowse") && s.Is("browse", "1"); },
                        10000, &state))
      << state.Brief() << " browse=" << state.Get("browse");
  ASSERT_NO_FATAL_FAILURE(TapFirstPicture(a));
  a.SavePng("pictures_browse_marked", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kPictureSet}));
  ASSERT_TRUE(a.WaitScreen("WndOptions", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("avatarcount"), kFirstOwnPicture + 1);
  EXPECT_EQ(state.Int("strip"), kFirstOwnPicture);
  a.SavePng("pictures_settings_strip", BG_SCREENSHOT_DIR);
  ASSERT_NO_FATAL_FAILURE(CloseSettings(a));
  state = a.State();
  EXPECT_EQ(state.Int("avatar"), kFirstOwnPicture);
  EXPECT_EQ(state.Get("avatarshare"), "1");
  const std::string sum = state.Get("avatarsum");
  ASSERT_NE(sum, "none");

  // B: the received picture, the same pixels, at the table ...
  ASSERT_TRUE(b.WaitFor([&](const InstanceState& s) { return s.Is("tablepicture1", "received") && s.Is("receivedsum", sum); },
                        20000, &state))
      << state.Get("tablepicture1") << " " << state.Get("receivedsum") << " want " << sum;
  b.SavePng("pictures_table_received", BG_SCREENSHOT_DIR);
  // ... in the chat screen and in the player information opened from its slot.
  ASSERT_TRUE(b.TapComponent({kChatZone}));
  ASSERT_TRUE(b.WaitScreen("WndChat", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Get("chatpicture1"), "received");
  b.SavePng("pictures_chat_received", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(b.TapComponent({kChatOpponentZone}));
  ASSERT_TRUE(b.WaitScreen("WndPlayerInfo", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Get("infopicture1"), "received");
  // The opponent's short name, cut to five capitals.
  std::string shortName = aName.substr(0, 5);
  for (char& c : shortName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(state.Get("infoname1"), shortName) << aName;
  EXPECT_FALSE(state.Get("inforanking1").empty());
  EXPECT_NE(state.Get("inforanking1"), "...");
  b.SavePng("pictures_player_info_received", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(b.TapComponent({kInfoBack}));
  ASSERT_TRUE(b.WaitScreen("WndChat", 10000, &state)) << state.Brief();
  ASSERT_TRUE(b.TapComponent({kChatBack}));
  ASSERT_TRUE(b.WaitScreen("WndGameOnline", 10000, &state)) << state.Brief();

  // A turns picture sharing off: B shows built-in avatar 0 at the table and in the player
  // information.
  ASSERT_NO_FATAL_FAILURE(OpenSettings(a));
  ASSERT_TRUE(a.TapComponent({kSettingsMyPicture}));
  ASSERT_NO_FATAL_FAILURE(CloseSettings(a));
  EXPECT_EQ(a.State().Get("avatarshare"), "0");
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Is("tablepicture1", "avatar0"); }, 20000, &state))
      << state.Get("tablepicture1");
  b.SavePng("pictures_table_sharing_off", BG_SCREENSHOT_DIR);
  state = PlayerInfoFromMenu(b, "pictures_player_info_sharing_off");
  EXPECT_EQ(state.Get("infopicture1"), "avatar0");
  EXPECT_EQ(state.Get("infoname1"), shortName);

  // A, still at the table: DOWNLOAD over the game's connection, the first picture of both pages
  // marked, SET; the store grows by two records and keeps the browsed picture as it was.
  const std::string storeFile = a.Folder() + "/home/My Documents/BackgammonAvatar.storage";
  const std::string storedBefore = ReadFile(storeFile);
  ASSERT_EQ(storedBefore.size(), kRecordBytes);
  ASSERT_NO_FATAL_FAILURE(OpenSettings(a));
  ASSERT_TRUE(a.TapComponent({kSettingsDownload}));
  auto pageShown = [](const std::string& page, const std::string& count) {
    return [=](const InstanceState& s) {
      return s.Is("top", "WndAvatarDownload") && s.Is("downloadwait", "0") && s.Is("downloadpage", page) &&
             s.Is("downloadlist", count);
    };
  };
  ASSERT_TRUE(a.WaitFor(pageShown("1/2", "15"), 20000, &state))
      << state.Brief() << " download=" << state.Get("download") << " page=" << state.Get("downloadpage")
      << " list=" << state.Get("downloadlist") << " wait=" << state.Get("downloadwait");
  EXPECT_EQ(state.Int("download"), kClubPictures);
  ASSERT_NO_FATAL_FAILURE(TapFirstPicture(a));
  a.SavePng("pictures_download_page1", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kListNext}));
  ASSERT_TRUE(a.WaitFor(pageShown("2/2", "5"), 20000, &state)) << state.Brief() << " page=" << state.Get("downloadpage");
  ASSERT_NO_FATAL_FAILURE(TapFirstPicture(a));
  ASSERT_TRUE(a.TapComponent({kPictureSet}));
  ASSERT_TRUE(a.WaitScreen("WndOptions", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("avatarcount"), kFirstOwnPicture + 3);
  EXPECT_EQ(state.Int("strip"), kFirstOwnPicture + 2);
  ASSERT_NO_FATAL_FAILURE(CloseSettings(a));
  const std::string storedAfter = ReadFile(storeFile);
  ASSERT_EQ(storedAfter.size(), 3 * kRecordBytes);
  EXPECT_EQ(storedAfter.substr(0, kRecordBytes), storedBefore);
  EXPECT_NE(storedAfter.substr(kRecordBytes, kRecordBytes), storedAfter.substr(2 * kRecordBytes, kRecordBytes));
  EXPECT_EQ(a.State().Int("avatar"), kFirstOwnPicture + 2);
  // The table has its connection back (A leaves through it below); B still sees avatar 0.
  EXPECT_EQ(b.State().Get("tablepicture1"), "avatar0");

  // A leaves, makes a table of its own and asks for the computer: its player information shows
  // the computer's face.
  ASSERT_NO_FATAL_FAILURE(TableMenu(a, kMenuLeave));
  ASSERT_TRUE(a.WaitScreen("K7MessageBox", 10000, &state)) << state.Brief();
  ASSERT_TRUE(a.AnswerBox(kIdYes));
  ASSERT_NO_FATAL_FAILURE(AnswerLobbyBox(a));
  ASSERT_TRUE(a.TapComponent({kLobbyCreate}));
  ASSERT_TRUE(a.TapComponent({kCreateDone}));
  ASSERT_TRUE(a.WaitScreen("WndGameOnline", 20000, &state)) << state.Brief();
  ASSERT_TRUE(a.TapComponent({kPlayBot}));
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "WndGameOnline") && s.Is("p1kind", "2"); },
                        20000, &state))
      << state.Brief() << " p1kind=" << state.Get("p1kind");
  state = PlayerInfoFromMenu(a, "pictures_player_info_computer");
  EXPECT_EQ(state.Get("infopicture1"), "face:BotOnline");
  EXPECT_FALSE(state.Get("infoname1").empty());
  EXPECT_NE(state.Get("infoname1"), "...");
}

}  // namespace
