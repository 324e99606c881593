// The online objects of the application as the online code reaches them.
#include "online/online_session.h"

#include "app/k7_app.h"
#include "online/k7_net_client.h"

namespace OnlineSession {

namespace {
LobbyOpener s_lobbyOpener = nullptr;
StoredGameOpener s_storedGameOpener = nullptr;
}  // namespace

K7NetClient* Client() {
  K7App* app = K7App::GetApp();
  return app != nullptr ? dynamic_cast<K7NetClient*>(app->GetNetClient()) : nullptr;
}

K7NetClient* Connect(Lum::INetListener* listener) {
  K7App* app = K7App::GetApp();
  if (app == nullptr) {
    return nullptr;
  }
  if (K7NetClient* client = Client()) {
    return client;
  }
  auto* client = new K7NetClient(listener);
  delete app->SetNetClient(client);
  client->SetListener(listener);
  client->Open(*app->GetOptions()->GetServerSettings());
  return client;
}

void Drop() {
  K7App* app = K7App::GetApp();
  if (app == nullptr) {
    return;
  }
  K7NetClient* client = Client();
  app->SetNetClient(nullptr);
  if (client != nullptr) {
    client->LumNetClient::Close(false);
    delete client;
  }
}

void ForgetListener(Lum::INetListener* listener) {
  if (K7NetClient* client = Client(); client != nullptr && client->GetListener() == listener) {
    client->SetListener(nullptr);
  }
}

void SetLobbyOpener(LobbyOpener opener) {
  s_lobbyOpener = opener;
}

void SetStoredGameOpener(StoredGameOpener opener) {
  s_storedGameOpener = opener;
}

bool OpenLobby() {
  return s_lobbyOpener != nullptr && s_lobbyOpener();
}

bool OpenStoredGame(const StoredGameReply& reply) {
  return s_storedGameOpener != nullptr && s_storedGameOpener(reply);
}

bool HasStoredGameOpener() {
  return s_storedGameOpener != nullptr;
}

}  // namespace OnlineSession
