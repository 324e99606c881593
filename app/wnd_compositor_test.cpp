// WndCompositor: the key table, the minimise and volume keys, package dispatch and the chat relay.
#include "app/wnd_compositor.h"

#include "app/chat_history_link.h"
#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "app/net_adapter.h"
#include "framework/lu_volume.h"
#include "framework/lum_messages.h"
#include "framework/lum_test_app.h"
#include "platform/clock.h"
#include "platform/wave.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records which key handler ran with which edge, and answers `answer`.
class KeyScreen : public WndCompositor {
 public:
  // Overrides all thirteen handlers that the key table can reach, so none of the base class's own
  // minimising or volume changes run in tests that use it.
  KeyScreen() : WndCompositor(5, 0, 0, 240, 320, nullptr) {}
  int OnKeyRight(LumApp*, int p) override { return Seen("Right", p); }
  int OnKeyLeft(LumApp*, int p) override { return Seen("Left", p); }
  int OnKeyUp(LumApp*, int p) override { return Seen("Up", p); }
  int OnKeyDown(LumApp*, int p) override { return Seen("Down", p); }
  int OnKeyAction(LumApp*, int p) override { return Seen("Action", p); }
  int OnSoftKeyLeft(LumApp*, int p) override { return Seen("SoftLeft", p); }
  int OnSoftKeyRight(LumApp*, int p) override { return Seen("SoftRight", p); }
  int OnKeyDelete(LumApp*, int p) override { return Seen("Delete", p); }
  int OnKeyTab(LumApp*, int p) override { return Seen("Tab", p); }
  int OnKeyWindows(LumApp*, int p) override { return Seen("Windows", p); }
  int OnKeyEscape(LumApp*, int p) override { return Seen("Escape", p); }
  int OnVolumeUp(LumApp*, int p) override { return Seen("VolumeUp", p); }
  int OnVolumeDown(LumApp*, int p) override { return Seen("VolumeDown", p); }
  // Stores name and edge as one string, such as "Tab down", so one comparison covers which handler
  // ran, on which edge and in what order.
  int Seen(const char* name, int pressed) {
    seen.push_back(std::string(name) + (pressed ? " down" : " up"));
    return answer;
  }
  std::vector<std::string> seen;
  // Neither 0 nor 1, so a 7 in the handled flag can only be the handler's own answer passed
  // through, not a value the dispatcher set.
  int answer = 7;
};

// A screen with the default handlers.
class PlainScreen : public WndCompositor {
 public:
  PlainScreen() : WndCompositor(6, 0, 0, 240, 320, nullptr) {}
};

// Copies the strings on arrival, which is necessary because OnNetMessage passes pointers into
// local strings that are gone once it returns.
class FakeChatHistory : public IChatHistory {
 public:
  struct Line {
    std::u16string name;
    int seat;
    std::u16string text;
  };
  void Add(const WCHAR* name, int seat, const WCHAR* text) override { lines.push_back({name, seat, text}); }
  std::vector<Line> lines;
};

class FakeAdapter : public Lum::INetAdapter {
 public:
  // Only counts the calls; no package is involved, so the tests see whether the dispatch was
  // requested and how often.
  bool DispatchPackage() override {
    ++dispatched;
    return true;
  }
  bool Close(bool) override { return true; }
  int dispatched = 0;
};

class WndCompositorTest : public ::testing::Test {
 protected:
  // Runs for each test, after the members m_time and m_app have been constructed. The volume
  // helper is used through static functions and so outlives a single test; the reset keeps one
  // test's steps out of the next.
  void SetUp() override {
    k7test::FreshDataFolder();
    Lum::Wave::LuVolume::ResetForTest();
  }
  // Sends a key edge; returns the handled flag.
  static int Key(WndCompositor& screen, UINT msg, WPARAM key) {
    // Starts at 0 and calls OnMessage directly, so a result of 0 means either that a handler
    // answered 0 or that no handler took the key.
    int handled = 0;
    screen.OnMessage(Lum::g_App, msg, key, 0, &handled);
    return handled;
  }
  // Declared before m_app, so the virtual clock is in place before the application is constructed
  // and remains until after it is destroyed.
  bg::clock::VirtualTime m_time{100000};
  K7TestApp m_app;
};

// Both edges must reach the same handler, with only the pressed flag differing.
TEST_F(WndCompositorTest, EveryKeyReachesItsHandlerOnBothEdges) {
  struct Case {
    WPARAM key;
    const char* handler;
  } cases[] = {{VK_TAB, "Tab"},       {VK_RETURN, "Action"},  {VK_ESCAPE, "Escape"},     {VK_LEFT, "Left"},
               {VK_UP, "Up"},         {VK_RIGHT, "Right"},    {VK_DOWN, "Down"},         {VK_DELETE, "Delete"},
               {VK_LWIN, "Windows"},  {VK_F1, "SoftLeft"},    {VK_F2, "SoftRight"},      {VK_F6, "VolumeUp"},
               {VK_F7, "VolumeDown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    // A new screen per key keeps the record down to the two entries of this case.
    KeyScreen screen;
    EXPECT_EQ(Key(screen, WM_KEYDOWN, c.key), 7);
    EXPECT_EQ(Key(screen, WM_KEYUP, c.key), 7);
    EXPECT_EQ(screen.seen, (std::vector<std::string>{std::string(c.handler) + " down", std::string(c.handler) + " up"}));
  }
  // A letter and VK_F5 have no entry in the key table: no handler runs and the flag keeps its
  // initial 0.
  KeyScreen other;
  EXPECT_EQ(Key(other, WM_KEYDOWN, 'A'), 0);
  EXPECT_EQ(Key(other, WM_KEYDOWN, VK_F5), 0);
  EXPECT_TRUE(other.seen.empty());
}

// Leaves out the volume, phone and Windows keys, whose default handling does act. The final check
// shows that none of the keys listed here minimised the program.
TEST_F(WndCompositorTest, DefaultHandlersDoNotHandleKeys) {
  PlainScreen screen;
  for (WPARAM key : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_DELETE, VK_F1, VK_F2}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Key(screen, WM_KEYDOWN, key), 0);
    EXPECT_EQ(Key(screen, WM_KEYUP, key), 0);
  }
  EXPECT_FALSE(m_app.IsSuspended());
}

// Handled is 1 on both edges, so the press is claimed although it does nothing yet; the suspend
// follows on release.
TEST_F(WndCompositorTest, PhoneAndWindowsKeysMinimiseOnKeyUp) {
  for (WPARAM key : {VK_F3, VK_F4, VK_F18, VK_LWIN}) {
    SCOPED_TRACE(key);
    PlainScreen screen;
    EXPECT_EQ(Key(screen, WM_KEYDOWN, key), 1);
    EXPECT_FALSE(m_app.IsSuspended()) << "the key-down edge does nothing";
    EXPECT_EQ(Key(screen, WM_KEYUP, key), 1);
    EXPECT_TRUE(m_app.IsSuspended());
    // The application is shared by all four keys, so it is resumed here; otherwise the next key's
    // press check would find it already suspended.
    m_app.Suspend(false);
  }
}

// One step adds or takes 10922 per channel and stops at the ends of the range. Both halfway: 32768
// + 10922 = 43690 = 0xAAAA, which is 66 percent. With the low word already full, only the high one
// rises, from 0x1000 to 0x3AAA, and the AND of the two gives 22.
TEST_F(WndCompositorTest, VolumeKeysStepTheDeviceAndStoreTheAndOfBothChannels) {
  struct Case {
    const char* id;
    DWORD before;
    WPARAM key;
    DWORD after;
    int percent;
  } cases[] = {
      {"both halfway, up", 0x80008000u, VK_F6, 0xAAAAAAAAu, 66},
      {"left full right low, up", 0x1000FFFFu, VK_F6, 0x3AAAFFFFu, 22},
      {"unequal, down", 0x7FFF8000u, VK_F7, 0x55555556u, 33},
      {"full, up", 0xFFFFFFFFu, VK_F6, 0xFFFFFFFFu, 100},
      {"silent, down", 0x00000000u, VK_F7, 0x00000000u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    waveOutSetVolume(nullptr, c.before);
    // No percentage is negative, so -1 marks "not stored yet". It shows that the release leaves
    // the option alone, and that the silent case really stored its 0.
    m_app.GetOptions()->SetVolume(-1);
    PlainScreen screen;
    // The release is sent first, while the marker is still in the option; after a press it could
    // no longer show an unwanted store.
    EXPECT_EQ(Key(screen, WM_KEYUP, c.key), 0) << "the key-up edge is not handled";
    EXPECT_EQ(m_app.GetOptions()->GetVolume(), -1);
    EXPECT_EQ(Key(screen, WM_KEYDOWN, c.key), 1);
    // Reads the device itself, so the step is checked apart from the percentage derived from it.
    DWORD now = 0;
    waveOutGetVolume(nullptr, &now);
    EXPECT_EQ(now, c.after);
    EXPECT_EQ(m_app.GetOptions()->GetVolume(), c.percent);
  }
}

// The message counts as handled with or without a client, so the flag alone cannot show a
// dispatch; the adapter's counter does that.
TEST_F(WndCompositorTest, NetworkPackagesGoToTheClientAndAreDroppedWithoutOne) {
  PlainScreen screen;
  int handled = 0;
  screen.OnMessage(&m_app, WM_LUM_NETPACKAGE, 0, 0, &handled);
  EXPECT_EQ(handled, 1) << "dropped without a client";
  auto* adapter = new FakeAdapter;
  // The setter hands back the client it replaces, and the test deletes that one. The new adapter
  // stays installed while its counter is read below.
  delete m_app.SetNetClient(adapter);
  // Cleared so that the second 1 has to come from the second message.
  handled = 0;
  screen.OnMessage(&m_app, WM_LUM_NETPACKAGE, 0, 0, &handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(adapter->dispatched, 1);
}

// Each case lists the message parts in order, so "1" in second place is the relay code and the
// fourth and fifth are nickname and text. The seat part varies between "0" and "7", yet the
// recorded seat must be 1 each time. In the code page case byte E9 becomes U+00E9 and byte 80 the
// euro sign, U+20AC.
TEST_F(WndCompositorTest, ChatRelaysGoToTheHistoryUnderTheSendersNickname) {
  struct Case {
    const char* id;
    int type;
    std::vector<std::string> parts;
    bool added;
    std::u16string name, text;
  } cases[] = {
      {"chat line", 6, {"2", "1", "0", "Bob", "hi there"}, true, u"Bob", u"hi there"},
      {"seat beyond the game", 6, {"2", "1", "7", "Bob", "hi"}, true, u"Bob", u"hi"},
      {"nickname cut to 20", 6, {"2", "1", "0", std::string(25, 'n'), "x"}, true, std::u16string(20, u'n'), u"x"},
      {"text cut to 79", 6, {"2", "1", "0", "Al", std::string(100, 't')}, true, u"Al", std::u16string(79, u't')},
      {"code page 1252", 6, {"2", "1", "0", "Ren\xE9", "caf\xE9 \x80"}, true, u"Ren\u00e9", u"caf\u00e9 \u20ac"},
      {"other relay code", 6, {"2", "3", "0", "Bob", "hi"}, false, u"", u""},
      {"relay code not a number", 6, {"2", "1x", "0", "Bob", "hi"}, false, u"", u""},
      {"not a relay", 7, {"2", "1", "0", "Bob", "hi"}, false, u"", u""},
      {"no text part", 6, {"2", "1", "0", "Bob"}, false, u"", u""},
      {"no parts", 6, {}, false, u"", u""},
  };
  auto* history = new FakeChatHistory;
  // The fake is installed once for all cases, which is why its lines are cleared at the start of
  // each.
  delete m_app.SetChatHistory(history);
  PlainScreen screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    history->lines.clear();
    NetMessage message;
    message.SetType(c.type);
    for (const std::string& p : c.parts) message.GetDataList().AddText(p.c_str());
    EXPECT_EQ(screen.OnNetMessage(nullptr, &message), 0);
    // The count is asserted before lines[0] is read below; rejected messages must leave the list
    // empty and end their case here.
    ASSERT_EQ(history->lines.size(), c.added ? 1u : 0u);
    if (!c.added) continue;
    EXPECT_EQ(history->lines[0].name, c.name);
    EXPECT_EQ(history->lines[0].seat, 1);
    EXPECT_EQ(history->lines[0].text, c.text);
  }
  // Takes the fake out and deletes it in one step, so history must not be used after this line.
  // The same valid chat message is then sent with nowhere to go and has to return 0 all the same.
  delete m_app.SetChatHistory(nullptr);
  NetMessage message;
  message.SetType(6);
  for (const char* p : {"2", "1", "0", "Bob", "hi"}) message.GetDataList().AddText(p);
  EXPECT_EQ(screen.OnNetMessage(nullptr, &message), 0) << "no chat history: ignored";
}

// Covers the two ends without modal children: null while no screen is active, and the active
// screen itself once one is open.
TEST_F(WndCompositorTest, TopmostScreenIsTheActiveScreen) {
  EXPECT_EQ(GetTopmostScreen(), nullptr);
  auto* screen = new PlainScreen;
  screen->Open();
  EXPECT_EQ(GetTopmostScreen(), screen);
  // Cleared before the delete, so the application does not keep a pointer to a destroyed screen.
  m_app.SetActiveScreen(nullptr);
  delete screen;
}

// An enabled, visible component gets two messages, key-down for true and key-up for false; being
// disabled or hidden is each enough to suppress both.
TEST_F(WndCompositorTest, PressComponentSendsReturnOnlyToEnabledVisibleComponents) {
  struct Case {
    const char* id;
    bool disabled, hidden;
    int messages;
  } cases[] = {{"enabled", false, false, 2}, {"disabled", true, false, 0}, {"hidden", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Declared before the component, which is given its address, so the log outlives it.
    std::vector<LumSeenMessage> log;
    LumTestComponent component(3, 0, 0, 10, 10, &log);
    component.SetDisabled(c.disabled);
    component.SetVisible(!c.hidden);
    m_app.PressComponent(&component, true);
    m_app.PressComponent(&component, false);
    // Asserted, not just expected, because log[0] and log[1] are read below.
    ASSERT_EQ(static_cast<int>(log.size()), c.messages);
    if (c.messages == 0) continue;
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(log[0].wparam, static_cast<WPARAM>(VK_RETURN));
  }
  // A null component has to be accepted; there is nothing to compare, so returning normally is the
  // whole check.
  m_app.PressComponent(nullptr, true);
}

}  // namespace
