// INetClient: the client interface of the transport library.
#pragma once

#include "transport/net_client_params.h"
#include "transport/net_codes.h"

class NetMessage;
class NetPackage;

// The handler gets a package that lives only for the call; it clones what it keeps.
using NetHandler = bool (*)(NetPackage*);

class INetClient {
 public:
  INetClient() = default;
  INetClient(const INetClient&) = default;
  INetClient& operator=(const INetClient&) = default;
  virtual ~INetClient();
  virtual bool Open(NetClientParams& params) = 0;
  virtual enNETTYPE GetNetworkType() = 0;
  virtual bool Login(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                     const char* gameCode, const char* platform) = 0;
  virtual unsigned int Send(const NetMessage* message) = 0;
  virtual bool Close(bool flush) = 0;
  virtual void SetNetHandler(NetHandler handler) = 0;
};
