// MessageDelivery: the queueing, fragmenting, joining and dispatch that CNetClient and CNetClient3 share.
#pragma once

#include "platform/win32.h"

class NetMessage;
class NetPackage;

// The login message (caller owns it): user and password in Base64 (an empty part for an empty
// text), device id, protocol number (at most five characters), game code, platform and "M".
// The texts other than deviceId must not be nullptr.
[[gnu::visibility("hidden")]] NetMessage* MakeLoginMessage(const char* user, const char* password, const char* deviceId,
                                                           unsigned int protocol, const char* gameCode,
                                                           const char* platform);
// Fill a package with an error or information report. For NETERR_MESSAGE_REFUSED and
// INFO_MESSAGE_ACCEPTED the message that *attached points to, read under lock, goes with it.
[[gnu::visibility("hidden")]] void FillErrorPackage(NetPackage* package, unsigned int code, HANDLE lock,
                                                    const NetMessage* const* attached);
[[gnu::visibility("hidden")]] void FillInformationPackage(NetPackage* package, unsigned int code, int value1,
                                                          int value2, HANDLE lock, const NetMessage* const* attached);

// Queues outgoing messages (large payloads in Base64 fragments), joins received fragments and
// data blocks, and dispatches received messages to the handler, written once for both clients:
// each client's member of the same name forwards here with itself. The socket-event thread runs
// the receiving side. Instantiated for CNetClient and CNetClient3 only.
template <class Client>
struct [[gnu::visibility("hidden")]] MessageDelivery {
  // What Send does with a message (nullptr is ignored): binary messages and types 300 to 449
  // go through PackageAndSetToOutputQueue, any other a copy into the outgoing queue.
  static void Queue(Client& c, const NetMessage* message);
  static void PackageAndSetToOutputQueue(Client& c, const NetMessage* message);
  static void ClearTempList(Client& c, int id);
  static void RequestVPromoBlock(Client& c, const char* id, int block);
  static void UnPackageAndSetToInputQueue(Client& c, const NetMessage* message);
  static void Deliver(Client& c);
  static void DeliverPackage(Client& c, NetPackage* package);
  // The login reply: keeps the password the server returned in the kept login message (under
  // loginLock, a mutex or a one-count semaphore), enters STATE_LOGGEDIN and delivers the reply
  // with its password decoded when it ends the first login.
  static void DeliverLoginReply(Client& c, NetMessage* reply, HANDLE loginLock, bool lockIsSemaphore);
};
