// ClubServer: the club's network side on standalone Asio: listener, connections, timers, signals.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "server/club_config.h"

class ClubStore;

// Runs the club until SIGINT or SIGTERM: network threads with a strand per connection, the
// club's duties on a strand of their own, blocking work on bounded worker pools.
class ClubServer {
 public:
  ClubServer(const ClubConfig& config, ClubStore* store);
  ~ClubServer();
  ClubServer(const ClubServer&) = delete;
  ClubServer& operator=(const ClubServer&) = delete;

  // Reads the data folder; false with a message when it is unusable.
  bool LoadData(std::string* error);
  // Binds the club port; false with a message when it cannot.
  bool Listen(std::string* error);
  int Port() const { return m_port; }
  // Serves until a stop signal; returns the exit code (0 after an orderly stop).
  int Run();

  struct Impl;  // the Asio side, in the source file

 private:
  std::unique_ptr<Impl> m_impl;
  int m_port = 0;
};
