// The online objects of the application as the online code reaches them.
#include "online/online_session.h"

#include "app/k7_app.h"
#include "online/k7_net_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace OnlineSession {

namespace {
// Keeps the application's club connection reachable from the online code: Connect makes and opens
// it, Client finds it, Drop takes it down. The application holds the client pointer and it is
// looked up on every call, so no copy here can go stale. The only state kept here is two function
// pointers, null until registration sets them; until then OpenLobby and OpenStoredGame return
// false.
LobbyOpener s_lobbyOpener = nullptr;

// BACKGAMMON_CLUB="host:port" points this run at another club server (the run command's local
// one); the stored "TM" settings are neither used for the hosts nor rewritten.
void ApplyClubOverride(NetClientParams* params) {
  const char* text = std::getenv("BACKGAMMON_CLUB");
  if (text == nullptr) return;
  std::string value(text);
  size_t colon = value.rfind(':');
  // Without a colon the port becomes 0 and the range check below refuses the text;
  // "localhost:4000" gives host "localhost" and port 4000.
  int port = colon == std::string::npos ? 0 : std::atoi(value.c_str() + colon + 1);
  std::string host = value.substr(0, colon);
  // Every check comes before the first write, so a refused value leaves the parameters as they
  // were.
  if (host.empty() || host.size() >= sizeof params->dns || port < 1 || port > 65535) return;
  std::snprintf(params->dns, sizeof params->dns, "%s", host.c_str());
  bool dotted = host.find_first_not_of("0123456789.") == std::string::npos && host.size() < sizeof params->ip;
  std::snprintf(params->ip, sizeof params->ip, "%s", dotted ? host.c_str() : "");
  params->defaultDns[0] = '\0';
  params->defaultIp[0] = '\0';
  params->port = port;
}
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
  // Stored before Open, so Client() already finds it while the connection opens. The object
  // deleted is one that Client() did not recognise as a K7NetClient.
  delete app->SetNetClient(client);
  client->SetListener(listener);
  // A copy, so the override never reaches the stored settings.
  NetClientParams params = *app->GetOptions()->GetServerSettings();
  ApplyClubOverride(&params);
  client->Open(params);
  return client;
}

void Drop() {
  K7App* app = K7App::GetApp();
  if (app == nullptr) {
    return;
  }
  K7NetClient* client = Client();
  // Detached first, so Client() returns null while the connection closes.
  app->SetNetClient(nullptr);
  if (client != nullptr) {
    client->LumNetClient::Close(false);
    delete client;
  }
}

void ForgetListener(Lum::INetListener* listener) {
  // The comparison keeps a screen that goes away late from clearing a newer screen's listener.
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
