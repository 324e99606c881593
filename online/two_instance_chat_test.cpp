// Chat between two Backgammon programs through the real club server: A types text, adds a
// smiley from the picker and a phrase from the phrase picker and sends it; B's chat line,
// history and chat log show it with the smiley as a picture, and A holds the line once.
#include "online/testing/game_instance.h"
#include "online/testing/two_instance_fixture.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using online_test::GameInstance;
using online_test::InstanceState;
using online_test::MeetAtTable;
using online_test::SignInAsGuest;
using online_test::TwoInstanceClubTest;

// Component ids of the screens the test taps.
constexpr int kChatZone = 105;
constexpr int kChatEdit = 8, kChatSend = 10, kChatBack = 14, kChatSmiles = 11, kChatMyTexts = 12;
constexpr int kPickerList = 2;

// The lines of a chat field (separated by 0x1F).
std::vector<std::string> Lines(const InstanceState& state, const std::string& key) {
  std::vector<std::string> lines;
  std::istringstream in(state.Get(key));
  for (std::string line; std::getline(in, line, '\x1f');) lines.push_back(line);
  return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}

// A tap a few pixels inside the top left corner of the topmost screen's component: the first
// cell of a list.
bool TapFirstItem(GameInstance& instance, int id) {
  std::istringstream rect(instance.Request("rect " + std::to_string(id)));
  std::string ok;
  int left = 0, top = 0;
  rect >> ok >> left >> top;
  return ok == "ok" && instance.Tap(left + 8, top + 8);
}

class TwoInstanceChatTest : public TwoInstanceClubTest {
 protected:
};

TEST_F(TwoInstanceChatTest, TextSmileyAndPhraseSeenOnTheOtherSideOnce) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(a));
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(b));
  ASSERT_NO_FATAL_FAILURE(MeetAtTable(a, b));

  InstanceState state;
  // A: the chat from the chat line, typed text, the first smiley, the first phrase, SEND.
  ASSERT_TRUE(a.TapComponent({kChatZone}));
  ASSERT_TRUE(a.WaitScreen("WndChat", 10000, &state)) << state.Brief();
  ASSERT_TRUE(a.TapComponent({kChatEdit}));
  ASSERT_TRUE(a.Type("gl"));
  ASSERT_TRUE(a.TapComponent({kChatSmiles}));
  ASSERT_TRUE(a.WaitScreen("WndPredefSmiles", 10000, &state)) << state.Brief();
  ASSERT_TRUE(TapFirstItem(a, kPickerList));
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "WndChat") && s.Is("chattext", "gl:)"); },
                        10000, &state))
      << state.Get("chattext");
  ASSERT_TRUE(a.TapComponent({kChatMyTexts}));
  ASSERT_TRUE(a.WaitScreen("WndMyText", 10000, &state)) << state.Brief();
  ASSERT_TRUE(TapFirstItem(a, kPickerList));
  ASSERT_TRUE(a.WaitFor(
      [](const InstanceState& s) { return s.Is("top", "WndChat") && s.Is("chattext", "gl:)Hello") && s.Is("chatsend", "1"); },
      10000, &state))
      << state.Get("chattext") << " send " << state.Get("chatsend");
  ASSERT_TRUE(a.TapComponent({kChatSend}));
  const std::string text = "gl:)Hello";
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("chattext", ""); }, 10000, &state));
  EXPECT_EQ(Count(Lines(state, "chatlog"), "Guest >" + text), 1) << state.Get("chatlog");
  EXPECT_EQ(state.Get("chatlogpictures"), "1");

  // B: the chat line, the history and, in its chat screen, the log show it with the picture.
  // The sender's name on B is its account name, as the server puts it.
  auto received = [&](const InstanceState& s) {
    for (const std::string& line : Lines(s, "chats"))
      if (line.rfind("1:", 0) == 0 && line.size() > text.size() && line.substr(line.size() - text.size() - 1) == ">" + text)
        return true;
    return false;
  };
  ASSERT_TRUE(b.WaitFor(received, 20000, &state)) << state.Get("chats");
  const std::string shownName = state.Get("chatline").substr(0, state.Get("chatline").find('>'));
  EXPECT_EQ(state.Get("chatline"), shownName + "> " + text);
  EXPECT_EQ(state.Get("chatlinepictures"), "1");
  EXPECT_EQ(Count(Lines(state, "chats"), "1:" + shownName + ">" + text), 1);
  ASSERT_TRUE(b.TapComponent({kChatZone}));
  ASSERT_TRUE(b.WaitScreen("WndChat", 10000, &state)) << state.Brief();
  EXPECT_EQ(Count(Lines(state, "chatlog"), shownName + " >" + text), 1) << state.Get("chatlog");
  EXPECT_EQ(state.Get("chatlogpictures"), "1");
  b.SavePng("chat_received", BG_SCREENSHOT_DIR);

  // B answers; once A has it, A's own line is still there once: nothing came back to A.
  ASSERT_TRUE(b.TapComponent({kChatEdit}));
  ASSERT_TRUE(b.Type("ty (y)"));
  ASSERT_TRUE(b.TapComponent({kChatSend}));
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Get("chatlog").find("ty (y)") != std::string::npos; },
                        20000, &state))
      << state.Get("chatlog");
  EXPECT_EQ(state.Get("chatlogpictures"), "2");
  EXPECT_EQ(Count(Lines(state, "chats"), "0:Guest>" + text), 1) << state.Get("chats");
  EXPECT_EQ(Count(Lines(state, "chatlog"), "Guest >" + text), 1) << state.Get("chatlog");
  a.SavePng("chat_sender", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kChatBack}));
  ASSERT_TRUE(b.TapComponent({kChatBack}));
  ASSERT_TRUE(a.WaitScreen("WndGameOnline", 10000, &state)) << state.Brief();
  ASSERT_TRUE(b.WaitScreen("WndGameOnline", 10000, &state)) << state.Brief();
}

}  // namespace
