// NetError: an error report: a transport code or the code the server sent, with an attachment.
#pragma once

#include "transport/net_object.h"

class NetError : public NetObject {
 public:
  NetError();
  NetError(const NetError&) = delete;
  NetError& operator=(const NetError&) = delete;
  ~NetError() override;
  NetError* Clone() const override;

  void SetErrorCode(unsigned int code);
  unsigned int GetErrorCode() const;
  // Frees the attachment and attaches the object's own Clone.
  void SetNetObject(const NetObject* object);
  // The attachment (a copy of the last message sent), owned by the error; null when none.
  NetObject* GetNetObject() const;

 private:
  unsigned int m_code = 0;
  NetObject* m_attachment = nullptr;  // owned
};
