// Lum::INetListener: the receiver of dispatched network packages (the online screens).
#pragma once

class NetError;
class NetInformation;
class NetMessage;

namespace Lum {

class LumNetClient;

// The object passed belongs to the package and is freed when the call returns. The results
// are ignored by the dispatcher.
struct INetListener {
  virtual int OnNetMessage(LumNetClient* client, NetMessage* message) = 0;
  virtual int OnNetError(LumNetClient* client, NetError* error) = 0;
  virtual int OnNetInformation(LumNetClient* client, NetInformation* information) = 0;

 protected:
  ~INetListener() = default;
};

}  // namespace Lum
