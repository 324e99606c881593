// Lum::INetAdapter: what the shell calls of the game's network client.
#pragma once

namespace Lum {

// The application object holds the game's network client (online/: K7NetClient over
// LumNetClient, which derives from this) through this interface, so that app/ needs no symbol
// of online/. User-interface thread only.
class INetAdapter {
 public:
  // The client is deleted through this destructor (K7App::ExitInstance, the login code).
  virtual ~INetAdapter() = default;
  // Delivers the oldest queued package to the registered listener; false when the queue was
  // empty, the kind unknown or no listener set.
  virtual bool DispatchPackage() = 0;
  // Ends the online session before the client is deleted (flush false at shutdown); returns
  // the closed flag.
  virtual bool Close(bool flush) = 0;
};

}  // namespace Lum
