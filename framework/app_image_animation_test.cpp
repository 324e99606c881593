// Tests of AppImageAnimation: frame order, stopping and resuming, and a list without frames.
#include "framework/app_image_animation.h"

#include "framework/lum_control_test.h"

namespace {

// Lets the animation's timer run during Wait and then checks the position it reached. The fixture
// makes three images in different solid colours, so a drawn pixel tells which frame it came from,
// and puts an animation still without frames on the screen.
class AppImageAnimationTest : public LumControlTest {
 protected:
  AppImageAnimationTest() {
    m_skin = LumMakeTestSkin({{"f0", 4, 4, LumSolid(0x0000FF)}, {"f1", 4, 4, LumSolid(0x00FF00)},
                              {"f2", 4, 4, LumSolid(0xFF0000)}});
    m_animation = new AppImageAnimation(9, 0, 0, 4, 4, m_screen);
    m_screen->AddComponent(1, m_animation);
    Open();
  }
  std::unique_ptr<LumSkin> m_skin;
  AppImageAnimation* m_animation;  // owned by the screen
};

TEST_F(AppImageAnimationTest, FramesInTurnAndResumeAfterStop) {
  for (const char* name : {"f0", "f1", "f2"})
    m_animation->AddFrame(m_skin->GetImage(name));
  m_animation->SetInterval(100);
  EXPECT_EQ(m_animation->GetCurrentFrame(), -1);
  m_animation->Start();
  // One sample per 100 ms interval: from -1, five ticks give 0, 1, 2, 0, 1.
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    Wait(100);
    seen.push_back(m_animation->GetCurrentFrame());
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
  m_animation->Stop();
  // Three intervals pass without a tick, and the restart below must go on to 2, not back to 0.
  Wait(300);
  EXPECT_EQ(m_animation->GetCurrentFrame(), 1);
  m_animation->Start();
  Wait(100);
  EXPECT_EQ(m_animation->GetCurrentFrame(), 2);
  m_animation->Draw(Painter());
  EXPECT_EQ(PixelAt(1, 1), 0xFF0000u);
  m_animation->RemoveAllFrames();
  EXPECT_EQ(m_animation->GetCurrentFrame(), -1);
  EXPECT_EQ(m_animation->Draw(Painter()), 0);
}

TEST_F(AppImageAnimationTest, WithoutFramesItStopsItsOwnTimer) {
  m_animation->Start();
  // The default interval of 250 ms applies here, so 300 ms takes in the first tick, which kills
  // the timer.
  Wait(300);
  EXPECT_FALSE(Lum::KillElementTimer(m_animation, AppImageAnimation::kTimerId));
  EXPECT_EQ(m_animation->Draw(Painter()), 0);
}

}  // namespace
