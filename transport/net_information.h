// NetInformation: an information report: a code and two values, with an attachment.
#pragma once

#include "transport/net_object.h"

class NetInformation : public NetObject {
 public:
  NetInformation();
  NetInformation(const NetInformation&) = delete;
  NetInformation& operator=(const NetInformation&) = delete;
  ~NetInformation() override;
  NetInformation* Clone() const override;

  void SetInformationCode(unsigned int code);
  void SetValues(int value1, int value2);
  // Frees the attachment and attaches the object's own Clone.
  void SetNetObject(const NetObject* object);

  // Readers for the transport's own tests and callers; the game reads nothing of a report.
  unsigned int GetInformationCode() const;
  int GetValue1() const;
  int GetValue2() const;
  NetObject* GetNetObject() const;

 private:
  unsigned int m_code = 0;
  int m_value1 = 0;
  int m_value2 = 0;
  NetObject* m_attachment = nullptr;  // owned
};
