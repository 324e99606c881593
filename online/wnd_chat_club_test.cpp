// The chat screen against the real club server on the real clock: the program signs in as a
// guest and opens a table, a second player (a raw transport client) sits down, and the two
// chat: typed text, a smiley and a phrase from the pickers one way, a line back the other.
#include "online/wnd_chat.h"

#include "app/k7_message_box.h"
#include "controls/app_shape_image_list_box.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "engine/game.h"
#include "engine/player.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/testing/club_screen_test.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "online/wnd_my_text.h"
#include "online/wnd_predef_smiles.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using club_test::Player;
using club_test::Received;

constexpr int kGame = 250;

class WndChatClubTest : public online_test::ClubScreenTest {
 protected:
  void SetUp() override {
    ClubScreenTest::SetUp();
    if (HasFatalFailure()) return;
    m_app.GetOptions()->SetAnimationOn(0);
    m_app.GetOptions()->SetChatOn(1);
    StartClub({"--robot-pause", "0"});
  }

  void Tap(LumComponent* component) {
    ASSERT_NE(component, nullptr);
    POINT at{0, 0};
    component->GetScreenPos(&at);
    const LPARAM point = MAKELPARAM(at.x + component->GetWidth() / 2, at.y + component->GetHeight() / 2);
    SendMessageW(m_app.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(m_app.GetWindow(), WM_LBUTTONUP, 0, point);
  }
  void TapItem(AppListBox* list, int index) {
    POINT at{0, 0};
    list->GetScreenPos(&at);
    for (int y = 0; y < list->GetHeight(); ++y) {
      for (int x = 0; x < list->GetWidth(); ++x) {
        if (list->ItemIndexAt(x, y) != index) continue;
        const LPARAM point = MAKELPARAM(at.x + x + 2, at.y + y + 2);
        SendMessageW(m_app.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(m_app.GetWindow(), WM_LBUTTONUP, 0, point);
        return;
      }
    }
    ADD_FAILURE() << "no cell of item " << index;
  }
  // Answers the box on top, if any, as the player would: the waits end by themselves, the
  // rest is confirmed. True when a box is on top.
  bool AnswerBox() {
    auto* box = dynamic_cast<K7MessageBox*>(GetTopmostScreen());
    if (box == nullptr || !box->IsRunning()) return false;
    const std::u16string text = box->GetText();
    if (text.find(u"Please  wait") != std::u16string::npos || text.find(u"joined the table") != std::u16string::npos ||
        text.find(u"Successfully") != std::u16string::npos) {
      return true;
    }
    box->EndModal(IDOK, true);
    return true;
  }
  int Lines(const std::u16string& text) {
    auto* history = static_cast<ChatHistory*>(m_app.GetChatHistory());
    int n = 0;
    for (int i = 0; history != nullptr && i < history->GetCount(); ++i) n += history->GetAt(i)->text == text;
    return n;
  }
};

TEST_F(WndChatClubTest, TypedTextASmileyAndAPhraseReachTheOtherSideOnce) {
  ASSERT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  m_app.onIdle = [this] { AnswerBox(); };
  auto* lobby = new WndJoin();
  m_app.SetLobby(lobby);
  lobby->Open();
  lobby->OnCreatePanelCommand(&m_app, lobby->GetComponent(WndJoin::IDC_CREATE_DONE), LUMN_CLICKED);
  m_app.Pump();
  auto* table = dynamic_cast<WndGameOnline*>(m_app.GetGameScreen());
  ASSERT_NE(table, nullptr);
  BGammonGame* game = m_app.GetGame();
  ASSERT_GT(game->m_tableId, 0);

  Player bob(m_club.Port());
  ASSERT_TRUE(bob.Login("bob", "pw"));
  bob.Send(4, {"1," + std::to_string(game->m_tableId), "2"});
  ASSERT_TRUE(bob.WaitMessage(4, "1"));
  bob.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(PumpUntil([&] { return game->IsSeatTaken(1) && game->GetStatus() == GameStatus::Playing; }, 20000));
  ASSERT_EQ(game->GetPlayer(1)->GetKind(), PlayerKind::Human);

  // The player's part, one step at each idle moment of whichever loop runs (the pickers run
  // inside the chat's); a step waits until its screen is on top.
  const std::u16string sent = u"hello:)Hello";
  const std::u16string answer = u"hi (y) 8o|";
  Received received;
  bool bobGotIt = false;
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  auto chat = [] { return dynamic_cast<WndChat*>(GetTopmostScreen()); };
  std::vector<Step> steps = {
      {[&] { return chat() != nullptr; },
       [&] {
         Tap(chat()->GetComponent(WndChat::IDC_EDIT));
         for (char16_t c : std::u16string(u"hello")) SendMessageW(m_app.GetWindow(), WM_LUM_KEYBOARDCHAR, c, 1);
         Tap(chat()->GetComponent(WndChat::IDC_SMILES));
       }},
      {[&] { return dynamic_cast<WndPredefSmiles*>(GetTopmostScreen()) != nullptr; },
       [&] { TapItem(dynamic_cast<WndPredefSmiles*>(GetTopmostScreen())->GetList(), 0); }},
      {[&] { return chat() != nullptr && chat()->GetText() == u"hello:)"; },
       [&] { Tap(chat()->GetComponent(WndChat::IDC_MY_TEXTS)); }},
      {[&] { return dynamic_cast<WndMyText*>(GetTopmostScreen()) != nullptr; },
       [&] { TapItem(dynamic_cast<WndMyText*>(GetTopmostScreen())->GetList(), 0); }},
      {[&] { return chat() != nullptr && chat()->GetText() == sent; },
       [&] {
         Tap(chat()->GetComponent(WndChat::IDC_SEND));
         // The other side: the line arrives once, then it answers.
         bobGotIt = bob.WaitFor(
             [](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == NETMSG_RELAY && r.Part(1) == "1"; },
             &received);
         bob.Send(NETMSG_RELAY, {"", "1", "0", "bob", "hi (y) 8o|"});
       }},
      {[&] { return chat() != nullptr && Lines(answer) == 1; },
       [&] {
         // The answer is the log's newest line, under the sender's account name.
         AppShapeRichTextListBox* log = chat()->VisibleLog();
         AppRichTextListBoxItem* last = log->GetItem(log->GetCount() - 1);
         ASSERT_NE(last, nullptr);
         WCHAR text[100] = {};
         log->GetItemPlainText(last, text, 100);
         EXPECT_EQ(std::u16string(text), u"bob >" + answer);
         EXPECT_EQ(last->colour, WndChat::kOtherColour);
         Tap(chat()->GetComponent(WndChat::IDC_BACK));
       }},
  };
  size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  m_app.onIdle = [&] {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
      if (next < steps.size()) ADD_FAILURE() << "stuck before step " << next;
      next = steps.size();
      if (LumCompositor* top = GetTopmostScreen(); top != nullptr && top != table) top->EndModal(-1, true);
      return;
    }
    if (AnswerBox() || next >= steps.size() || !steps[next].ready()) return;
    // Advanced first: a step that opens a picker runs the next step inside it.
    steps[next++].act();
  };
  table->OnChatClicked(&m_app, nullptr, LUMN_CLICKED);
  m_app.onIdle = nullptr;
  EXPECT_EQ(next, steps.size());

  ASSERT_TRUE(bobGotIt);
  EXPECT_EQ(received.Part(0), "1");  // from seat 1
  EXPECT_EQ(received.Part(4), "hello:)Hello");
  // The sender's own line is in its history once, the answer once; the server echoes nothing.
  EXPECT_EQ(Lines(sent), 1);
  EXPECT_EQ(Lines(answer), 1);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Lines(sent), 1);
  EXPECT_EQ(bob.Count([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == NETMSG_RELAY && r.Part(1) == "1"; }),
            1);
  EXPECT_EQ(m_app.GetGameScreen(), table);
}

}  // namespace
