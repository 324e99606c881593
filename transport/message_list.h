// CMessageList: a store of messages shared by a client's threads, in one of three compartments.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "transport/last_net_message.h"

class NetMessage;

// Every message and record handed to an adding operation becomes the store's. Every operation
// holds m_mutex for its whole duration; pointers returned stay valid until the element is removed.
class CMessageList {
 public:
  CMessageList();
  CMessageList(const CMessageList&) = delete;
  CMessageList& operator=(const CMessageList&) = delete;
  // Frees only the containers: the owner empties the store first.
  virtual ~CMessageList();

  int GetCount() const;

  // Priority queues. A priority outside 1 to 5 is served as the nearest of 1 and 5.
  void AddMessage(NetMessage* message);
  // Front of the highest non-empty queue; only while the queues hold a message.
  NetMessage* GetTopMessage() const;
  // Same, or null when the queues are empty (taken under one lock).
  NetMessage* GetTopMessageOrNull() const;
  void RemoveTopMessage(int priority);
  // Removes and deletes that very message when the queues still hold it; false when not.
  bool RemoveMessage(const NetMessage* message);
  void RemoveAllMessages();

  // Message list.
  void AddNetMessage(NetMessage* message);
  NetMessage* GetNetMessage(int index) const;
  NetMessage* GetFirstNetMessage() const;
  void RemoveFirstNetMessage();
  void RemoveNetMessage(int index);
  void RemoveAllNetMessages();

  // Sent list.
  void AddLastNetMessage(LastNetMessage* record);
  LastNetMessage* GetLastNetMessage(int index) const;
  void RemoveLastNetMessage(int index);
  void RemoveAllLastNetMessages();
  // Sent-list operations by sequence number, each under one lock, so that a record is never
  // touched after another thread removed it. The last record of that number counts.
  // Copies the record's fields into snapshot and, when clone is given, a copy of its message.
  bool FindLastNetMessage(unsigned int number, LastNetMessage* snapshot, NetMessage** clone) const;
  bool MarkLastNetMessageSent(unsigned int number, int tick);
  bool RemoveLastNetMessageByNumber(unsigned int number);

 private:
  static int QueueIndex(int priority);
  int FindSentIndex(unsigned int number) const;  // caller holds m_mutex

  mutable std::mutex m_mutex;
  std::deque<NetMessage*> m_queues[5];  // priorities 1 to 5, guarded by m_mutex
  std::vector<NetMessage*> m_messages;  // guarded by m_mutex
  std::vector<LastNetMessage*> m_sent;  // guarded by m_mutex
  int m_count = 0;                      // guarded by m_mutex
};
