// Lum::LumNetClient: forwarding to the transport, the typed senders and the package path.
#include "online/lum_net_client.h"

#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "online/club_codes.h"
#include "transport/list_objects.h"
#include "transport/net_client3.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>

namespace Lum {

namespace {

// The one adapter, for the transport's plain-function handler.
std::atomic<LumNetClient*> s_instance{nullptr};

}  // namespace

// Passes calls from the user interface to one transport client and carries packages the other way.
// OnTransportPackage, on a transport thread, finds the adapter through s_instance, queues a clone
// and posts a window message; DispatchPackage later pops one package and hands it to the current
// listener. Queue and posted messages are separate, so their numbers may differ, and dispatching
// evens them out. The typed senders all end in SendTyped, which builds a message and calls Send.
LumNetClient::LumNetClient(INetListener* listener) : m_listener(listener) {
  assert(s_instance.load() == nullptr && "only one network adapter at a time");
  // Set before Register, so the handler can find the adapter from the first package on.
  s_instance = this;
  m_ownedClient = new CNetClient3();
  m_client = m_ownedClient;
  Register();
}

// m_ownedClient stays null here, which sends the destructor down its other delete branch.
LumNetClient::LumNetClient(INetListener* listener, INetClient* client) : m_listener(listener), m_client(client) {
  assert(s_instance.load() == nullptr && "only one network adapter at a time");
  s_instance = this;
  Register();
}

void LumNetClient::Register() {
  m_client->SetNetHandler(&LumNetClient::OnTransportPackage);
  std::memset(&m_params, 0, sizeof m_params);
  m_closed = true;
}

LumNetClient::~LumNetClient() {
  // A client that never opened, or is already closed, gets no further Close call.
  if (!m_closed) {
    m_client->Close(true);
  }
  // The transport's threads are gone once its client is deleted: nothing queues after this.
  if (m_ownedClient != nullptr) {
    // Both pointers name the same client in this case, so only one of the two deletes may run.
    delete m_ownedClient;
  } else {
    delete m_client;
  }
  m_ownedClient = nullptr;
  m_client = nullptr;
  RemoveWaitingMessages();
  m_listener = nullptr;
  m_queue.Clear();
  // From here the handler returns without queueing, and the next adapter passes the assert in its
  // constructor.
  s_instance = nullptr;
}

bool LumNetClient::Open(NetClientParams& params) {
  std::memcpy(&m_params, &params, sizeof m_params);
  // The client reports success and the flag holds the opposite: an accepted Open stores and
  // returns false.
  m_closed = !m_client->Open(params);
  return m_closed;
}

enNETTYPE LumNetClient::GetNetworkType() {
  return m_client->GetNetworkType();
}

bool LumNetClient::Login(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                         const char* gameCode, const char* platform) {
  return m_client->Login(user, password, deviceId, protocol, gameCode, platform);
}

int LumNetClient::Send(const NetMessage* message) {
  return static_cast<int>(m_client->Send(message));
}

void LumNetClient::SetListener(INetListener* listener) {
  m_listener = listener;
}

bool LumNetClient::Logout() {
  if (m_ownedClient == nullptr) {
    return false;
  }
  return m_ownedClient->Logout();
}

bool LumNetClient::Close(bool flush) {
  if (flush) {
    RemoveWaitingMessages();
    m_queue.Clear();
  }
  // The client's answer becomes the flag, so after a false the adapter still counts as open and
  // the destructor closes it again.
  m_closed = m_client->Close(flush);
  return m_closed;
}

// ---- Typed senders --------------------------------------------------------------------------

int LumNetClient::SendTyped(int type, int priority, const char* first, int firstLength, const ListObjects* parts) {
  NetMessage message;
  message.SetType(type);
  message.SetPriority(priority);
  // The single part goes in ahead of the list, so the list's part 0 becomes part 1 of the message.
  if (first != nullptr) {
    message.GetDataList().Add(first, firstLength);
  }
  if (parts != nullptr) {
    message.GetDataList().Append(*parts);
  }
  return Send(&message);
}

static std::string SeatText(int destination) {
  return destination == 0 ? std::string() : std::to_string(destination);
}

int LumNetClient::SendTableQuery(const ListObjects* parts) {
  return SendTyped(NETMSG_TABLE_LIST, 2, nullptr, 0, parts);
}

int LumNetClient::SendTableCreate(const ListObjects* parts) {
  return SendTyped(NETMSG_TABLE_CREATE, 2, nullptr, 0, parts);
}

int LumNetClient::SendTableJoin(const char* tableKey, const ListObjects* parts) {
  const char* key = tableKey != nullptr ? tableKey : "";
  // The length counts the terminating zero: the key "ab" goes out as 3 bytes, a null key as the
  // empty text of 1 byte.
  return SendTyped(NETMSG_TABLE_JOIN, 2, key, static_cast<int>(std::strlen(key)) + 1, parts);
}

int LumNetClient::SendPlayNow() {
  return SendTyped(NETMSG_PLAY_NOW, 2, "1", 2, nullptr);
}

int LumNetClient::SendRelay(int destination, const ListObjects* parts, int priority) {
  // The named string keeps the buffer behind c_str alive until SendTyped returns.
  const std::string seat = SeatText(destination);
  return SendTyped(NETMSG_RELAY, priority, seat.c_str(), static_cast<int>(seat.size()) + 1, parts);
}

int LumNetClient::SendTableCommand(const ListObjects* parts) {
  return SendTyped(NETMSG_TABLE_COMMAND, 2, nullptr, 0, parts);
}

int LumNetClient::SendTableCommandNumber(int number) {
  // The number 5 goes out as the two parts "2" and "5".
  ListObjects parts;
  parts.AddText("2");
  parts.AddText(std::to_string(number).c_str());
  return SendTableCommand(&parts);
}

int LumNetClient::SendPictureQuery(const ListObjects* parts) {
  return SendTyped(NETMSG_PICTURES, 2, nullptr, 0, parts);
}

int LumNetClient::SendPictureRequest(const ListObjects* parts) {
  return SendTyped(NETMSG_PICTURES, 2, nullptr, 0, parts);
}

int LumNetClient::SendUpdateRequest(const ListObjects* parts) {
  return SendTyped(NETMSG_UPDATE, 2, nullptr, 0, parts);
}

int LumNetClient::SendBinary(int destination, const char* data, int length, int priority) {
  // Null data or a negative length counts as an empty block; the message is still sent, with the
  // seat text first.
  if (data == nullptr || length < 0) {
    length = 0;
  }
  ListObjects parts;
  parts.Add(data, length);
  const std::string seat = SeatText(destination);
  return SendTyped(NETMSG_BINARY, priority, seat.c_str(), static_cast<int>(seat.size()) + 1, &parts);
}

// ---- Package path ---------------------------------------------------------------------------

bool LumNetClient::OnTransportPackage(NetPackage* package) {
  LumNetClient* adapter = s_instance.load();
  if (adapter == nullptr || package == nullptr) {
    return true;
  }
  // The clone is queued before the message is posted, so a message that reaches the window finds
  // its package.
  adapter->m_queue.PushBack(package->Clone());
  PostAppMessage(WM_LUM_NETPACKAGE, 0, 0);
  return true;
}

// PeekMessageW sees only messages of the calling thread, so this has to run on the thread that
// owns the window. Without a window there is nothing to remove.
void LumNetClient::RemoveWaitingMessages() {
  HWND window = GetAppWindow();
  if (window == nullptr) {
    return;
  }
  MSG msg;
  while (PeekMessageW(&msg, window, WM_LUM_NETPACKAGE, WM_LUM_NETPACKAGE, PM_REMOVE)) {
  }
}

bool LumNetClient::DispatchPackage() {
  if (m_queue.IsEmpty()) {
    return false;  // a surplus message
  }
  // The local frees the package on every way out, even when the listener has deleted the adapter
  // meanwhile.
  std::unique_ptr<NetPackage> package(m_queue.PopFront().value_or(nullptr));
  if (!package) {
    return false;
  }
  // With the last package taken, leftover messages have no work and are removed. A transport
  // thread may queue and post between this test and the removal, and its message then goes with
  // the others; the second test posts a new one, so that package is not stranded.
  if (m_queue.IsEmpty()) {
    RemoveWaitingMessages();
    if (!m_queue.IsEmpty()) {
      PostAppMessage(WM_LUM_NETPACKAGE, 0, 0);  // one arrived while the waiting ones went
    }
  } else {
    // While packages remain one more message is posted, so a package whose own message was lost is
    // still delivered.
    PostAppMessage(WM_LUM_NETPACKAGE, 0, 0);
  }
  // From here on only locals: the listener may delete this adapter.
  INetListener* listener = m_listener;
  if (listener == nullptr) {
    return false;
  }
  // A package carries the object its kind names; one that does not is freed undelivered.
  NetObject* object = package->GetNetObject();
  switch (package->GetPackageType()) {
    case PACKAGE_MESSAGE:
      // The cast also gives null for a package without an object, so the false below covers that
      // case too.
      if (auto* message = dynamic_cast<NetMessage*>(object)) {
        listener->OnNetMessage(this, message);
        return true;
      }
      return false;
    case PACKAGE_ERROR:
      if (auto* error = dynamic_cast<NetError*>(object)) {
        listener->OnNetError(this, error);
        return true;
      }
      return false;
    case PACKAGE_INFORMATION:
      if (auto* information = dynamic_cast<NetInformation*>(object)) {
        listener->OnNetInformation(this, information);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace Lum
