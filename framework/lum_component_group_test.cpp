// Tests of the element tree: layers, hit testing, drawing order, focus ring, hover, capture, notify.
#include "framework/lum_component_group.h"

#include "framework/lum_focus_ring.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"
#include "framework/lum_test_app.h"
#include "framework/lum_test_virtual_time.h"

#include <gtest/gtest.h>

namespace {

// Builds small element trees and checks how a group draws, finds, focuses and captures its
// children. Add puts logging components into a group's layers; the tests then call the group
// directly or send messages to the application's window, and read the results from m_log, filled
// by components and screens, and m_drawn, which records the drawing order. Table-driven tests
// cover stacking order and the focus ring.
class LumComponentGroupTest : public LumVirtualTimeTest {
 protected:
  LumTestApp m_app;
  std::vector<int> m_drawn;
};

// The group owns the new component from here on. The returned pointer is for inspection and must
// not be deleted unless the component is first removed from its layer.
LumTestComponent* Add(LumComponentGroup* group, int layer, int id, int x, int y, int w, int h,
                      std::vector<LumSeenMessage>* log, std::vector<int>* drawn) {
  auto* c = new LumTestComponent(id, x, y, w, h, log);
  c->drawLog = drawn;
  group->AddComponent(layer, c);
  return c;
}

// Both components cover the same square, so only their order decides. Within one layer the first
// added is hit although the second is drawn over it; between layers the higher id wins both ways.
TEST_F(LumComponentGroupTest, DrawingAndHitTestingOrderTable) {
  struct Case {
    const char* id;
    int layerA, layerB;  // A (id 1) and B (id 2) overlap at (5, 5)
    bool hideLayerB;
    std::vector<int> drawn;
    int hit;  // 0: none
  };
  const Case cases[] = {
      {"same layer: later drawn on top, earlier hit", 1, 1, false, {1, 2}, 1},
      {"higher layer drawn last and hit first", 2, 1, false, {2, 1}, 1},
      {"higher layer B", 1, 2, false, {1, 2}, 2},
      {"hidden layer neither drawn nor hit", 1, 2, true, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_drawn.clear();
    LumComponentGroup group(9, nullptr, nullptr);
    Add(&group, c.layerA, 1, 0, 0, 20, 20, &m_log, &m_drawn);
    auto* b = Add(&group, c.layerB, 2, 0, 0, 20, 20, &m_log, &m_drawn);
    // Hides the layer, not the component, which is why B's own flag is still set at the end.
    if (c.hideLayerB) group.FindLayer(c.layerB)->SetVisible(false);
    Lum::LumPainter painter(32, 32);
    group.Draw(&painter);
    EXPECT_EQ(m_drawn, c.drawn);
    POINT p{5, 5};
    LumComponent* hit = group.HitTest(&p);
    EXPECT_EQ(hit != nullptr ? hit->GetId() : 0, c.hit);
    if (c.hideLayerB) {
      EXPECT_TRUE(b->IsVisible()) << "children keep their own flags";
    }
  }
}

TEST_F(LumComponentGroupTest, LayersStaySortedAndLookupsFail) {
  LumComponentGroup group(9, nullptr, nullptr);
  group.CreateLayer(5);
  group.CreateLayer(1);
  group.CreateLayer(3);
  std::vector<int> ids;
  for (LumLayer* l : group.GetLayers()) ids.push_back(l->GetId());
  // Created as 5, 1, 3, the layers must come out sorted.
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(group.FindLayer(2), nullptr);
  EXPECT_EQ(group.FindChild(4), nullptr);
  // Layer 3 already exists, so the component joins it and no second layer is made.
  auto* c = Add(&group, 3, 4, 0, 0, 5, 5, &m_log, nullptr);
  EXPECT_EQ(c->GetParent(), &group);
  EXPECT_EQ(c->GetLayer(), group.FindLayer(3));
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_ADDED, 4), 1);
  // Removal hands the component back to the caller, so the test has to delete it.
  EXPECT_EQ(group.FindLayer(3)->RemoveById(4), c);
  EXPECT_EQ(group.FindChild(4), nullptr);
  delete c;
}

TEST_F(LumComponentGroupTest, GroupZoneComesWithItsRectangle) {
  LumComponentGroup plain(1, nullptr, nullptr);
  EXPECT_FALSE(plain.IsHitTestable());
  EXPECT_EQ(plain.GetZone(), nullptr);
  RECT r{10, 10, 29, 29};
  plain.SetRect(&r);
  EXPECT_TRUE(plain.IsHitTestable());
  // Owned by the caller, hence the smart pointer. The rectangle ends at 9, yet the zone takes in
  // (8, 8) and leaves out (9, 9).
  std::unique_ptr<LumComponentGroup> framed(LumComponentGroup::LumComponentGroupWithRect(2, 0, 0, 9, 9, nullptr, nullptr));
  ASSERT_NE(framed->GetZone(), nullptr);
  EXPECT_TRUE(framed->GetZone()->Contains(8, 8));
  EXPECT_FALSE(framed->GetZone()->Contains(9, 9)) << "the last column and row are outside the zone";
}

// The handler is a plain function, so it leaves the code it was given in a global for the test to
// read.
int g_handlerCode = 0;
int Handler(void*, LumApp*, LumComponent*, int code) {
  g_handlerCode = code;
  return 5;
}

TEST_F(LumComponentGroupTest, NotifyGoesToTheHandlerOrStraightToTheParentsOnMessage) {
  auto* screen = new LumTestScreen(1, &m_log);
  auto* a = new LumTestComponent(10, 0, 0, 10, 10, &m_log);
  screen->AddComponent(1, a);
  LumTestScreen child(2, &m_log, screen);
  child.Open();  // the parent routes other messages to its child, not Notify
  m_log.clear();
  int result = -1;
  a->Notify(LUMN_CLICKED, &result);
  ASSERT_EQ(LumCountSeen(m_log, WM_LUM_NOTIFY, 1), 1);
  EXPECT_EQ(m_log.back().wparam, static_cast<WPARAM>(MAKELONG(10, LUMN_CLICKED)));
  // The message carries the sender itself in lparam, next to its id and the code in wparam.
  EXPECT_EQ(m_log.back().lparam, reinterpret_cast<LPARAM>(a));
  a->SetHandler(nullptr, &Handler);
  // With a handler set, its answer 5 arrives through the result pointer, and the parent's count
  // stays at 1.
  a->Notify(LUMN_CHANGED, &result);
  EXPECT_EQ(g_handlerCode, LUMN_CHANGED);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_NOTIFY, 1), 1) << "the handler replaces the parent";
  // The child screen has the other one as its parent, so it is closed before that parent is
  // deleted.
  child.Close();
  delete screen;
}

TEST_F(LumComponentGroupTest, FocusedChildHearsThePenLeaveAndComeBack) {
  LumComponentGroup group(9, nullptr, nullptr);
  RECT r{0, 0, 99, 99};
  group.SetRect(&r);
  auto* a = Add(&group, 1, 1, 0, 0, 20, 20, &m_log, nullptr);
  auto* b = Add(&group, 1, 2, 50, 0, 20, 20, &m_log, nullptr);
  a->SetFocusable(true);
  int handled = 0;
  // The press lands on component 1, which is focusable and accepts, so it takes the focus and the
  // pen counts as being on it.
  group.HandleMessage(&m_app, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), &handled);
  EXPECT_EQ(group.GetFocusedId(), 1);
  m_log.clear();
  // (40, 40) is inside the group but on neither child, so the focused child is told that the pen
  // left.
  group.HandleMessage(&m_app, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 40), &handled);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSELEAVE, 1), 1);
  group.HandleMessage(&m_app, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5), &handled);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSEENTER, 1), 1);
  // The pen is now over component 2, which is not focusable: it is the target of the move, but the
  // focus stays with 1 and no hover message goes to 2.
  group.HandleMessage(&m_app, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(55, 5), &handled);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSEENTER, 2), 0) << "an unfocused child hears neither";
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSELEAVE, 2), 0);
  EXPECT_EQ(group.GetFocusedId(), 1) << "an unfocusable child does not take the focus";
  (void)b;
}

TEST_F(LumComponentGroupTest, RefusedFocusKeepsThePreviousOne) {
  LumComponentGroup group(9, nullptr, nullptr);
  auto* a = Add(&group, 1, 1, 0, 0, 20, 20, &m_log, nullptr);
  auto* b = Add(&group, 1, 2, 50, 0, 20, 20, &m_log, nullptr);
  a->SetFocusable(true);
  EXPECT_TRUE(group.ChangeFocus(a, nullptr));
  b->SetFocusable(true);
  b->handles.clear();
  // b accepts: it is focusable and marks WM_LUM_SETFOCUS; make a third one that refuses.
  struct Refuser : LumTestComponent {
    using LumTestComponent::LumTestComponent;
    // Leaves the handled flag at zero, which ChangeFocus takes as a refusal.
    int OnMessage(LumApp*, UINT, WPARAM, LPARAM, int*) override { return 0; }
  };
  auto* c = new Refuser(3, 0, 50, 10, 10, &m_log);
  group.AddComponent(1, c);
  c->SetFocusable(true);
  m_log.clear();
  EXPECT_FALSE(group.ChangeFocus(c, a));
  EXPECT_EQ(group.GetFocusedId(), 1);
  // The old component is told of its loss only after the new one accepts, so a refusal sends no
  // WM_LUM_KILLFOCUS at all.
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_KILLFOCUS), 0);
  EXPECT_TRUE(group.ChangeFocus(b, a));
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_KILLFOCUS, 1), 1);
}

TEST_F(LumComponentGroupTest, FocusRingAdvancesOverMembersThatCanTakeFocus) {
  struct Case {
    const char* id;
    int start;  // focused index before, -1 none
    int n;
    std::vector<bool> canFocus;
    int expected;
  };
  // Going back one from no focus among four members gives -1 - 1 = -2, which wraps to index 2.
  // With nobody able to take the focus, the search must end and leave the index at 0.
  const Case cases[] = {
      {"forward one", 0, 1, {true, true, true}, 1},
      {"wraps forward", 2, 1, {true, true, true}, 0},
      {"skips members that cannot", 0, 1, {true, false, true}, 2},
      {"backward from none lands on second to last", -1, -1, {true, true, true, true}, 2},
      {"two steps", 0, 2, {true, true, true, true}, 2},
      {"nobody can: stops", 0, 1, {false, false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Declared before the ring, so the members outlive it; the ring is given bare pointers and
    // does not own them.
    std::vector<std::unique_ptr<LumTestComponent>> members;
    LumFocusRing ring;
    for (size_t i = 0; i < c.canFocus.size(); ++i) {
      members.push_back(std::make_unique<LumTestComponent>(static_cast<int>(i), 0, 0, 1, 1, nullptr));
      members.back()->SetFocusable(true);
      ring.Add(members.back().get());
    }
    if (c.start >= 0) {
      ASSERT_TRUE(ring.SetFocus(members[static_cast<size_t>(c.start)].get()));
    }
    // The case's flags are applied only after the start is set, so a case can begin on a member
    // that cannot take the focus itself.
    for (size_t i = 0; i < c.canFocus.size(); ++i) members[i]->SetFocusable(c.canFocus[i]);
    ring.Advance(c.n);
    EXPECT_EQ(ring.GetFocusedIndex(), c.expected);
  }
}

// The component asks its group, the group passes itself to the screen, and the screen to the
// application, which captures the window. Each level thus holds its direct child.
TEST_F(LumComponentGroupTest, CaptureChainRunsUpToTheApplication) {
  auto* screen = new LumTestScreen(1, &m_log);
  auto* group = new LumComponentGroup(5, nullptr, nullptr);
  screen->AddComponent(1, group);
  auto* c = Add(group, 1, 6, 0, 0, 10, 10, &m_log, nullptr);
  screen->Open();
  c->SetCapture(c);
  EXPECT_EQ(group->GetCapture(), c);
  EXPECT_EQ(screen->GetCapture(), group);
  EXPECT_EQ(m_app.GetCaptureElement(), screen);
  EXPECT_EQ(GetCapture(), m_app.GetWindow());
  m_log.clear();
  // The captured child gets pointer input wherever it lands.
  SendMessageW(m_app.GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
  EXPECT_EQ(LumCountSeen(m_log, WM_LBUTTONUP, 6), 1);
  // Cancelling must clear every level of the chain, not just the application's entry, and give up
  // the window's capture as well.
  SendMessageW(m_app.GetWindow(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(m_app.GetCaptureElement(), nullptr);
  EXPECT_EQ(screen->GetCapture(), nullptr);
  EXPECT_EQ(group->GetCapture(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  screen->Close();
  delete screen;
}

}  // namespace
