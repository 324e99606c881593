// CNetClient2: the older client with Logout, and Destroy and Init to use one object again.
#pragma once

#include "transport/net_client.h"

class CNetClient2 : public CNetClient {
 public:
  CNetClient2() = default;
  ~CNetClient2() override = default;
  // As CNetClient::Close, without the disconnect message (that is Logout's task).
  bool Close(bool flush) override;
  // Writes the disconnect message when logged in; true in every state.
  virtual bool Logout();

 protected:
  // Gives every member its constructor value again (after Destroy), except that the cellular
  // link counts as not browsed; the handler stays.
  virtual void Init();
  // Frees what Init and the constructor create.
  virtual void Destroy();
};
