// Lum::INetListener: the screen that receives the network client's queued packages.
#pragma once

class NetError;
class NetInformation;
class NetMessage;

namespace Lum {

class LumNetClient;

// The network adapter (online/: LumNetClient) calls the one registered listener on the
// user-interface thread, one package at a time, with the adapter and the object the package
// carries; the object belongs to the package and is freed when the call returns. The results
// are ignored by the dispatcher. Every screen is one (WndCompositor).
class INetListener {
 public:
  virtual ~INetListener() = default;
  virtual int OnNetMessage(LumNetClient* client, NetMessage* message) = 0;
  virtual int OnNetError(LumNetClient* client, NetError* error) = 0;
  virtual int OnNetInformation(LumNetClient* client, NetInformation* information) = 0;
};

}  // namespace Lum
