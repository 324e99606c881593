// Lum::INetAdapter: what the shell calls of the game's network client.
#pragma once

namespace Lum {

// The application object holds the game's network client (online/: K7NetClient over
// LumNetClient) through this interface, so that app/ needs no symbol of online/. The online
// code derives its client from it. User-interface thread only.
class INetAdapter {
 public:
  // The client is deleted through this destructor (K7App::ExitInstance, the login code).
  virtual ~INetAdapter() = default;
  // Delivers the oldest queued package to the registered listener and posts WM_LUM_NETPACKAGE
  // again while packages remain; false when the queue was empty or the kind unknown.
  virtual bool DispatchPackage() = 0;
  // Ends the online session before the client is deleted (flush false at shutdown).
  virtual void Close(bool flush) = 0;
};

}  // namespace Lum
