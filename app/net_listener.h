// Lum::INetListener: the screen that receives the network client's queued packages.
#pragma once

class LumNetClient;
class NetError;
class NetInformation;
class NetMessage;

namespace Lum {

// The network adapter (online/, LumNetClient) calls the one registered listener on the
// user-interface thread, one package at a time, with the adapter and the object the package
// carries (not owned: the adapter deletes the package after the call). The result is ignored.
class INetListener {
 public:
  virtual ~INetListener() = default;
  virtual int OnNetMessage(LumNetClient* adapter, NetMessage* message) = 0;
  virtual int OnNetError(LumNetClient* adapter, NetError* error) = 0;
  virtual int OnNetInformation(LumNetClient* adapter, NetInformation* information) = 0;
};

}  // namespace Lum
