// MessageDelivery: the queueing, fragmenting, joining and dispatch that CNetClient and CNetClient3 share.
#include "transport/message_delivery.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "transport/client_support.h"
#include "transport/connection_engine.h"
#include "transport/fragment_sets.h"
#include "transport/message_list.h"
#include "transport/net_client.h"
#include "transport/net_client3.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/net_texts.h"
#include "transport/wire_format.h"

using namespace client_support;

// Moves messages between a client's stores and its handler. Outgoing messages enter through Queue,
// which stores a clone or has the binary kinds turned into Base64 and, where needed, cut into
// fragments; each stored message releases the send semaphore once. Incoming ones are taken by
// Deliver from the input store in order and go to the handler directly, or first through
// UnPackageAndSetToInputQueue, which decodes and joins them. The state lives in the client passed
// as c, and calls go through c's own methods, so each client can wrap a step.
NetMessage* MakeLoginMessage(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                             const char* gameCode, const char* platform) {
  NetMessage* login = MakeMessage(NETMSG_LOGIN, 2);
  // Neither user nor password may be null. An empty one still adds a part, which keeps the later
  // parts at their positions; DeliverLoginReply looks for the password at part 1.
  if (*user != '\0') {
    AddBase64Part(login, user, std::strlen(user));
  } else {
    login->GetDataList().AddText("");
  }
  if (*password != '\0') {
    AddBase64Part(login, password, std::strlen(password));
  } else {
    login->GetDataList().AddText("");
  }
  login->GetDataList().AddText(deviceId != nullptr ? deviceId : "");
  char number[16];
  std::snprintf(number, sizeof number, "%u", protocol);
  number[5] = '\0';  // at most five characters
  login->GetDataList().AddText(number);
  login->GetDataList().AddText(gameCode);
  login->GetDataList().AddText(platform);
  login->GetDataList().AddText("M");
  return login;
}

void FillErrorPackage(NetPackage* package, unsigned int code, HANDLE lock, const NetMessage* const* attached) {
  package->SetPackageType(PACKAGE_ERROR);
  NetError error;
  error.SetErrorCode(code);
  if (code == NETERR_MESSAGE_REFUSED) {
    // The message is passed as the address of a pointer so that the pointer is read only once the
    // lock is held. Reading it earlier could yield a message that has been replaced meanwhile.
    HandleLock hold(lock, false);
    if (*attached != nullptr) {
      error.SetNetObject(*attached);
    }
  }
  package->SetNetObject(&error);
}

void FillInformationPackage(NetPackage* package, unsigned int code, int value1, int value2, HANDLE lock,
                            const NetMessage* const* attached) {
  package->SetPackageType(PACKAGE_INFORMATION);
  NetInformation information;
  information.SetInformationCode(code);
  information.SetValues(value1, value2);
  if (code == INFO_MESSAGE_ACCEPTED) {
    HandleLock hold(lock, false);
    if (*attached != nullptr) {
      information.SetNetObject(*attached);
    }
  }
  package->SetNetObject(&information);
}

// Types 300 to 399 go out as one message with part 0 in Base64 and the other parts as text. Other
// types go out as fragments of three parts: the id, the position "k/n" and a piece of the Base64
// text of part 1.
template <class Client>
void MessageDelivery<Client>::PackageAndSetToOutputQueue(Client& c, const NetMessage* message) {
  int type = message->GetType();
  int priority = message->GetPriority();
  if (type >= 300 && type <= 399) {
    NetMessage* encoded = MakeMessage(type, priority);
    std::string data = PartBytes(*message, 0);
    AddBase64Part(encoded, data.data(), data.size());
    int count = message->GetConstDataList().GetCount();
    for (int i = 1; i < count; ++i) {
      encoded->GetDataList().AddText(Wire::PartText(*message, i).c_str());
    }
    c.m_sendStore->AddMessage(encoded);
    // Released only after the message is in the store, so a sender woken by it finds something to
    // send.
    c.ReleaseSendSemaphore(1);
    return;
  }
  std::string id = Wire::PartText(*message, 0);
  std::string data = PartBytes(*message, 1);
  // Base64 takes 4 characters for every 3 bytes begun, plus the NUL. One byte needs 5, which is
  // exactly 2 * 1 + 3; larger sizes leave room to spare.
  std::vector<char> text(2 * data.size() + 3);
  unsigned int length = CBase64::Encode(data.data(), static_cast<unsigned int>(data.size()), text.data()) - 1;
  constexpr unsigned int kChunk = 2048;
  // A text of 5000 characters gives 3 fragments of 2048, 2048 and 904. An exact multiple ends with
  // an empty fragment: 4096 also gives 3, the last of size 0. Empty text still gives one fragment.
  unsigned int n = length / kChunk + 1;
  for (unsigned int k = 1; k <= n; ++k) {
    unsigned int start = (k - 1) * kChunk;
    unsigned int size = start < length ? (length - start < kChunk ? length - start : kChunk) : 0;
    NetMessage* fragment = MakeMessage(type, priority);
    fragment->GetDataList().AddText(id.c_str());
    char position[32];
    std::snprintf(position, sizeof position, "%u/%u", k, n);
    fragment->GetDataList().AddText(position);
    std::string piece(text.data() + start, size);
    fragment->GetDataList().AddText(piece.c_str());
    c.m_sendStore->AddMessage(fragment);
    c.ReleaseSendSemaphore(1);
  }
}

template <class Client>
void MessageDelivery<Client>::ClearTempList(Client& c, int id) {
  // The id was cast from unsigned to int by the caller, and this cast restores the same value. No
  // type is passed, so the match rests on part 0 alone.
  c.m_fragmentStore->ClearId(static_cast<unsigned int>(id));
}

// Blocks are requested one at a time and counted from 0, while fragments count from 1. For 3
// blocks, the announcement triggers the request for 0, fragment 1 the one for 1 and fragment 2 the
// one for 2; fragment 3 completes the payload.
template <class Client>
void MessageDelivery<Client>::RequestVPromoBlock(Client& c, const char* id, int block) {
  NetMessage request;
  request.SetType(NETMSG_VPROMO);
  request.SetPriority(2);
  request.GetDataList().AddText("3");
  request.GetDataList().AddText(id != nullptr ? id : "");
  char number[16];
  std::snprintf(number, sizeof number, "%d", block);
  number[5] = '\0';
  request.GetDataList().AddText(number);
  c.Send(&request);
}

template <class Client>
void MessageDelivery<Client>::UnPackageAndSetToInputQueue(Client& c, const NetMessage* message) {
  c.NetClientTrace("UnPackageAndSetToInputQueue", false);
  int type = message->GetType();
  NetPackage package;
  // Deletes the message once the handler has returned, so it must be given one made for it. The
  // incoming message belongs to the caller, which is why it is cloned below before being passed
  // on.
  auto deliver = [&](NetMessage* built) {
    package.SetPackageType(PACKAGE_MESSAGE);
    package.SetNetObject(built);
    c.DeliverPackage(&package);
    delete built;
  };
  if (type == NETMSG_UPDATE) {
    NetMessage* chunk = MakeMessage(NETMSG_UPDATE, 2);
    for (int i = 0; i < 3; ++i) {
      chunk->GetDataList().AddText(Wire::PartText(*message, i).c_str());
    }
    std::string bytes = DecodeText(Wire::PartText(*message, 3));
    // Added with its exact length and no NUL, unlike the decoded data of the other types below.
    chunk->GetDataList().Add(bytes.data(), static_cast<int>(bytes.size()));
    deliver(chunk);
    return;
  }
  if (type >= 300 && type <= 399) {
    NetMessage* decoded = MakeMessage(type, message->GetPriority());
    std::string bytes = DecodeText(Wire::PartText(*message, 0));
    // The NUL counts towards the part's length: 10 decoded bytes become a part of 11.
    bytes.push_back('\0');
    decoded->GetDataList().Add(bytes.data(), static_cast<int>(bytes.size()));
    int count = message->GetConstDataList().GetCount();
    for (int i = 1; i < count; ++i) {
      decoded->GetDataList().AddText(Wire::PartText(*message, i).c_str());
    }
    deliver(decoded);
    return;
  }
  if (type == NETMSG_VPROMO) {
    c.AnswerArrived();
    if (c.ReadPartZero(*message, 2) && message->GetConstDataList().GetCount() == 4) {
      // A new announcement replaces the previous one. It is cloned because it has to outlive this
      // call: later blocks are checked against it and the finished message takes its first parts
      // from it.
      delete c.m_blockAnnouncement;
      c.m_blockAnnouncement = message->Clone();
      c.RequestVPromoBlock(Wire::PartText(*message, 3).c_str(), 0);
      return;
    }
    if (!c.ReadPartZero(*message, 3)) {
      deliver(message->Clone());
      return;
    }
    // A block: only for the data block that was announced.
    if (c.m_blockAnnouncement == nullptr || Wire::PartText(*c.m_blockAnnouncement, 3) != Wire::PartText(*message, 1)) {
      c.NetClientTrace("Data block without its announcement ignored", false);
      return;
    }
  }
  // The fragment path: types 8 (part 0 "4"), 10, 21 (part 0 "3") and 400 to 449.
  int idIndex = type == NETMSG_PICTURES || type == NETMSG_VPROMO ? 1 : 0;
  // NETMSG_PICTURES and NETMSG_VPROMO carry a kind in part 0, so id, position and text are parts
  // 1, 2 and 3; for the other types they are parts 0, 1 and 2.
  std::string id = Wire::PartText(*message, idIndex);
  std::string position = Wire::PartText(*message, idIndex + 1);
  int k = 0;
  int n = 0;
  if (!Wire::ParseFragmentPosition(position, &k, &n) ||
      message->GetConstDataList().GetNodeAt(idIndex + 2) == nullptr) {
    c.NetClientTrace("Fragment with a bad position ignored", false);
    return;
  }
  // Clearing must come before Add, or fragment 1 itself would be dropped. For the types cleared
  // here, fragment 1 starts the payload over, so fragments held from before it are lost.
  if (k == 1) {
    if (type == NETMSG_PICTURES) {
      c.AnswerArrived();
    } else if (type == NETMSG_BINARY || (type >= 400 && type <= 449)) {
      c.ClearTempList(static_cast<int>(Wire::ReadNumber(id)));
    }
  }
  std::string joined;
  // The third argument is what ClearTempList matches. It equals the numeric id only where the id
  // is part 0; for pictures and data blocks it is the kind.
  FragmentSets::Result held = c.m_fragmentStore->Add(type, id, Wire::ReadNumber(Wire::PartText(*message, 0)), k, n,
                                                     Wire::PartText(*message, idIndex + 2), &joined);
  // Returning here also keeps a repeated data block from triggering a second request for the next
  // one.
  if (held == FragmentSets::Result::Repeat) {
    c.NetClientTrace("Repeated fragment ignored", false);
    return;
  }
  if (held == FragmentSets::Result::Refused) {
    c.NetClientTrace("Fragment beyond the bounds of the fragment store ignored", false);
    return;
  }
  if (k < n) {
    if (type == NETMSG_VPROMO) {
      c.RequestVPromoBlock(id.c_str(), k);
    } else {
      c.SetInformation(&package, INFO_FRAGMENT_PROGRESS, k, n);
      c.DeliverPackage(&package);
    }
    return;
  }
  // The last fragment: the chunks joined in their order; a payload with a fragment missing is dropped.
  if (held != FragmentSets::Result::Complete) {
    c.NetClientTrace("Payload with missing fragments dropped", false);
    return;
  }
  // The text is joined before it is decoded, so a chunk may end in the middle of a group of four
  // Base64 characters.
  std::string bytes = DecodeText(joined);
  bytes.push_back('\0');
  NetMessage* whole = MakeMessage(type, 2);
  if (type == NETMSG_VPROMO) {
    // The announcement is not null here: a block without a matching one has already returned
    // above. Its first three parts take the place of the block's own.
    for (int i = 0; i < 3; ++i) {
      whole->GetDataList().AddText(Wire::PartText(*c.m_blockAnnouncement, i).c_str());
    }
  } else if (type == NETMSG_PICTURES) {
    whole->GetDataList().AddText(Wire::PartText(*message, 0).c_str());
    whole->GetDataList().AddText(id.c_str());
    whole->GetDataList().AddText(position.c_str());
  } else if (type == NETMSG_BINARY) {
    // The position is that of the last fragment, so a payload of 3 fragments arrives marked "3/3".
    whole->GetDataList().AddText(id.c_str());
    whole->GetDataList().AddText(position.c_str());
  } else {
    whole->GetDataList().AddText(id.c_str());
  }
  whole->GetDataList().Add(bytes.data(), static_cast<int>(bytes.size()));
  deliver(whole);
}

template <class Client>
void MessageDelivery<Client>::Deliver(Client& c) {
  // Set on every call, even when no whole message is waiting.
  c.m_lastReceiveTick = GetTickCount();
  while (c.m_inputStore->GetCount() > 0) {
    NetMessage* message = c.m_inputStore->GetFirstNetMessage();
    if (message == nullptr) {
      break;
    }
    int type = message->GetType();
    NetPackage package;
    auto deliverMessage = [&] {
      package.SetPackageType(PACKAGE_MESSAGE);
      package.SetNetObject(message);
      c.DeliverPackage(&package);
    };
    if (type == NETMSG_CLOSE) {
      // The handler learns of the close before the state changes. The loop then goes on with the
      // messages still queued.
      c.SetError(&package, Wire::ReadNumber(Wire::PartText(*message, 0)));
      c.DeliverPackage(&package);
      c.m_workingMode = c.m_mode.load();
      c.m_state = Client::STATE_CLOSED;
    } else if (type == NETMSG_LOGIN) {
      c.DeliverLoginReply(message);
    } else if (type == 2 || type == 3) {
      c.AnswerArrived();
      deliverMessage();
    } else if (type == 4) {
      // With 3 in part 0 the message reaches the handler but does not count as an answer.
      if (!c.ReadPartZero(*message, 3)) {
        c.AnswerArrived();
      }
      deliverMessage();
    } else if (type == 5 || type == 6) {
      deliverMessage();
    } else if (type == NETMSG_VERDICT) {
      // Any number but 0 means accepted; 0 is reported to the handler as a refusal.
      if (Wire::ReadNumber(Wire::PartText(*message, 0)) != 0) {
        c.SetInformation(&package, INFO_MESSAGE_ACCEPTED, 0, 0);
      } else {
        c.SetError(&package, NETERR_MESSAGE_REFUSED);
      }
      c.DeliverPackage(&package);
      c.AnswerArrived();
    } else if (type == NETMSG_PICTURES) {
      if (c.ReadPartZero(*message, 4)) {
        c.UnPackageAndSetToInputQueue(message);
      } else {
        c.AnswerArrived();
        deliverMessage();
      }
    } else if (type == NETMSG_UPDATE) {
      if (c.ReadPartZero(*message, 2)) {
        c.UnPackageAndSetToInputQueue(message);
      } else {
        deliverMessage();
      }
      c.AnswerArrived();
    } else if (type == NETMSG_BINARY) {
      c.UnPackageAndSetToInputQueue(message);
    } else if (type == NETMSG_KEEPALIVE) {
      // dropped
    } else if (type == NETMSG_VPROMO) {
      c.UnPackageAndSetToInputQueue(message);
    } else if (type >= 300 && type <= 449) {
      // Covers both the single messages of 300 to 399 and the fragments of 400 to 449; the method
      // called tells them apart.
      c.UnPackageAndSetToInputQueue(message);
    } else if (type >= 20 && type <= 100) {
      // NETMSG_VPROMO also lies in this range, so its branch has to stay above this one, or its
      // blocks would reach the handler undecoded.
      deliverMessage();
      c.AnswerArrived();
    } else {
      deliverMessage();
    }
    // The message stays in the store while it is handled, which keeps the pointer valid. Each
    // branch must reach this line; skipping it would handle the same message again without end.
    c.m_inputStore->RemoveFirstNetMessage();
  }
}

template <class Client>
void MessageDelivery<Client>::DeliverPackage(Client& c, NetPackage* package) {
  // Without a handler the package is dropped. The handler's return value is not used.
  if (c.m_handler != nullptr) {
    c.m_handler(package);
  }
}

template <class Client>
void MessageDelivery<Client>::DeliverLoginReply(Client& c, NetMessage* reply, HANDLE loginLock, bool lockIsSemaphore) {
  // Read before part 1 of the reply is replaced by its decoded form, because the stored login
  // message needs the encoded one.
  std::string encoded = Wire::PartText(*reply, 1);
  {
    HandleLock lock(loginLock, lockIsSemaphore);
    if (c.m_loginMessage != nullptr) {
      ListObjects& parts = c.m_loginMessage->GetDataList();
      // A login made with an empty password takes over part 1 of the reply, still in Base64 as
      // MakeLoginMessage would have stored it. A password that was given is left alone.
      if (parts.GetNodeAt(1) != nullptr && Wire::PartText(*c.m_loginMessage, 1).empty()) {
        parts.SetAt(1, encoded.c_str(), static_cast<int>(encoded.size()) + 1);
      }
    }
  }
  if (reply->GetDataList().GetNodeAt(1) != nullptr) {
    std::string decoded = DecodeText(encoded);
    reply->GetDataList().SetAt(1, decoded.c_str(), static_cast<int>(decoded.size()) + 1);
  }
  NetPackage package;
  package.SetPackageType(PACKAGE_MESSAGE);
  package.SetNetObject(reply);
  // The state and counters are set before the event, so the thread it wakes finds the client
  // logged in.
  c.m_state = Client::STATE_LOGGEDIN;
  c.ZeroReconCount();
  c.m_attemptCount = 0;
  SetEvent(c.m_responseEvent);  // the session is up: the send thread goes on
  ConnectionEngine<Client>::TopUpSendSemaphore(c);
  // The first login is over once its reply is in, before the handler sees it.
  bool first = c.m_firstLoginPending.exchange(false);
  c.m_workingMode = c.m_mode.load();
  // The exchange above yields true for one reply only. Replies to later logins renew the state
  // without reaching the handler.
  if (first) {
    c.DeliverPackage(&package);
  }
}

template <class Client>
void MessageDelivery<Client>::Queue(Client& c, const NetMessage* message) {
  if (message == nullptr) {
    return;
  }
  int type = message->GetType();
  if (type == NETMSG_BINARY || (type >= 300 && type <= 399) || (type >= 400 && type <= 449)) {
    c.PackageAndSetToOutputQueue(message);
  } else {
    // A clone is stored, so the caller keeps its own message and may free it after the call.
    c.m_sendStore->AddMessage(message->Clone());
    c.ReleaseSendSemaphore(1);
  }
}

// The template bodies exist only in this source file, so a further client class needs its own line
// here or its calls will not link.
template struct MessageDelivery<CNetClient>;
template struct MessageDelivery<CNetClient3>;
