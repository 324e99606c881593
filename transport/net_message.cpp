// NetMessage: one club message.
#include "transport/net_message.h"

#include <cstring>

// Stores a message's type, priority and parts, and works out how long its body text would be.
// Clone copies the parts and the attachment too, so either message can be changed or freed alone.
NetMessage::NetMessage() = default;

NetMessage::~NetMessage() {
  m_parts.RemoveAll();
  delete m_attachment;
  m_attachment = nullptr;
}

NetMessage* NetMessage::Clone() const {
  auto* copy = new NetMessage;
  copy->m_type = m_type;
  copy->m_priority = m_priority;
  copy->m_parts = m_parts;
  copy->m_attachment = m_attachment != nullptr ? m_attachment->Clone() : nullptr;
  return copy;
}

int NetMessage::GetType() const {
  return m_type;
}

void NetMessage::SetType(int type) {
  m_type = type;
}

int NetMessage::GetPriority() const {
  return m_priority;
}

void NetMessage::SetPriority(int priority) {
  m_priority = priority;
}

ListObjects& NetMessage::GetDataList() {
  return m_parts;
}

const ListObjects& NetMessage::GetConstDataList() const {
  return m_parts;
}

void NetMessage::SetDataList(const ListObjects& list) {
  m_parts = list;
}

int NetMessage::GetPackageLength() const {
  int length = 5 + 4;  // "<g44>" and the type, always counted as 4
  for (const ListObjects::ListNode* node = m_parts.GetHead(); node != nullptr; node = node->next) {
    // A part counts up to its first zero byte, or in full if it has none. The text "0" is stored
    // as 2 bytes but adds 3 + 1 + 4 = 8, so with a type the body has 9 + 8 + 6 = 23.
    const void* nul = std::memchr(node->data, 0, static_cast<size_t>(node->length));
    int text = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - node->data) : node->length;
    length += 3 + text + 4;
  }
  return length + 6;  // "</g44>"
}
