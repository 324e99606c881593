// The link between a first and a second start of the program: the second one asks the first to
// bring its window to the front (the single-instance rule finds the first by its window class).
#pragma once

#include <string>

// A listening UNIX socket in the abstract namespace, named after the user id, the data folder
// and the window class, so that only starts of the same user with the same data folder meet.
// The first instance checks the peer's user id (SO_PEERCRED) and takes nothing but a one-byte
// "raise" request from it.
namespace bg::instance {

// Starts listening for window class `className` (the first window of that class does so);
// false when another process already listens.
bool Publish(const std::u16string& className);
// Stops listening (the window was destroyed).
void Withdraw(const std::u16string& className);
// Whether a first instance listens for `className`.
bool Probe(const std::u16string& className);
// Asks that first instance to bring its window to the front; false when none answers.
bool SendRaise(const std::u16string& className);
// Takes a raise request that arrived (true once per request). Any thread.
bool TakeRaiseRequest();
bool HasRaiseRequest();

}  // namespace bg::instance
