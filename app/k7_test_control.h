// K7TestControl: the control channel through which a test drives this program as a child
// process (headless backend, real clock). It is off unless BACKGAMMON_TEST_CONTROL names a
// folder that only this user may enter (owned by the user, mode 0700, not a link); the channel
// is then the Unix socket "control" in that folder, one client at a time. Each request is one
// line and gets one answer line, "ok ..." or "err <reason>"; every request is carried out on the
// UI thread when a message loop is idle, so an answer means all earlier input was handled:
//   idle                          "ok"
//   tap X Y | down X Y | up X Y | move X Y    the stylus, in screen coordinates
//   key VK | char CODE | text UTF-8 TEXT      a key press, one character, characters
//   rect ID [ID...]               "ok L T R B VISIBLE" of component ID of the topmost screen
//                                 (further ids: a child of the group named before)
//   state                         "ok" and tab-separated key=value fields (k7_test_control.cpp
//                                 lists them; online code adds its own through AddReporter)
//   png NAME                      the frame saved as NAME.png in the folder (NAME: [A-Za-z0-9_-])
//   close                         the window's close button
//   mic NAME                      the microphone records NAME.raw of the folder (16-bit samples,
//                                 8000 Hz mono) first, then silence: "ok COUNT"
//   listen                        the speaker keeps what it plays from now on
//   heard NAME                    what it played of voice (8000 Hz) since "listen", saved as
//                                 NAME.raw in the same form: "ok COUNT"
// The test side is online/testing/game_instance.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace K7TestControl {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Reporter = void (*)(Fields* fields);

// Opens the channel when the environment asks for it; false (with a line on stderr) when the
// variable is set but the folder is unfit. Call once, before the message loop runs.
bool StartFromEnvironment();
// Closes the channel (the program's end).
void Stop();
bool IsActive();
// Carries out waiting requests; K7App calls it in every idle time. UI thread only.
void Poll();
// Adds fields to the "state" answer (called on the UI thread).
void AddReporter(Reporter reporter);
// The state fields; also used by Poll.
Fields CollectState();

}  // namespace K7TestControl
