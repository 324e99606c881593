// The online objects of the application as the online code reaches them, and the screens the
// login hands over to.
#pragma once

#include "app/net_listener.h"
#include "online/login_replies.h"

class K7NetClient;

namespace OnlineSession {

// The application's network client as the game's client; null offline.
K7NetClient* Client();
// Creates the client with the listener, stores it in the application and opens it with the
// options' server settings (the result of the open is not looked at: a failure reaches the
// listener as an error). Does nothing when a client exists. Returns the client.
K7NetClient* Connect(Lum::INetListener* listener);
// Closes the client without flushing, deletes it and clears the application's pointer.
void Drop();
// Clears the listener of the application's client when it is `listener` (a screen going away).
void ForgetListener(Lum::INetListener* listener);

// The screens the login hands over to, registered by the code that builds them. The lobby
// opener creates the lobby when the application holds none and opens it; the stored-game
// opener sets up the online game of the reply and opens its screen. Each returns false when it
// could not.
using LobbyOpener = bool (*)();
using StoredGameOpener = bool (*)(const StoredGameReply& reply);
void SetLobbyOpener(LobbyOpener opener);
void SetStoredGameOpener(StoredGameOpener opener);
bool OpenLobby();
bool OpenStoredGame(const StoredGameReply& reply);
bool HasStoredGameOpener();

}  // namespace OnlineSession
