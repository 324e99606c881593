// GameInstance: the real Backgammon program as a headless child process, driven by a test the
// way a player drives it, through the program's test control channel (app/k7_test_control.h
// lists the requests). Each instance has its own private folder (data folder "home", the
// control socket, its stderr in "stderr.log", PNG frames) and is pointed at a club server with
// BACKGAMMON_CLUB. Everything runs on the real clock and every wait is bounded.
//
//   GameInstance a(BACKGAMMON_PATH, "a", club.Port());
//   ASSERT_TRUE(a.Start());
//   ASSERT_TRUE(a.TapComponent({WndMainMenu::IDC_PLAY_ONLINE}));
//   ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("screen", "WndJoin"); }, 20000));
//   PlayTurn(a, &state);  // the engine's choice for the shown position, played by taps
//
// InstanceState is one "state" answer (key=value fields). The folder is removed when the test
// passed and kept (its path printed) when it failed.
#pragma once

#include "tools/testing/child_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace online_test {

struct InstanceState {
  std::map<std::string, std::string> fields;
  bool valid = false;  // an "ok" answer was read

  std::string Get(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
  int Int(const std::string& key, int fallback = -1) const {
    const std::string value = Get(key);
    return value.empty() ? fallback : std::atoi(value.c_str());
  }
  bool Is(const std::string& key, const std::string& value) const { return Get(key) == value; }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  // A comma-separated list of numbers.
  std::vector<int> Ints(const std::string& key) const {
    std::vector<int> out;
    std::istringstream in(Get(key));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
  }
  // The box text holds `text`.
  bool BoxHas(const std::string& text) const { return Get("box").find(text) != std::string::npos; }
  // Playing (game status 3), the local player's turn and nothing under way.
  bool MyTurn() const { return Is("game", "1") && Int("status") == 3 && Is("userturn", "1") && Is("busy", "0"); }
  std::string Brief() const {
    std::string text;
    for (const char* key : {"screen", "top", "box", "status", "bstate", "userturn", "busy", "dice", "user", "opponent"})
      if (Has(key)) text += std::string(key) + "=" + Get(key) + " ";
    return text;
  }
};

class GameInstance {
 public:
  // `program`: the Backgammon binary; `name` names the folder; `clubPort`: the server (or a
  // relay in front of it), 0 for none.
  GameInstance(std::string program, const std::string& name, int clubPort);
  ~GameInstance();
  GameInstance(const GameInstance&) = delete;
  GameInstance& operator=(const GameInstance&) = delete;

  const std::string& Folder() const { return m_folder; }
  void SetClubPort(int port) { m_clubPort = port; }

  // Starts the program and connects to its channel (at most 20 s); false when either fails.
  bool Start(std::vector<std::string> extraEnv = {});
  // The close button, then waits (10 s) for the end; killed when it does not end. Exit code.
  int Stop();
  // Kills the program at once (SIGKILL), as a crash or a pulled plug would.
  void Kill();
  bool Running();
  // "running", or how the program ended ("exit N", "signal N"), for failure messages.
  std::string Describe();

  // One request and its answer line; "" when no answer came within `timeoutMs` (the channel is
  // then closed: it is no longer in step with the requests).
  std::string Request(const std::string& line, int timeoutMs = 30000);
  bool Ok(const std::string& line) { return Request(line).rfind("ok", 0) == 0; }
  InstanceState State();
  // Polls the state (every 50 ms) until `done` or `timeoutMs`; the last state in *last.
  bool WaitFor(const std::function<bool(const InstanceState&)>& done, int timeoutMs, InstanceState* last = nullptr);
  // Waits for the topmost screen's class.
  bool WaitScreen(const std::string& top, int timeoutMs, InstanceState* last = nullptr);

  // A tap, answered once the program has handled it.
  bool Tap(int x, int y);
  // Taps the centre of a visible component of the topmost screen (ids: a path into groups).
  bool TapComponent(std::initializer_list<int> ids);
  // Ends the topmost box by its button (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7).
  bool AnswerBox(int button) { return TapComponent({button}); }
  // Types text into the focused field.
  bool Type(const std::string& text);
  // The frame as NAME.png in the instance folder, copied into the folder `copyTo` when given;
  // the path in the instance folder, "" when not saved.
  std::string SavePng(const std::string& name, const std::string& copyTo = "");

 private:
  std::string m_program;
  int m_clubPort;
  std::string m_folder;
  std::unique_ptr<bg_test::Child> m_child;
  int m_socket = -1;
  std::string m_buffer;
};

// The ids of the table the move driver taps (those of the game table screen).
struct TableIds {
  int point0 = 16;  // points 0-23
  int bar = 40;
  int dice = 11;
  int roll = 54;
  int done = 55;
};

// The engine's choice for the position and dice that the instance shows, played as a player
// does: the dice tapped to swap them when the first step needs the second die, then one tap per
// step on its origin, then DONE. False when a tap found nothing to tap.
bool PlayChosenMove(GameInstance& instance, const InstanceState& state, const TableIds& ids = {});

// Steps every test takes on the way to a table; each fails the test (gtest assertions) when a
// screen does not come, so callers wrap them in ASSERT_NO_FATAL_FAILURE.
// Boxes that end by themselves (waits and notices).
bool SelfEndingBox(const InstanceState& s);
// The lobby is the active and the topmost screen.
bool InLobby(const InstanceState& s);
// The lobby's box after a list (none, or "no table"), answered with OK.
void AnswerLobbyBox(GameInstance& instance);
// From the main menu through GUEST into the lobby, its first box answered.
void SignInAsGuest(GameInstance& instance);
// Both in the lobby: `host` creates a table with the create panel's defaults, `guest` refreshes
// and joins it at seat 2 of the first row; returns when both play (game status 3).
void MeetAtTable(GameInstance& host, GameInstance& guest);

}  // namespace online_test
