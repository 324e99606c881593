// Tests of LumMacroPlayer: replaying a recorded file into the main window on the macro timer.
#include "framework/lum_macro_player.h"

#include "framework/lum_test_app.h"
#include "framework/lum_test_virtual_time.h"
#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

// Writes small recordings word by word, gives a player for them to a test app and moves virtual
// time to see what the macro timer posts. One recording holds a button press and release, the
// other runs out before any message. The tests arm LUM_TIMER_MACRO themselves, since constructing
// a player starts no timer.
void WriteWords(LuFile& file, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) file.Write(&w, 4, 1);
}

class LumMacroPlayerTest : public LumVirtualTimeTest {};

TEST_F(LumMacroPlayerTest, ReplaysRecordedInputWithScaledDelays) {
  {
    LuFile file;
    ASSERT_TRUE(file.Open(u"\\Macro.rec", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    // This entry and the one of kind 3 must be skipped whole, or the records after them would be
    // read out of step.
    WriteWords(file, {2, 99});
    WriteWords(file, {1, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<uint32_t>(MAKELPARAM(10, 20)), 10, 20, 100, 0});
    WriteWords(file, {3, 7});
    WriteWords(file, {1, WM_LBUTTONUP, 0, static_cast<uint32_t>(MAKELPARAM(10, 20)), 10, 20, 250, 2});
  }
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  screen->Open();
  // Drops what opening the screen logged, so the counts below start from zero.
  m_log.clear();
  app.SetMacroPlayer(new LumMacroPlayer(u"\\Macro.rec"));
  ASSERT_TRUE(app.GetMacroPlayer()->IsOpen());
  app.SetTimer(LUM_TIMER_MACRO, 5000, &LumMacroPlayer::PlaybackStep);
  int boxes = bg::headless::GetMessageBoxCount();
  // One millisecond short of the start. The first record's delay of 100 plays no part, as it is
  // posted on the tick that reads it.
  bg::clock::Advance(4999);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LBUTTONDOWN), 0);
  bg::clock::Advance(1);
  app.Pump();
  ASSERT_EQ(LumCountSeen(m_log, WM_LBUTTONDOWN), 1);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 10);
  EXPECT_EQ(cursor.y, 20);
  bg::clock::Advance(299);  // 250 ms x 1.2 = 300 ms
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LBUTTONUP), 0);
  bg::clock::Advance(1);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LBUTTONUP), 1);
  EXPECT_EQ(app.GetMacroPlayer(), nullptr) << "the last record ends playback";
  EXPECT_EQ(bg::headless::GetMessageBoxCount(), boxes + 1);
  EXPECT_EQ(bg::headless::GetLastMessageBoxText(), u"Complete!");
  EXPECT_EQ(bg::headless::GetLastMessageBoxCaption(), u"Lum macro recorder");
  screen->Close();
  delete screen;
}

TEST_F(LumMacroPlayerTest, AFileOfSkippedEntriesPlaysNothing) {
  {
    LuFile file;
    ASSERT_TRUE(file.Open(u"\\Skips.rec", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    // Two skipped entries, then the end of the file: reading the next kind fails and the first
    // tick ends playback.
    WriteWords(file, {2, 1, 2, 2});
  }
  LumTestApp app;
  app.SetMacroPlayer(new LumMacroPlayer(u"\\Skips.rec"));
  app.SetTimer(LUM_TIMER_MACRO, 5000, &LumMacroPlayer::PlaybackStep);
  bg::clock::Advance(5000);
  app.Pump();
  EXPECT_EQ(app.GetMacroPlayer(), nullptr);
  EXPECT_FALSE(app.KillTimer(LUM_TIMER_MACRO)) << "the timer was killed";
}

}  // namespace
