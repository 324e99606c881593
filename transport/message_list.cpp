// CMessageList: a store of messages shared by a client's threads.
#include "transport/message_list.h"

#include "transport/net_message.h"

// Keeps messages for several threads in three compartments: five priority queues, a plain list and
// a list of sent records. Adding hands an element to the store, removing deletes it, and the
// getters only lend a pointer. m_mutex guards everything, and m_count is the sum over the three
// compartments, so each add and removal changes it under the same lock. The destructor deletes no
// elements, so the owner has to call the RemoveAll operations first.
CMessageList::CMessageList() = default;

CMessageList::~CMessageList() = default;

// Clamps instead of rejecting, so a message with an odd priority is still served: 0 goes to index
// 0, 3 to index 2 and 9 to index 4.
int CMessageList::QueueIndex(int priority) {
  if (priority < 1) {
    return 0;
  }
  if (priority > 5) {
    return 4;
  }
  return priority - 1;
}

int CMessageList::GetCount() const {
  std::lock_guard lock(m_mutex);
  return m_count;
}

void CMessageList::AddMessage(NetMessage* message) {
  if (message == nullptr) {
    return;
  }
  std::lock_guard lock(m_mutex);
  // The queue is chosen once, from the priority at this moment; changing the priority later does
  // not move the message.
  m_queues[QueueIndex(message->GetPriority())].push_back(message);
  ++m_count;
}

NetMessage* CMessageList::GetTopMessage() const {
  return GetTopMessageOrNull();
}

NetMessage* CMessageList::GetTopMessageOrNull() const {
  std::lock_guard lock(m_mutex);
  for (int i = 4; i >= 0; --i) {
    if (!m_queues[i].empty()) {
      return m_queues[i].front();
    }
  }
  return nullptr;
}

// Unlike AddMessage this does not clamp: a message added with priority 9 is taken off by a call
// with 5, while a call with 9 does nothing.
void CMessageList::RemoveTopMessage(int priority) {
  if (priority < 1 || priority > 5) {
    return;
  }
  NetMessage* removed = nullptr;
  {
    std::lock_guard lock(m_mutex);
    auto& queue = m_queues[priority - 1];
    if (queue.empty()) {
      return;
    }
    removed = queue.front();
    queue.pop_front();
    --m_count;
  }
  // Deleted after the lock is released, so the message's destructor does not hold up other
  // threads; it is already out of the queue and no getter can return it.
  delete removed;
}

bool CMessageList::RemoveMessage(const NetMessage* message) {
  if (message == nullptr) {
    return false;
  }
  {
    std::lock_guard lock(m_mutex);
    bool found = false;
    for (auto& queue : m_queues) {
      for (auto it = queue.begin(); it != queue.end(); ++it) {
        // Compares addresses without reading the message. When none matches, the caller's pointer
        // is not deleted.
        if (*it == message) {
          queue.erase(it);
          --m_count;
          found = true;
          break;
        }
      }
      if (found) {
        break;
      }
    }
    if (!found) {
      return false;
    }
  }
  delete message;
  return true;
}

void CMessageList::RemoveAllMessages() {
  std::lock_guard lock(m_mutex);
  for (int i = 4; i >= 0; --i) {
    for (NetMessage* message : m_queues[i]) {
      delete message;
      --m_count;
    }
    m_queues[i].clear();
  }
}

void CMessageList::AddNetMessage(NetMessage* message) {
  if (message == nullptr) {
    return;
  }
  std::lock_guard lock(m_mutex);
  m_messages.push_back(message);
  ++m_count;
}

NetMessage* CMessageList::GetNetMessage(int index) const {
  std::lock_guard lock(m_mutex);
  if (index < 0 || static_cast<size_t>(index) >= m_messages.size()) {
    return nullptr;
  }
  return m_messages[static_cast<size_t>(index)];
}

NetMessage* CMessageList::GetFirstNetMessage() const {
  std::lock_guard lock(m_mutex);
  return m_messages.empty() ? nullptr : m_messages.front();
}

void CMessageList::RemoveFirstNetMessage() {
  RemoveNetMessage(0);
}

void CMessageList::RemoveNetMessage(int index) {
  NetMessage* removed = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_messages.size()) {
      return;
    }
    removed = m_messages[static_cast<size_t>(index)];
    // Later elements move down one place, so indexes a caller kept from before are stale.
    m_messages.erase(m_messages.begin() + index);
    --m_count;
  }
  delete removed;
}

void CMessageList::RemoveAllNetMessages() {
  std::lock_guard lock(m_mutex);
  for (NetMessage* message : m_messages) {
    delete message;
    --m_count;
  }
  m_messages.clear();
}

void CMessageList::AddLastNetMessage(LastNetMessage* record) {
  if (record == nullptr) {
    return;
  }
  std::lock_guard lock(m_mutex);
  m_sent.push_back(record);
  ++m_count;
}

LastNetMessage* CMessageList::GetLastNetMessage(int index) const {
  std::lock_guard lock(m_mutex);
  if (index < 0 || static_cast<size_t>(index) >= m_sent.size()) {
    return nullptr;
  }
  return m_sent[static_cast<size_t>(index)];
}

void CMessageList::RemoveLastNetMessage(int index) {
  LastNetMessage* removed = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_sent.size()) {
      return;
    }
    removed = m_sent[static_cast<size_t>(index)];
    m_sent.erase(m_sent.begin() + index);
    --m_count;
  }
  // A record owns its message, so both go; a record without a message is fine, as deleting null
  // does nothing.
  delete removed->message;
  delete removed;
}

void CMessageList::RemoveAllLastNetMessages() {
  std::lock_guard lock(m_mutex);
  for (LastNetMessage* record : m_sent) {
    delete record->message;
    delete record;
    --m_count;
  }
  m_sent.clear();
}

// Searches from the end: with numbers 7, 8, 7 a search for 7 gives index 2, the record added last.
// It must not lock by itself, because its callers already hold m_mutex and a std::mutex cannot be
// locked twice by one thread.
int CMessageList::FindSentIndex(unsigned int number) const {
  for (size_t i = m_sent.size(); i > 0; --i) {
    if (m_sent[i - 1]->number == number) {
      return static_cast<int>(i - 1);
    }
  }
  return -1;
}

bool CMessageList::FindLastNetMessage(unsigned int number, LastNetMessage* snapshot, NetMessage** clone) const {
  std::lock_guard lock(m_mutex);
  int index = FindSentIndex(number);
  if (index < 0) {
    return false;
  }
  const LastNetMessage* record = m_sent[static_cast<size_t>(index)];
  if (snapshot != nullptr) {
    snapshot->status = record->status;
    snapshot->number = record->number;
    snapshot->sendTick = record->sendTick;
    // No message pointer is handed out here, since another thread may delete the stored message
    // once the lock is released.
    snapshot->message = nullptr;
  }
  // The copy is made while the lock keeps the record alive. It belongs to the caller, and is null
  // when the record has no message.
  if (clone != nullptr) {
    *clone = record->message != nullptr ? record->message->Clone() : nullptr;
  }
  return true;
}

bool CMessageList::MarkLastNetMessageSent(unsigned int number, int tick) {
  std::lock_guard lock(m_mutex);
  int index = FindSentIndex(number);
  if (index < 0) {
    return false;
  }
  m_sent[static_cast<size_t>(index)]->status = SENT_SENT;
  m_sent[static_cast<size_t>(index)]->sendTick = tick;
  return true;
}

bool CMessageList::RemoveLastNetMessageByNumber(unsigned int number) {
  LastNetMessage* removed = nullptr;
  {
    std::lock_guard lock(m_mutex);
    int index = FindSentIndex(number);
    if (index < 0) {
      return false;
    }
    removed = m_sent[static_cast<size_t>(index)];
    m_sent.erase(m_sent.begin() + index);
    --m_count;
  }
  delete removed->message;
  delete removed;
  return true;
}
