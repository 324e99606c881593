// WndGame: the dice roll, checker flight and victory animations on virtual time.
#include "app/wnd_game.h"

#include "app/game_table_test_fixture.h"
#include "app/k7_options.h"
#include "controls/app_checker_image.h"
#include "engine/test_board_layout.h"

#include <vector>

namespace {

class WndGameAnimationTest : public GameTableTest {
 protected:
  void SetUp() override {
    GameTableTest::SetUp();
    Options()->SetAnimationOn(1);
  }
  // The flushes from the start of an animation, and the time between each and the next.
  std::vector<uint64_t> Gaps(size_t from = 0) const {
    std::vector<uint64_t> gaps;
    for (size_t i = from + 1; i < m_painter->flushes.size(); ++i)
      gaps.push_back(m_painter->flushes[i].at - m_painter->flushes[i - 1].at);
    return gaps;
  }
  void ExpectRect(const RECT& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
  }
  // Shows the position, then moves one checker on the board as the engine does before it asks for
  // the flight.
  void Prepare(Layout user, Layout opponent) {
    SetPosition(*Board(), user, opponent);
    m_screen->UpdateCheckers(0);
    m_screen->Repaint();
    m_painter->flushes.clear();
    Cues().clear();
  }
  AppCheckerImage* Stack(int id) { return dynamic_cast<AppCheckerImage*>(m_screen->GetComponent(id)); }
};

TEST_F(WndGameAnimationTest, DiceRollSevenFramesAHundredMillisecondsApart) {
  const uint64_t start = bg::clock::Now();
  m_painter->flushes.clear();
  m_screen->AnimateDiceRoll();
  ASSERT_EQ(Cues().size(), 1u);
  EXPECT_EQ(Cues()[0], K7SoundCue::DiceRoll);
  ASSERT_EQ(m_painter->flushes.size(), 7u) << "one rectangle per frame";
  for (const auto& f : m_painter->flushes)
    ExpectRect(f.rect, 159, 88, 208, 112);
  for (uint64_t gap : Gaps())
    EXPECT_EQ(gap, 100u);
  EXPECT_EQ(bg::clock::Now() - start, 700u);
}

TEST_F(WndGameAnimationTest, AnimationsOffOrBehindPlayOnlyTheCue) {
  struct Case {
    const char* id;
    int animations;
    bool frontmost;
  };
  const Case cases[] = {{"animations off", 0, true}, {"behind another screen", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Options()->SetAnimationOn(c.animations);
    if (!c.frontmost)
      m_screen->Close();
    SetPosition(*Board(), {{0, 1}}, {{23, 15}});
    Board()->MoveChecker(0, 1, kSideUser);
    m_painter->flushes.clear();
    Cues().clear();
    const uint64_t start = bg::clock::Now();
    m_screen->AnimateDiceRoll();
    m_screen->AnimateCheckerMove(0, 1, kSideUser);
    m_screen->AnimateCheckerMove(1, kSlotOff, kSideUser);
    m_screen->AnimateVictory();
    EXPECT_TRUE(m_painter->flushes.empty());
    EXPECT_EQ(bg::clock::Now(), start);
    const std::vector<K7SoundCue> expected = {K7SoundCue::DiceRoll, K7SoundCue::CheckerMove, K7SoundCue::BearOff,
                                              K7SoundCue::Victory};
    EXPECT_EQ(Cues(), expected);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(Board()->GetCheckers(slot, kSideUser), 0) << slot;
      EXPECT_EQ(Board()->GetCheckers(slot, kSideOpponent), 0) << slot;
    }
    if (!c.frontmost)
      m_screen->Open();
  }
}

TEST_F(WndGameAnimationTest, FlightStepsByDistance) {
  struct Case {
    const char* id;
    int from, to;
    size_t frames;
  };
  const Case cases[] = {
      {"one point along the top row", 0, 1, 4},  // 17 pixels: three steps
      {"across the board", 11, 23, 11},          // the most: ten steps
      {"no distance at all", 5, 5, 2},           // still one step, no division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Prepare({{c.from, 1}}, {{12, 15}});
    if (c.from != c.to)
      Board()->MoveChecker(c.from, c.to, kSideUser);
    else
      Stack(IDC_GB_POINT0 + c.to)->SetCount(0);
    m_screen->AnimateCheckerMove(c.from, c.to, kSideUser);
    ASSERT_EQ(Cues().size(), 1u);
    EXPECT_EQ(Cues()[0], K7SoundCue::CheckerMove);
    // The source repainted once, then one flush per frame: the part of the board where the
    // checker was and is, inside the board area.
    ASSERT_EQ(m_painter->flushes.size(), c.frames + 1);
    for (size_t i = 1; i < m_painter->flushes.size(); ++i) {
      const RECT& r = m_painter->flushes[i].rect;
      EXPECT_TRUE(r.left >= 7 && r.top >= 7 && r.right <= 232 && r.bottom <= 220);
      EXPECT_GE(r.right - r.left + 1, 16);
      EXPECT_GE(r.bottom - r.top + 1, 16);
    }
    std::vector<uint64_t> gaps = Gaps(1);
    for (uint64_t gap : gaps)
      EXPECT_EQ(gap, 20u);
  }
}

TEST_F(WndGameAnimationTest, HitEndsAtTheFootOfThePoint) {
  // The user hits the opponent's blot on point 5: the engine has moved both, the table still
  // draws the blot.
  Prepare({{2, 1}}, {{5, 1}, {12, 14}});
  Board()->MoveChecker(2, 5, kSideUser);
  Board()->MoveChecker(5, kSlotBar, kSideOpponent);
  m_screen->AnimateCheckerMove(2, 5, kSideUser);
  EXPECT_EQ(Stack(IDC_GB_POINT0 + 5)->GetCount(), 0);
  // The last frame shows the user's checker over the foot of point 5 (x 132, top edge 11).
  LuSurface* white = m_app->GetMainSkin()->GetImage("wndGBCheckerWhite");
  EXPECT_EQ(Screen()->GetPixel(132 + 8, 11 + 8), white->GetPixel(8, 8));
  // The next refresh shows the hit checker on the opponent's bar.
  m_screen->UpdateCheckers(0);
  EXPECT_EQ(Stack(IDC_GB_BAR_OPPONENT)->GetCount(), 1);
  EXPECT_EQ(Stack(IDC_GB_POINT0 + 5)->GetCount(), 1);
  EXPECT_TRUE(Stack(IDC_GB_POINT0 + 5)->IsSide1());
}

TEST_F(WndGameAnimationTest, OpenPopupStaysOnTopOfTheFlight) {
  // The game popup covers the bottom of the user's tray; a checker borne off flies into it.
  Prepare({{12, 1}}, {{0, 15}});
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  std::vector<COLORREF> before;
  for (int x = 3; x <= 116; ++x)
    for (int y = 215; y <= 220; ++y)
      before.push_back(Screen()->GetPixel(x, y));
  Board()->MoveChecker(12, kSlotOff, kSideUser);
  m_painter->flushes.clear();
  m_screen->AnimateCheckerMove(12, kSlotOff, kSideUser);
  ASSERT_GT(m_painter->flushes.size(), 2u);
  size_t i = 0;
  for (int x = 3; x <= 116; ++x)
    for (int y = 215; y <= 220; ++y)
      ASSERT_EQ(Screen()->GetPixel(x, y), before[i++]) << x << "," << y;
  ASSERT_EQ(Cues().back(), K7SoundCue::BearOff);
}

TEST_F(WndGameAnimationTest, VictoryFliesTheCheckersAndEmptiesTheBoard) {
  struct Case {
    const char* id;
    Layout user, opponent;
  };
  const Case cases[] = {
      {"a finished game", {{kSlotOff, 15}}, {{3, 2}, {kSlotBar, 1}, {17, 4}}},
      {"fewer than fifteen of a side", {{kSlotOff, 4}}, {{20, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      Board()->SetCheckers(slot, 0, kSideUser);
      Board()->SetCheckers(slot, 0, kSideOpponent);
    }
    for (auto [slot, n] : c.user)
      Board()->SetCheckers(slot, n, kSideUser);
    for (auto [slot, n] : c.opponent)
      Board()->SetCheckers(slot, n, kSideOpponent);
    m_screen->UpdateCheckers(0);
    m_screen->Repaint();
    m_painter->flushes.clear();
    Cues().clear();
    const uint64_t start = bg::clock::Now();
    m_screen->AnimateVictory();
    ASSERT_EQ(Cues().size(), 1u);
    EXPECT_EQ(Cues()[0], K7SoundCue::Victory);
    ASSERT_EQ(m_painter->flushes.size(), 21u);
    for (const auto& f : m_painter->flushes)
      ExpectRect(f.rect, 7, 7, 232, 220);
    for (uint64_t gap : Gaps())
      EXPECT_EQ(gap, 5u);
    EXPECT_EQ(bg::clock::Now() - start, 21u * 5 + 2000);
    for (int slot = 0; slot < kSlotCount; ++slot) {
      EXPECT_EQ(Board()->GetCheckers(slot, kSideUser), 0) << slot;
      EXPECT_EQ(Board()->GetCheckers(slot, kSideOpponent), 0) << slot;
    }
  }
}

TEST_F(WndGameAnimationTest, VictoryPictureEndsInTheMiddleBand) {
  Board()->SetCheckers(kSlotOff, 15, kSideUser);
  m_screen->UpdateCheckers(0);
  m_screen->Repaint();
  m_screen->AnimateVictory();
  // The first white checker rests at (19, 88), the first black one at (14, 73).
  LuSurface* white = m_app->GetMainSkin()->GetImage("wndGBCheckerWhite");
  LuSurface* black = m_app->GetMainSkin()->GetImage("wndGBCheckerBlack");
  EXPECT_EQ(Screen()->GetPixel(19 + 8, 88 + 8), white->GetPixel(8, 8));
  EXPECT_EQ(Screen()->GetPixel(14 + 8, 73 + 8), black->GetPixel(8, 8));
}

}  // namespace
