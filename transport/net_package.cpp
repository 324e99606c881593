// NetPackage: the kind and an owned copy of the carried object.
#include "transport/net_package.h"

#include <cassert>

// Pairs a kind with an owned copy of one object; the kind is set separately and is not checked
// against the object's class.
NetPackage::NetPackage() = default;

NetPackage::~NetPackage() {
  delete m_object;
  m_object = nullptr;
}

NetPackage* NetPackage::Clone() const {
  auto* copy = new NetPackage;
  copy->m_kind = m_kind;
  copy->m_object = m_object != nullptr ? m_object->Clone() : nullptr;
  return copy;
}

void NetPackage::SetPackageType(int kind) {
  m_kind = kind;
}

int NetPackage::GetPackageType() const {
  return m_kind;
}

void NetPackage::SetNetObject(const NetObject* object) {
  assert(object != nullptr && "SetNetObject needs an object");
  // Cloned before the delete, so the package's own object may be passed in again.
  NetObject* copy = object != nullptr ? object->Clone() : nullptr;
  delete m_object;
  m_object = copy;
}

NetObject* NetPackage::GetNetObject() const {
  return m_object;
}
