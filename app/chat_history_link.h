// IChatHistory: what the shell calls of the application's chat history.
#pragma once

#include "platform/win_types.h"

// The chat history of the online table (online/: ChatHistory derives from it). The
// application object owns it and deletes it through this destructor. User-interface thread only.
class IChatHistory {
 public:
  virtual ~IChatHistory() = default;
  // Appends a chat line of the sender's name, seat and text (both copied).
  virtual void Add(const WCHAR* name, int seat, const WCHAR* text) = 0;
};
