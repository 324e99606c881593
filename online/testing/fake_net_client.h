// Test doubles of the online code: a transport client that records, a listener that records,
// and the message pump of the screen base.
#pragma once

#include "framework/lum_messages.h"
#include "online/k7_net_client.h"
#include "online/lum_net_client.h"
#include "platform/window.h"
#include "transport/inet_client.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace online_test {

// What a FakeNetClient saw; it outlives the client, which its adapter deletes.
struct FakeNetLog {
  std::vector<std::unique_ptr<NetMessage>> sent;
  std::vector<bool> closes;  // the flush flag of each Close
  int logins = 0;
  bool deleted = false;
  NetHandler handler = nullptr;
};

class FakeNetClient : public INetClient {
 public:
  explicit FakeNetClient(FakeNetLog* log) : m_log(log) {}
  ~FakeNetClient() override { m_log->deleted = true; }
  bool Open(NetClientParams&) override { return openResult; }
  enNETTYPE GetNetworkType() override { return networkType; }
  bool Login(const char*, const char*, const char*, unsigned int, const char*, const char*) override {
    ++m_log->logins;
    return loginResult;
  }
  unsigned int Send(const NetMessage* message) override {
    m_log->sent.emplace_back(message->Clone());
    return static_cast<unsigned int>(m_log->sent.size());
  }
  bool Close(bool flush) override {
    m_log->closes.push_back(flush);
    return true;
  }
  void SetNetHandler(NetHandler handler) override { m_log->handler = handler; }

  bool openResult = true;
  bool loginResult = true;
  enNETTYPE networkType = NETTYPE_WIFI;

 private:
  FakeNetLog* m_log;  // not owned
};

// Adapters over a FakeNetClient.
class TestAdapter : public Lum::LumNetClient {
 public:
  TestAdapter(Lum::INetListener* listener, FakeNetClient* client) : LumNetClient(listener, client) {}
};
class TestK7Client : public K7NetClient {
 public:
  TestK7Client(Lum::INetListener* listener, FakeNetClient* client) : K7NetClient(listener, client) {}
};

// Records what reaches it: "M<type>:<part 0>", "E<code>" or "I<code>".
class RecordingListener : public Lum::INetListener {
 public:
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override {
    std::string first;
    char* data = nullptr;
    int length = 0;
    message->GetConstDataList().GetAt(0, &data, &length);
    if (data != nullptr) first.assign(data, static_cast<size_t>(length > 0 ? length - 1 : 0));
    seen.push_back("M" + std::to_string(message->GetType()) + ":" + first);
    if (onEvent) onEvent(client);
    return 0;
  }
  int OnNetError(Lum::LumNetClient* client, NetError* error) override {
    seen.push_back("E" + std::to_string(error->GetErrorCode()));
    if (onEvent) onEvent(client);
    return 0;
  }
  int OnNetInformation(Lum::LumNetClient* client, NetInformation* information) override {
    seen.push_back("I" + std::to_string(information->GetInformationCode()));
    if (onEvent) onEvent(client);
    return 0;
  }
  std::vector<std::string> seen;
  std::function<void(Lum::LumNetClient*)> onEvent;
};

inline std::unique_ptr<NetPackage> MessagePackage(int type, std::initializer_list<const char*> parts) {
  NetMessage message;
  message.SetType(type);
  for (const char* part : parts) message.GetDataList().AddText(part);
  auto package = std::make_unique<NetPackage>();
  package->SetPackageType(PACKAGE_MESSAGE);
  package->SetNetObject(&message);
  return package;
}

inline std::unique_ptr<NetPackage> ErrorPackage(unsigned int code) {
  NetError error;
  error.SetErrorCode(code);
  auto package = std::make_unique<NetPackage>();
  package->SetPackageType(PACKAGE_ERROR);
  package->SetNetObject(&error);
  return package;
}

// Counts the WM_LUM_NETPACKAGE messages waiting in the thread's queue, without taking them.
inline int WaitingPackageMessages() {
  std::vector<MSG> taken;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_LUM_NETPACKAGE, WM_LUM_NETPACKAGE, PM_REMOVE)) taken.push_back(msg);
  for (const MSG& m : taken) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
  return static_cast<int>(taken.size());
}

// Takes one waiting WM_LUM_NETPACKAGE and dispatches as the screen base does; false when none.
inline bool PumpOnePackage(Lum::LumNetClient* client) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_LUM_NETPACKAGE, WM_LUM_NETPACKAGE, PM_REMOVE)) return false;
  client->DispatchPackage();
  return true;
}

}  // namespace online_test
