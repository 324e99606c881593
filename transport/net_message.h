// NetMessage: one club message: a type, a priority 1 to 5 and a list of parts.
#pragma once

#include "transport/list_objects.h"
#include "transport/net_object.h"

class NetMessage : public NetObject {
 public:
  NetMessage();
  NetMessage(const NetMessage&) = delete;
  NetMessage& operator=(const NetMessage&) = delete;
  ~NetMessage() override;
  NetMessage* Clone() const override;

  int GetType() const;
  void SetType(int type);
  int GetPriority() const;
  void SetPriority(int priority);
  ListObjects& GetDataList();
  const ListObjects& GetConstDataList() const;
  // The parts become a deep copy of the given list.
  void SetDataList(const ListObjects& list);
  // Characters of the body text "<g44>type<p>..</p></g44>", counting the type as 4 characters.
  int GetPackageLength() const;

 private:
  int m_type = 0;
  int m_priority = 2;
  ListObjects m_parts;
  NetObject* m_attachment = nullptr;  // owned; no sender attaches one
};
