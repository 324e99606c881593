// Tests of the device game screen: PLAY DEVICE, the popups and soft keys, the face, the opponent's
// timer, the end of a game as a table, and seeded series of whole games played through the screens.
#include "app/wnd_game_standalone.h"

#include "app/k7_screen_test.h"
#include "app/wnd_main_menu.h"
#include "controls/app_checker_image.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "framework/app_text.h"
#include "controls/app_check_box.h"
#include "engine/game.h"
#include "engine/random.h"
#include "framework/app_button.h"
#include "app/wnd_options_game.h"
#include "app/wnd_player_info.h"
#include "app/shell_ui.h"
#include "platform/wide_format.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

class WndGameStandaloneTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    WndGameStandalone::ResetFirstPaint();
    ToMenu();
    Cues().clear();
  }
  WndMainMenu* Menu() { return dynamic_cast<WndMainMenu*>(App().GetMainMenu()); }
  WndGameStandalone* Screen() { return dynamic_cast<WndGameStandalone*>(App().GetGameScreen()); }
  BGammonGame* Game() { return App().GetGame(); }
  K7Options& Options() { return *App().GetOptions(); }
  LumComponent* C(int id) { return Screen()->GetComponent(id); }
  void PlayDevice() {
    AnswerBoxes(IDYES);
    Tap(Menu()->GetComponent(WndMainMenu::IDC_PLAY_DEVICE));
    ASSERT_NE(Screen(), nullptr);
  }
};

TEST_F(WndGameStandaloneTest, PlayDeviceSeatsYouAndBotAndGivesYouTheFirstMove) {
  struct Case {
    int match, length, cube;
    int expectedLength;
  } cases[] = {{0, 7, 0, 1}, {1, 7, 1, 7}, {1, 1, 0, 2}, {1, 150, 0, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Options().SetMatchPlay(c.match);
    Options().SetMatchLength(c.length);
    Options().SetCubeOn(c.cube);
    if (Active() != Menu()) {
      Menu()->Open();
    }
    const uint64_t before = bg::clock::Now();
    PlayDevice();
    EXPECT_EQ(Active(), Screen());
    EXPECT_EQ(Game()->m_online, 0);
    EXPECT_EQ(Game()->m_match, c.match);
    EXPECT_EQ(Game()->m_matchLength, c.expectedLength);
    EXPECT_EQ(Game()->m_doublingEnabled, c.cube);
    EXPECT_TRUE(Game()->IsUserTurn());
    EXPECT_EQ(Game()->GetBoard()->GetState(), BoardState::ToRoll);
    BGammonPlayer* you = Game()->GetPlayer(0);
    BGammonPlayer* bot = Game()->GetPlayer(1);
    EXPECT_EQ(std::u16string(you->GetLongName()), u"You");
    EXPECT_EQ(you->GetKind(), PlayerKind::Human);
    EXPECT_EQ(std::u16string(bot->GetLongName()), u"Bot");
    EXPECT_EQ(bot->GetKind(), PlayerKind::Computer);
    EXPECT_EQ(bot->GetBalance(), 200.0);
    EXPECT_EQ(bot->GetAvatarIndex(), 1);
    EXPECT_EQ(bot->GetRating(), Options().GetComputerStrength() ? 1800.0 : 1500.0);
    EXPECT_EQ(dynamic_cast<AppText*>(Screen()->GetComponent(44))->GetText(), u"You") << "the user's name is shown";
    EXPECT_EQ(dynamic_cast<AppText*>(Screen()->GetComponent(45))->GetText(), u"Bot") << "the device's name is shown";
    // Only the first device game of the run fades in (11 steps of 10 ms).
    if (&c == &cases[0]) {
      EXPECT_GE(bg::clock::Now() - before, 110u);
      Snapshot("device_game");
    }
  }
}

struct Counters {
  int played, gameWins, gameLosses, matchWins, matchLosses;
  bool operator==(const Counters&) const = default;
};

Counters Read(K7Options& o) {
  return {o.GetDeviceGamesPlayed(), o.GetDeviceGameWins(), o.GetDeviceGameLosses(), o.GetDeviceMatchWins(),
          o.GetDeviceMatchLosses()};
}

TEST_F(WndGameStandaloneTest, GameOverBooksAsksAndGoesOnOrStops) {
  struct Case {
    const char* id;
    int match;         // 0 single games, else the match length of the game
    int userWon, points;
    int scoreBefore;   // the winner's score before this game
    int answer;        // the button pressed
    Counters delta;
    bool okBox;
    std::u16string text;
    bool goesOn, userFirst, scoresReset;
  } cases[] = {
      {"single won, gammon", 0, 1, 2, 0, IDNO, {1, 1, 0, 0, 0}, false,
       u"Congratulations!!! \n You won 2 points\n Play again?", false, false, false},
      {"single won, again", 0, 1, 1, 0, IDYES, {1, 1, 0, 0, 0}, false,
       u"Congratulations!!! \n You won 1 points\n Play again?", true, false, false},
      {"single lost", 0, 0, 3, 0, IDYES, {1, 0, 1, 0, 0}, false, u"Opponent won 3 points\n Play again?", true, true,
       false},
      {"match goes on, won", 3, 1, 1, 0, IDOK, {1, 0, 0, 0, 0}, true,
       u"Congratulations!!! \n You won 1 points \n Continue playing.", true, false, false},
      {"match goes on, lost", 3, 0, 1, 1, IDOK, {1, 0, 0, 0, 0}, true, u"Opponent won 1 points \n Continue playing.",
       true, true, false},
      {"match won exactly", 3, 1, 2, 1, IDYES, {1, 0, 0, 1, 0}, false,
       u"Congratulations!!! \n You won 2 points and the match\n Play another match?", true, false, true},
      {"match lost past the length", 3, 0, 4, 2, IDNO, {1, 0, 0, 0, 1}, false,
       u"Opponent won 4 points and the match\n Play another match?", false, true, true},
      {"match lost, yes", 5, 0, 2, 4, IDYES, {1, 0, 0, 0, 1}, false,
       u"Opponent won 2 points and the match\n Play another match?", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (Screen() == nullptr || Active() != Screen()) {
      if (Active() != Menu()) Menu()->Open();
      PlayDevice();
    }
    Game()->m_match = c.match != 0;
    Game()->m_matchLength = c.match != 0 ? c.match : 1;
    // The options say otherwise: the game's own settings count.
    Options().SetMatchPlay(c.match == 0);
    Options().SetMatchLength(1);
    BGammonPlayer* winner = Game()->GetPlayer(c.userWon ? 0 : 1);
    Game()->GetPlayer(0)->SetScore(0);
    Game()->GetPlayer(1)->SetScore(0);
    winner->SetScore(c.scoreBefore + c.points);  // the engine adds the points before it calls
    const Counters before = Read(Options());
    WndGameStandalone* screen = Screen();
    boxTexts.clear();
    int boxType = -1;
    App().driver = [&](int) {
      auto* box = dynamic_cast<K7MessageBox*>(Top());
      if (box == nullptr) return 0;
      boxTexts.push_back(box->GetText());
      boxType = box->GetComponent(IDYES) != nullptr ? 0 : (box->GetComponent(IDOK) != nullptr ? 3 : -1);
      Tap(box->GetComponent(c.answer));
      return 1;
    };
    screen->OnGameOver(c.userWon, c.points);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], c.text);
    EXPECT_EQ(boxType, c.okBox ? 3 : 0);
    const Counters after = Read(Options());
    EXPECT_EQ((Counters{after.played - before.played, after.gameWins - before.gameWins,
                        after.gameLosses - before.gameLosses, after.matchWins - before.matchWins,
                        after.matchLosses - before.matchLosses}),
              c.delta);
    EXPECT_EQ(Count(K7SoundCue::Defeat) > 0, c.userWon == 0);
    Cues().clear();
    if (c.goesOn) {
      ASSERT_EQ(App().GetGame() != nullptr, true);
      EXPECT_EQ(Game()->IsUserTurn(), c.userFirst);
      EXPECT_EQ(Game()->GetStatus(), GameStatus::Playing);
      EXPECT_EQ(Screen(), screen);
      EXPECT_EQ(Game()->GetPlayer(0)->GetScore() == 0 && Game()->GetPlayer(1)->GetScore() == 0, c.scoresReset);
    } else {
      // The game and the screen are the application's no more; the menu is open at once and the
      // screen goes with the next pass of the loop.
      EXPECT_EQ(App().GetGame(), nullptr);
      EXPECT_EQ(App().GetGameScreen(), nullptr);
      EXPECT_EQ(Active(), Menu());
      EXPECT_TRUE(screen->IsRetired());
      Pump();
      EXPECT_TRUE(static_cast<AppButton*>(Menu()->GetComponent(WndMainMenu::IDC_RESUME))->IsDisabled());
    }
    // Booked at once.
    auto stored = std::make_unique<K7Options>();
    stored->LoadSave(0);
    EXPECT_TRUE(Read(*stored) == after);
  }
}

// NO at the end, reached through FORFEIT and through the device's winning move on its timer: the
// engine's call returns into a screen that is only waiting to be deleted (checked under ASan).
TEST_F(WndGameStandaloneTest, StoppingInsideTheEnginesCallLeavesNothingBehind) {
  for (int path = 0; path < 2; ++path) {
    SCOPED_TRACE(path);
    if (Active() != Menu()) Menu()->Open();
    PlayDevice();
    App().driver = [this](int) {
      auto* box = dynamic_cast<K7MessageBox*>(Top());
      if (box == nullptr) return 0;
      const std::u16string text = box->GetText();
      Tap(box->GetComponent(text.rfind(u"You will lose", 0) == 0 ? IDYES : IDNO));
      return 1;
    };
    if (path == 0) {
      Tap(C(IDC_GB_BUTTON_GAME));
      ASSERT_TRUE(C(IDC_GB_TOOLBAR_GAME)->IsVisible());
      Snapshot("device_game_game_popup");
      Tap(static_cast<LumComponentGroup*>(C(IDC_GB_TOOLBAR_GAME))->FindChild(IDC_GAME_FORFEIT));
    } else {
      // The device's last checker goes off on its next move.
      CBoard* board = Game()->GetBoard();
      for (int slot = 0; slot < 27; ++slot) {
        board->SetCheckers(slot, 0, 0);
        board->SetCheckers(slot, 0, 1);
      }
      board->SetCheckers(26, 14, 0);
      board->SetCheckers(0, 1, 0);
      board->SetCheckers(10, 15, 1);
      board->SetTurn(1);
      board->SetState(BoardState::ToRoll);
      board->UpdatePipCounts();
      Screen()->StartOpponentTimer();
      for (int i = 0; i < 10 && App().GetGame() != nullptr; ++i) Wait(1000);
    }
    EXPECT_EQ(App().GetGame(), nullptr);
    EXPECT_EQ(App().GetGameScreen(), nullptr);
    EXPECT_EQ(Active(), Menu());
    Pump();
    Wait(3000);  // no timer of the deleted screen ticks
    EXPECT_EQ(Active(), Menu());
  }
}

// The window closed while the end-of-game box is open: nothing goes on, no menu opens, and the
// program's end finds nothing of the game left.
TEST_F(WndGameStandaloneTest, WindowClosedWhileTheEndBoxIsOpenEndsCleanly) {
  PlayDevice();
  WndGameStandalone* screen = Screen();
  bool closed = false;
  App().driver = [&](int) {
    if (closed || dynamic_cast<K7MessageBox*>(Top()) == nullptr) return 0;
    closed = true;
    DestroyWindow(Window());
    return 0;
  };
  screen->OnGameOver(1, 1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(App().GetGame(), nullptr);
  EXPECT_EQ(App().GetGameScreen(), nullptr);
  EXPECT_TRUE(screen->IsRetired());
  App().DeletePending();
  App().ExitInstance();
}

// ---- Whole games through the screens -------------------------------------------------------------

// Plays device games as a person would, by taps and keys on what the screens show, answering every
// box; run from the idle moments of the program's message loops. It books the expected statistics
// from each game's result and checks them, the scores and the box's text when the game ends.
class SeriesDriver {
 public:
  struct Session {
    int match;  // 0 single games, else the match length
    int cube, advanced;
  };

  SeriesDriver(WndGameStandaloneTest* test, unsigned seed, int games) : m_t(test), m_random(seed), m_target(games) {}

  int Step() {
    if (++m_steps > 200000) {
      BGammonGame* game = m_t->Game();
      auto* top = m_t->Top();
      ADD_FAILURE() << "the series does not end: top " << (top ? typeid(*top).name() : "none")
                    << ", game " << (game != nullptr)
                    << (game ? ", state " + std::to_string(static_cast<int>(game->GetBoard()->GetState())) +
                                   " turn " + std::to_string(game->IsUserTurn()) + " used " +
                                   std::to_string(game->GetBoard()->GetMovesUsed()) + " dice " +
                                   std::to_string(game->GetBoard()->GetDice()->GetFirst()) +
                                   std::to_string(game->GetBoard()->GetDice()->GetSecond()) + " busy " +
                                   std::to_string(game->IsBusy()) + " status " +
                                   std::to_string(static_cast<int>(game->GetStatus()))
                             : std::string());
      DestroyWindow(m_t->Window());
      return 0;
    }
    LumCompositor* top = m_t->Top();
    if (auto* box = dynamic_cast<K7MessageBox*>(top)) return AnswerBox(box);
    if (auto* options = dynamic_cast<WndOptionsGame*>(top)) {
      // Changed mid-game: the running game keeps its match settings.
      m_t->Tap(options->GetComponent(Chance(2) ? WndOptionsGame::IDC_MATCH : WndOptionsGame::IDC_SINGLE));
      m_t->Tap(options->GetComponent(WndOptionsGame::IDC_RED_CAPTION));
      m_t->Tap(options->GetComponent(WndOptionsGame::IDC_DONE));
      ++optionsChanged;
      return 1;
    }
    if (top == Menu()) return OnMenu();
    if (top != nullptr && top == m_t->App().GetGameScreen()) return OnTable();
    return 0;
  }

  int games = 0, userDoubles = 0, deviceDoubles = 0, declined = 0, gammons = 0, forfeits = 0, undos = 0,
      hints = 0, joystickSteps = 0, tapSteps = 0, resumes = 0, optionsChanged = 0, matches = 0;
  Counters expected{};

 private:
  WndMainMenu* Menu() { return m_t->Menu(); }
  bool Chance(int oneIn) { return m_random() % static_cast<unsigned>(oneIn) == 0; }

  int OnMenu() {
    K7ScreenTestApp& app = m_t->App();
    if (app.GetGameScreen() != nullptr) {
      ++resumes;
      m_t->Tap(Menu()->GetComponent(WndMainMenu::IDC_RESUME));
      return 1;
    }
    if (games >= m_target) {
      m_t->Tap(Menu()->GetComponent(WndMainMenu::IDC_EXIT));  // YES ends the loop
      return 0;
    }
    static const Session kSessions[] = {{0, 1, 0}, {3, 1, 1}, {0, 1, 1}, {3, 0, 0}};
    const Session& s = kSessions[m_session++ % 4];
    K7Options& o = m_t->Options();
    o.SetMatchPlay(s.match != 0);
    o.SetMatchLength(s.match != 0 ? s.match : 3);
    o.SetCubeOn(s.cube);
    o.SetComputerStrength(s.advanced);
    o.SetAutoRoll(0);
    o.SetHelpMode(0);
    o.SetAnimationOn(m_session == 1);
    m_scores[0] = m_scores[1] = 0;
    m_specials = 0;
    m_t->Tap(Menu()->GetComponent(WndMainMenu::IDC_PLAY_DEVICE));
    return 1;
  }

  // The checkers of both sides, to see whether an action played a step.
  std::vector<int> Position() {
    std::vector<int> p;
    CBoard* board = m_t->Game()->GetBoard();
    for (int side = 0; side < 2; ++side)
      for (int slot = 0; slot <= 26; ++slot) p.push_back(board->GetCheckers(slot, side));
    return p;
  }

  void GameCommand(int command) {
    m_t->Tap(m_t->C(IDC_GB_BUTTON_GAME));
    m_t->Tap(static_cast<LumComponentGroup*>(m_t->C(IDC_GB_TOOLBAR_GAME))->FindChild(command));
  }
  void MenuCommand(int command) {
    m_t->Tap(m_t->C(IDC_GB_BUTTON_MENU));
    m_t->Tap(static_cast<LumComponentGroup*>(m_t->C(IDC_GB_TOOLBAR_MENU))->FindChild(command));
  }

  int OnTable() {
    BGammonGame* game = m_t->Game();
    if (game == nullptr || game->IsBusy() || !game->IsUserTurn() || game->GetStatus() != GameStatus::Playing)
      return 0;  // the device's turn runs on its timer
    CBoard* board = game->GetBoard();
    switch (board->GetState()) {
      case BoardState::ToRoll:
        if (m_specials < 3 && Chance(12)) return Special();
        if (game->m_doublingEnabled && game->CanDouble(kSideUser) && Chance(6)) {
          ++userDoubles;
          GameCommand(IDC_GAME_DOUBLE);
          return 1;
        }
        m_t->Tap(m_t->C(IDC_GB_ROLL));
        return 1;
      case BoardState::Moving:
        return Move();
      case BoardState::Moved:
        if (game->CanUndo() && Chance(15)) {
          ++undos;
          GameCommand(IDC_GAME_UNDO);
          return 1;
        }
        m_t->Tap(m_t->C(IDC_GB_DONE));
        return 1;
      case BoardState::Over:
      case BoardState::DoubleOffered:
        return 0;
    }
    return 0;
  }

  // Once in a while at the start of a turn: the main menu and back, the game options, a forfeit.
  int Special() {
    ++m_specials;
    switch (m_random() % 3) {
      case 0:
        MenuCommand(IDC_MENU_MAIN_MENU);
        return 1;
      case 1:
        MenuCommand(IDC_MENU_GAME_OPTIONS);
        return 1;
      default:
        if (forfeits > 0) {
          m_t->Tap(m_t->C(IDC_GB_ROLL));
          return 1;
        }
        ++forfeits;
        m_forfeiting = true;
        GameCommand(IDC_GAME_FORFEIT);
        return 1;
    }
  }

  int Move() {
    const std::vector<int> before = Position();
    const int way = static_cast<int>(m_random() % 4);
    if (way == 0) {
      ++hints;
      GameCommand(IDC_GAME_HINT);
      return 1;
    }
    if (way == 1 && m_t->Options().GetJoystickCursor()) {
      for (int i = static_cast<int>(m_random() % 3); i > 0; --i) m_t->Key(VK_RIGHT);
      m_t->Key(VK_RETURN);
      if (Position() != before) {
        ++joystickSteps;
        return 1;
      }
    }
    // A tap on each point holding the user's checkers, the bar first, until one plays.
    CBoard* board = m_t->Game()->GetBoard();
    std::vector<int> slots;
    if (board->GetCheckers(kSlotBar, kSideUser) > 0) slots.push_back(kSlotBar);
    for (int slot = 0; slot < 24; ++slot)
      if (board->GetCheckers(slot, kSideUser) > 0) slots.push_back(slot);
    std::shuffle(slots.begin(), slots.end(), m_random);
    for (int slot : slots) {
      m_t->Tap(m_t->Screen()->GetStack(slot));
      if (m_t->Game() == nullptr || Position() != before) {
        ++tapSteps;
        return 1;
      }
    }
    // Nothing plays with this die first: the hint finds the move.
    ++hints;
    GameCommand(IDC_GAME_HINT);
    return 1;
  }

  int AnswerBox(K7MessageBox* box) {
    const std::u16string text = box->GetText();
    int answer = IDOK;
    if (text.rfind(u"Opponent requests doubling", 0) == 0) {
      ++deviceDoubles;
      const bool take = !Chance(3);
      if (!take) ++declined;
      answer = take ? IDYES : IDNO;
    } else if (text.rfind(u"You will lose the game if you forfeit.", 0) == 0) {
      answer = IDYES;
    } else if (text.rfind(u"Changes will take affect", 0) == 0) {
      answer = IDOK;
    } else if (text.find(u"exit?") != std::u16string::npos) {
      answer = IDYES;
    } else {
      answer = GameOver(box, text);
    }
    m_t->Tap(box->GetComponent(answer));
    return 1;
  }

  // Checks the end of a game against its result and books the expected statistics.
  int GameOver(K7MessageBox* box, const std::u16string& text) {
    BGammonGame* game = m_t->Game();
    EXPECT_NE(game, nullptr);
    if (game == nullptr) return IDOK;
    const bool userWon = text.rfind(u"Congratulations!!! \n You won ", 0) == 0;
    EXPECT_TRUE(userWon || text.rfind(u"Opponent won ", 0) == 0) << "an unknown box";
    const size_t digits = text.find_first_of(u"0123456789");
    const int points = digits == std::u16string::npos ? 0 : std::stoi(std::string(text.begin() + digits, text.end()));
    const int winner = userWon ? 0 : 1;
    EXPECT_EQ(game->GetPlayer(winner)->GetScore(), m_scores[winner] + points);
    EXPECT_EQ(game->GetPlayer(1 - winner)->GetScore(), m_scores[1 - winner]);
    if (m_forfeiting) {
      EXPECT_FALSE(userWon);
    }
    m_forfeiting = false;
    if (points >= 2 * game->GetBoard()->GetCubeValue()) ++gammons;  // a gammon or backgammon
    ++games;
    const bool match = game->m_match != 0;
    const bool over = match && game->GetPlayer(winner)->GetScore() >= game->m_matchLength;
    ++expected.played;
    if (!match) (userWon ? expected.gameWins : expected.gameLosses)++;
    if (over) {
      (userWon ? expected.matchWins : expected.matchLosses)++;
      ++matches;
    }
    const WCHAR* format =
        !match   ? (userWon ? u"Congratulations!!! \n You won %d points\n Play again?" : u"Opponent won %d points\n Play again?")
        : over   ? (userWon ? u"Congratulations!!! \n You won %d points and the match\n Play another match?"
                            : u"Opponent won %d points and the match\n Play another match?")
                 : (userWon ? u"Congratulations!!! \n You won %d points \n Continue playing."
                            : u"Opponent won %d points \n Continue playing.");
    WCHAR wanted[260];
    swprintf(wanted, 260, format, points);
    EXPECT_EQ(text, std::u16string(wanted));
    EXPECT_EQ(Read(m_t->Options()), expected);
    const bool okBox = match && !over;
    EXPECT_EQ(box->GetComponent(IDOK) != nullptr, okBox);
    m_scores[winner] += points;
    if (okBox) return IDOK;
    if (over) m_scores[0] = m_scores[1] = 0;
    // Another game or match while the series lasts; NO returns to the menu.
    return games < m_target && !Chance(3) ? IDYES : IDNO;
  }

  WndGameStandaloneTest* m_t;  // not owned
  std::mt19937 m_random;
  int m_target;
  int m_steps = 0;
  int m_session = 0;
  int m_specials = 0;
  int m_scores[2] = {0, 0};
  bool m_forfeiting = false;
};

TEST_F(WndGameStandaloneTest, SeededSeriesOfGamesThroughTheScreens) {
  // The music's player thread would keep the virtual clock waiting on real time.
  App().PlayMusic(false);
  Options().SetMusicOn(0);
  // The cues are recorded, not played; the animations' short sleeps run in the first session only.
  Options().SetSoundOn(0);
  // The dice follow the seed, not the clock (which a loaded machine moves differently).
  BG::Random();
  BG::SeedRandom(18);
  SeriesDriver driver(this, 18, 10);
  // While nobody waits for the player, the driver moves the clock on itself: the face and turn
  // animations tick every 250 ms, and letting the clock find each of those ticks costs real time.
  App().driver = [&](int) {
    if (driver.Step() != 0) return 1;
    if (!IsWindow(Window())) return 0;
    bg::clock::Advance(50);
    return 1;
  };
  const std::clock_t cpu = std::clock();
  App().Run();
  const double seconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  App().driver = nullptr;
  std::printf("%d games in %.2f s of CPU time (%.3f s a game)\n", driver.games, seconds,
              seconds / std::max(1, driver.games));
  std::printf("doubles %d by you, %d by the device (%d declined); %d gammons; %d forfeit; %d undos, %d hints, %d "
              "joystick and %d tapped steps; %d resumes, %d option changes; %d matches\n",
              driver.userDoubles, driver.deviceDoubles, driver.declined, driver.gammons, driver.forfeits,
              driver.undos, driver.hints, driver.joystickSteps, driver.tapSteps, driver.resumes,
              driver.optionsChanged, driver.matches);
  EXPECT_GE(driver.games, 10);
  EXPECT_GT(driver.userDoubles, 0);
  EXPECT_GT(driver.deviceDoubles, 0);
  EXPECT_GT(driver.declined, 0);
  EXPECT_GT(driver.gammons, 0);
  EXPECT_EQ(driver.forfeits, 1);
  EXPECT_GT(driver.undos, 0);
  EXPECT_GT(driver.hints, 0);
  EXPECT_GT(driver.joystickSteps, 0);
  EXPECT_GT(driver.resumes, 0);
  EXPECT_GT(driver.optionsChanged, 0);
  EXPECT_GT(driver.matches, 0);
  EXPECT_FALSE(IsWindow(Window()));
  // The program ends (its options saved); a new start reads the same statistics.
  App().ExitInstance();
  auto stored = std::make_unique<K7Options>();
  stored->LoadSave(0);
  EXPECT_EQ(Read(*stored), driver.expected);
}

}  // namespace

TEST_F(WndGameStandaloneTest, PlayersInfoOfTheDeviceGame) {
  struct Case {
    int strength;
    const char* face;
  } cases[] = {{0, "BotBeginner"}, {1, "BotAdvanced"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Options().SetComputerStrength(c.strength);
    if (Active() != Menu()) Menu()->Open();
    PlayDevice();
    WndPlayerInfo info(Screen());
    EXPECT_EQ(info.GetComponent(WndPlayerInfo::kFirstRowId)->GetRect()->top, 132);
    EXPECT_EQ(info.GetComponent(24), nullptr);  // no MONEY row
    EXPECT_EQ(info.GetValueText(10), u"YOU");
    EXPECT_EQ(info.GetValueText(11), u"BOT");
    EXPECT_EQ(info.OpponentPicture(), ShellUi::Image(ShellUi::FacesSkin(), c.face));
    EXPECT_NE(info.OpponentPicture(), nullptr);
    if (c.strength == 0) {
      info.Open();
      Pump();
      Snapshot("player_info_device");
      info.Close();
    }
  }
}
