// NetPackage: what a client hands to the game's handler: a kind and an owned copy of its object.
#pragma once

#include "transport/net_object.h"

enum NetPackageKind {
  PACKAGE_MESSAGE = 0,
  PACKAGE_INFORMATION = 1,
  PACKAGE_ERROR = 2,
};

class NetPackage : public NetObject {
 public:
  NetPackage();
  NetPackage(const NetPackage&) = delete;
  NetPackage& operator=(const NetPackage&) = delete;
  ~NetPackage() override;
  NetPackage* Clone() const override;

  void SetPackageType(int kind);
  int GetPackageType() const;
  // Frees the carried object and carries the given object's Clone; the caller keeps its own.
  void SetNetObject(const NetObject* object);
  // The carried object, still owned by the package.
  NetObject* GetNetObject() const;

 private:
  int m_kind = PACKAGE_MESSAGE;
  NetObject* m_object = nullptr;  // owned
};
