// NetError: an error report with an optional attachment.
#include "transport/net_error.h"

#include <cassert>

// Keeps a code and at most one attached object, which it copies through Clone when attaching or
// cloning, so each error frees its own copy.
NetError::NetError() = default;

NetError::~NetError() {
  delete m_attachment;
  m_attachment = nullptr;
}

NetError* NetError::Clone() const {
  auto* copy = new NetError;
  copy->m_code = m_code;
  copy->m_attachment = m_attachment != nullptr ? m_attachment->Clone() : nullptr;
  return copy;
}

void NetError::SetErrorCode(unsigned int code) {
  m_code = code;
}

unsigned int NetError::GetErrorCode() const {
  return m_code;
}

void NetError::SetNetObject(const NetObject* object) {
  assert(object != nullptr && "SetNetObject needs an object");
  // Cloned before the delete, so passing in the error's own attachment still works.
  NetObject* copy = object != nullptr ? object->Clone() : nullptr;
  delete m_attachment;
  m_attachment = copy;
}

NetObject* NetError::GetNetObject() const {
  return m_attachment;
}
