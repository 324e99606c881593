// LastNetMessage: record of one sent data message, kept until the server acknowledges its number.
#pragma once

class NetMessage;

enum SentStatus {
  SENT_QUEUED = 0,  // record made, not yet written
  SENT_SENT = 1,    // written, acknowledgement awaited
};

struct LastNetMessage {
  int status = SENT_QUEUED;
  unsigned int number = 0;    // sequence number the message is written under
  int sendTick = 0;           // tick of the last successful write (ms), 0 before
  NetMessage* message = nullptr;  // owned copy; freed by the store that holds the record
};
