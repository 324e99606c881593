// Lum::LumNetClient: the network adapter: one transport client, the club senders, and the
// package queue that carries transport packages onto the user-interface thread.
#pragma once

#include "app/net_adapter.h"
#include "app/net_listener.h"
#include "online/lum_safe_list.h"
#include "transport/net_client_params.h"
#include "transport/net_codes.h"

class CNetClient3;
class INetClient;
class ListObjects;
class NetMessage;
class NetPackage;

namespace Lum {

// Exactly one adapter exists at a time (the transport's handler reaches it through a static
// pointer). Everything but OnTransportPackage runs on the user-interface thread, which is also
// the thread that creates and deletes the adapter.
class LumNetClient : public INetAdapter {
 public:
  // Creates and owns a CNetClient3 and registers the package handler with it.
  explicit LumNetClient(INetListener* listener);
  LumNetClient(const LumNetClient&) = delete;
  LumNetClient& operator=(const LumNetClient&) = delete;
  // Closes the transport when still open, deletes it, drops the waiting package messages and
  // the queued packages.
  ~LumNetClient() override;

  // Copies the block and opens the transport; returns the closed flag (true = not opened).
  virtual bool Open(NetClientParams& params);
  virtual enNETTYPE GetNetworkType();
  virtual bool Login(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                     const char* gameCode, const char* platform);

  // Typed senders: each builds its message, hands it to Send and returns Send's result (the
  // transport's running count of sends). The caller keeps its part list.
  virtual int SendTableQuery(const ListObjects* parts);
  virtual int SendTableCreate(const ListObjects* parts);
  virtual int SendTableJoin(const char* tableKey, const ListObjects* parts);
  virtual int SendPlayNow();
  // Destination seat 1 or 2; 0 (everybody at the table) goes out as the empty text.
  virtual int SendRelay(int destination, const ListObjects* parts, int priority);
  virtual int SendTableCommand(const ListObjects* parts);
  virtual int SendTableCommandNumber(int number);
  virtual int SendPictureQuery(const ListObjects* parts);
  virtual int SendPictureRequest(const ListObjects* parts);
  virtual int SendUpdateRequest(const ListObjects* parts);
  // The data block goes out as one part of exactly length bytes (any bytes, no terminator).
  virtual int SendBinary(int destination, const char* data, int length, int priority);

  // False when there is no owned transport client.
  virtual bool Logout();
  // With flush the waiting package messages and the queued packages are dropped first, and the
  // transport empties its stores. Returns the closed flag.
  bool Close(bool flush) override;
  virtual int Send(const NetMessage* message);
  virtual void SetListener(INetListener* listener);

  // Delivers the oldest queued package to the listener registered now; false when the queue was
  // empty, the package of an unknown kind or no listener set (the package is freed undelivered).
  // The adapter is not touched after the listener returns: a listener may delete it.
  bool DispatchPackage() override;

  // The transport's handler, on the transport's threads: queues a copy of the package and posts
  // WM_LUM_NETPACKAGE to the main window. Returns true.
  static bool OnTransportPackage(NetPackage* package);

  INetListener* GetListener() const { return m_listener; }
  bool IsClosed() const { return m_closed; }
  size_t GetQueuedCount() const { return m_queue.GetCount(); }

 protected:
  // For tests: an adapter over a client of their own, which it owns (there is no CNetClient3,
  // so Logout returns false).
  LumNetClient(INetListener* listener, INetClient* client);

 private:
  void Register();
  static void RemoveWaitingMessages();
  int SendTyped(int type, int priority, const char* first, int firstLength, const ListObjects* parts);

  NetClientParams m_params{};
  INetListener* m_listener = nullptr;  // not owned; the screen in front
  INetClient* m_client = nullptr;      // the same object as m_ownedClient, or a test's client
  CNetClient3* m_ownedClient = nullptr;  // owned
  LumSafeList<NetPackage*> m_queue;    // owned copies, oldest first
  bool m_closed = true;
};

}  // namespace Lum

using Lum::LumNetClient;
