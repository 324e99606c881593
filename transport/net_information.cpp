// NetInformation: an information report with an optional attachment.
#include "transport/net_information.h"

#include <cassert>

// Keeps a code, two values and at most one attached object; attaching and cloning both copy that
// object, so reports never share one.
NetInformation::NetInformation() = default;

NetInformation::~NetInformation() {
  delete m_attachment;
  m_attachment = nullptr;
}

NetInformation* NetInformation::Clone() const {
  auto* copy = new NetInformation;
  copy->m_code = m_code;
  copy->m_value1 = m_value1;
  copy->m_value2 = m_value2;
  copy->m_attachment = m_attachment != nullptr ? m_attachment->Clone() : nullptr;
  return copy;
}

void NetInformation::SetInformationCode(unsigned int code) {
  m_code = code;
}

void NetInformation::SetValues(int value1, int value2) {
  m_value1 = value1;
  m_value2 = value2;
}

void NetInformation::SetNetObject(const NetObject* object) {
  // A null object stops a build with asserts; under NDEBUG it goes on and leaves the report
  // without an attachment.
  assert(object != nullptr && "SetNetObject needs an object");
  // The copy is made before the old attachment goes, since the argument may be that very
  // attachment.
  NetObject* copy = object != nullptr ? object->Clone() : nullptr;
  delete m_attachment;
  m_attachment = copy;
}

unsigned int NetInformation::GetInformationCode() const {
  return m_code;
}

int NetInformation::GetValue1() const {
  return m_value1;
}

int NetInformation::GetValue2() const {
  return m_value2;
}

NetObject* NetInformation::GetNetObject() const {
  return m_attachment;
}
