// MessageDelivery: the queueing, fragmenting, joining and dispatch that CNetClient and CNetClient3 share.
#pragma once

class NetMessage;
class NetPackage;

// Queues outgoing messages (large payloads in Base64 fragments), joins received fragments and
// data blocks, and dispatches received messages to the handler, written once for both clients:
// each client's member of the same name forwards here with itself. The socket-event thread runs
// the receiving side. Instantiated for CNetClient and CNetClient3 only.
template <class Client>
struct [[gnu::visibility("hidden")]] MessageDelivery {
  static void PackageAndSetToOutputQueue(Client& c, const NetMessage* message);
  static void ClearTempList(Client& c, int id);
  static void RequestVPromoBlock(Client& c, const char* id, int block);
  static void UnPackageAndSetToInputQueue(Client& c, const NetMessage* message);
  static void Deliver(Client& c);
  static void DeliverPackage(Client& c, NetPackage* package);
};
