// ClubServer: the club's network side on standalone Asio.
#include "server/club_server.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "server/club.h"
#include "server/club_log.h"
#include "server/club_wire.h"
#include "server/password_hasher.h"
#include "server/worker_pool.h"

using asio::ip::tcp;

namespace {
// Accepts TCP connections, cuts their bytes into envelopes and feeds them to one Club, whose
// answers travel back the same way. The club, the connection map and the stop flag belong to a
// single club strand, while each connection keeps its socket and queues on a strand of its own;
// the two sides reach each other only by posting. Impl owns all of it and is also the interface
// through which the club writes, closes, sets timers and hands slow work to the pools. Listen must
// succeed before Run, and LoadData touches the club without the strand, so it belongs before Run
// too. Run blocks until a signal has stopped the loop.
constexpr size_t kReadChunk = 4096;
// Envelopes of one connection waiting for the club: above the first the connection reads no more
// until the club is down to the second, so a flood waits in the sender's socket, not here.
constexpr int kMaxUnhandled = 16;
constexpr int kResumeAt = 4;
}  // namespace

// Impl holds pointers to connections, and the connection's inline methods need the whole Impl, so
// the name has to come first.
class ClubConnection;

// Members are built in declaration order and destroyed in reverse, so the order below matters: io
// comes before the strand, acceptor and timers made from it. The club receives this while the
// connection map is not yet built, so its constructor must not write to or close a connection.
struct ClubServer::Impl : public ClubIo {
  Impl(const ClubConfig& c, ClubStore* store)
      : config(c),
        clubStrand(asio::make_strand(io)),
        acceptor(io),
        signals(io, SIGINT, SIGTERM),
        sweepTimer(io),
        hasher(PasswordHasher::OwnProgram(), c.hashWorkers),
        database(1, static_cast<size_t>(c.workerQueue)),
        hashing(c.hashWorkers, static_cast<size_t>(c.workerQueue)),
        moves(c.moveWorkers, static_cast<size_t>(c.workerQueue)),
        club(c, store, this) {}

  // ClubIo, called on the club strand.
  void Write(uint64_t connection, const std::string& text) override;
  void Close(uint64_t connection) override;
  // Milliseconds since this object was built, from a steady clock: changes of the system time do
  // not move it, and values mean nothing after a restart.
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }
  // Queues the job even if the caller is already on the club strand, so it runs after the current
  // handler and not inside it.
  void Post(std::function<void()> job) override { asio::post(clubStrand, std::move(job)); }
  // The handler holds the timer it waits on; without that the timer would be destroyed on return
  // and the wait cancelled. The caller gets no handle, so a job that has become pointless must
  // notice that itself.
  void PostAfter(int64_t ms, std::function<void()> job) override {
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(ms));
    timer->async_wait(asio::bind_executor(clubStrand, [timer, job = std::move(job)](const asio::error_code& error) {
      if (!error) job();
    }));
  }
  // Jobs run outside the club strand, so results that touch the club have to return through Post.
  // The pool's answer is passed on, and the caller must be ready for false.
  bool Submit(Pool pool, std::function<void()> job) override {
    switch (pool) {
      case Pool::Database: return database.Submit(std::move(job));
      case Pool::Hash: return hashing.Submit(std::move(job));
      case Pool::Move: return moves.Submit(std::move(job));
    }
    return false;
  }
  bool HashPassword(const std::string& password, std::string* hash) override { return hasher.Hash(password, hash); }
  bool VerifyPassword(const std::string& hash, const std::string& password) override { return hasher.Verify(hash, password); }

  void Accept();
  void Sweep();
  void Stop();

  ClubConfig config;
  asio::io_context io;
  asio::strand<asio::io_context::executor_type> clubStrand;
  tcp::acceptor acceptor;
  asio::signal_set signals;
  asio::steady_timer sweepTimer;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  PasswordHasher hasher;  // outlives the pools, whose hashing jobs use it
  // Built with one worker, while the other two pools take their number from the configuration.
  WorkerPool database;
  WorkerPool hashing;
  WorkerPool moves;
  Club club;
  // One of the owners only: pending handlers hold references as well, so a connection can outlive
  // its entry.
  std::map<uint64_t, std::shared_ptr<ClubConnection>> connections;  // club strand only
  uint64_t nextConnection = 1;                                       // club strand only
  bool stopping = false;                                             // club strand only
};

// One TCP connection: reads on its own strand, cuts envelopes and hands them to the club strand.
class ClubConnection : public std::enable_shared_from_this<ClubConnection> {
 public:
  ClubConnection(ClubServer::Impl& server, tcp::socket socket, uint64_t id)
      : m_server(server),
        m_socket(std::move(socket)),
        m_strand(asio::make_strand(server.io)),
        m_id(id),
        m_outputLimit(static_cast<size_t>(server.config.outputLimitKb) * 1024) {}

  // Separate from the constructor because shared_from_this needs an owning pointer to exist
  // already.
  void Start() {
    asio::post(m_strand, [self = shared_from_this()] { self->Read(); });
  }
  void Send(std::string text) {
    asio::post(m_strand, [self = shared_from_this(), text = std::move(text)]() mutable {
      if (self->m_closed) return;
      // The total includes the text being written. With a limit of 64 KB, a text that lifts it
      // past 65536 bytes closes the connection and is not queued, so a peer that stops reading
      // cannot fill the memory.
      self->m_queuedBytes += text.size();
      if (self->m_queuedBytes > self->m_outputLimit) {
        LogWarn("connection closed: output backlog");
        self->Shutdown();
        return;
      }
      self->m_writes.push_back(std::move(text));
      // A stream allows one composed write at a time, so a running write picks up the new text
      // when it completes.
      if (!self->m_writing) self->WriteNext();
    });
  }
  // Texts sent earlier from the club strand are queued before this runs, so they still go out.
  void CloseAfterWrites() {
    asio::post(m_strand, [self = shared_from_this()] {
      self->m_closeAfter = true;
      if (!self->m_writing) self->Shutdown();
    });
  }

 private:
  void Read() {
    m_socket.async_read_some(asio::buffer(m_buffer), asio::bind_executor(m_strand, [self = shared_from_this()](
                                                                                        const asio::error_code& error, size_t count) {
      if (error) {
        self->Shutdown();
        return;
      }
      std::vector<StreamReader::Item> items;
      StreamReader::Status status = self->m_reader.Feed(std::string_view(self->m_buffer.data(), count), &items);
      for (StreamReader::Item& item : items) {
        // Counted before posting, since the club may handle the envelope and subtract it at once
        // on another thread.
        self->m_unhandled.fetch_add(1);
        asio::post(self->m_server.clubStrand, [self, envelope = std::move(item.envelope)] {
          self->m_server.club.OnEnvelope(self->m_id, envelope);
          // fetch_sub returns the old value, so the subtraction gives the new one. During a pause
          // nothing is added, so the count passes 4 exactly once and one Resume is posted.
          if (self->m_unhandled.fetch_sub(1) - 1 == kResumeAt) asio::post(self->m_strand, [self] { self->Resume(); });
        });
      }
      // Envelopes cut before the junk have already been posted, and the club handles them before
      // it hears of the disconnect.
      if (status == StreamReader::Status::Junk) {
        LogWarn("connection closed: junk in the stream");
        self->Shutdown();
        return;
      }
      // At 17 waiting envelopes the next read is not started. The check comes after the whole
      // chunk, so one chunk can carry the count further. A Resume posted meanwhile waits for this
      // handler, as both use the connection strand, and so finds the flag set.
      if (self->m_unhandled.load() > kMaxUnhandled) {
        self->m_paused = true;
        return;
      }
      self->Read();
    }));
  }
  void Resume() {
    if (!m_paused || m_closed) return;
    m_paused = false;
    Read();
  }
  void WriteNext() {
    if (m_writes.empty()) {
      m_writing = false;
      if (m_closeAfter) Shutdown();
      return;
    }
    m_writing = true;
    // The buffer points into the front string, which therefore stays in the queue until the
    // handler runs. Appending to a deque does not move its elements.
    asio::async_write(m_socket, asio::buffer(m_writes.front()),
                      asio::bind_executor(m_strand, [self = shared_from_this()](const asio::error_code& error, size_t) {
                        self->m_queuedBytes -= self->m_writes.front().size();
                        self->m_writes.pop_front();
                        if (error) {
                          self->Shutdown();
                          return;
                        }
                        self->WriteNext();
                      }));
  }
  // Closing makes pending reads and writes end with an error, and they call this again; the flag
  // lets the club hear of the disconnect only once.
  void Shutdown() {
    if (m_closed) return;
    m_closed = true;
    asio::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    asio::post(m_server.clubStrand, [self = shared_from_this()] {
      self->m_server.club.OnDisconnect(self->m_id);
      self->m_server.connections.erase(self->m_id);
    });
  }

  ClubServer::Impl& m_server;  // outlives its connections
  tcp::socket m_socket;
  asio::strand<asio::io_context::executor_type> m_strand;
  uint64_t m_id;
  std::array<char, kReadChunk> m_buffer{};
  StreamReader m_reader;
  std::deque<std::string> m_writes;
  size_t m_queuedBytes = 0;
  size_t m_outputLimit;
  std::atomic<int> m_unhandled{0};  // envelopes posted to the club strand and not yet handled
  bool m_paused = false;            // reading waits for the club (connection strand)
  bool m_writing = false;
  bool m_closeAfter = false;
  bool m_closed = false;
};

// A connection may be gone by the time the club answers it; the text is then dropped.
void ClubServer::Impl::Write(uint64_t connection, const std::string& text) {
  auto it = connections.find(connection);
  if (it != connections.end()) it->second->Send(text);
}

void ClubServer::Impl::Close(uint64_t connection) {
  auto it = connections.find(connection);
  if (it != connections.end()) it->second->CloseAfterWrites();
}

void ClubServer::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](const asio::error_code& error, tcp::socket socket) {
    if (error) {
      // Stop closes the acceptor, which ends the wait with this error and so ends the chain. After
      // other errors accepting goes on.
      if (error != asio::error::operation_aborted) {
        LogWarn("accept failed", {{"error", error.message()}});
        Accept();
      }
      return;
    }
    asio::error_code ignored;
    // An answer is often an acknowledgement and a message in two writes: without this the second
    // waits for the peer's delayed acknowledgement (about 40 ms on Linux).
    socket.set_option(tcp::no_delay(true), ignored);
    std::string address = socket.remote_endpoint(ignored).address().to_string();
    asio::post(clubStrand, [this, socket = std::move(socket), address]() mutable {
      if (stopping) return;
      uint64_t id = nextConnection++;
      auto connection = std::make_shared<ClubConnection>(*this, std::move(socket), id);
      if (!club.OnConnect(id, address)) {
        LogWarn("connection refused: too many", {{"address", address}});
        return;  // the socket closes with the connection object
      }
      // Entered before reading starts, so that the answer to the first envelope finds its
      // connection. OnConnect ran earlier, so a write from there would find none.
      connections[id] = connection;
      connection->Start();
    });
    // The next accept does not wait for the club to admit this one.
    Accept();
  });
}

// Each round starts the next only after the club has finished, so sweeps do not overlap.
void ClubServer::Impl::Sweep() {
  sweepTimer.expires_after(std::chrono::seconds(1));
  sweepTimer.async_wait(asio::bind_executor(clubStrand, [this](const asio::error_code& error) {
    if (error || stopping) return;
    club.Sweep();
    Sweep();
  }));
}

void ClubServer::Impl::Stop() {
  if (stopping) return;
  stopping = true;
  LogInfo("stopping");
  asio::error_code ignored;
  acceptor.close(ignored);
  sweepTimer.cancel();
  // Must come before the timer: the farewells are only posted to the connection strands here, and
  // whatever is unsent after 300 ms is lost when the loop stops.
  club.Shutdown();
  // The closing messages go out; then the loop ends.
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(300));
  timer->async_wait([this, timer](const asio::error_code&) { io.stop(); });
}

ClubServer::ClubServer(const ClubConfig& config, ClubStore* store) : m_impl(std::make_unique<Impl>(config, store)) {}

ClubServer::~ClubServer() {
  // Workers finish their queued jobs (commits included) before the club goes away.
  m_impl->database.Stop();
  m_impl->hashing.Stop();
  m_impl->moves.Stop();
}

bool ClubServer::LoadData(std::string* error) { return m_impl->club.LoadDataFolder(error); }

bool ClubServer::Listen(std::string* error) {
  asio::error_code code;
  asio::ip::address address = asio::ip::make_address(m_impl->config.bindAddress, code);
  if (code) {
    *error = "bad bind address " + m_impl->config.bindAddress;
    return false;
  }
  // The cast keeps 16 bits, so the port must be in range beforehand: 70000 would turn into 4464.
  tcp::endpoint endpoint(address, static_cast<unsigned short>(m_impl->config.clubPort));
  m_impl->acceptor.open(endpoint.protocol(), code);
  // Each step runs only if the one before it succeeded, so the code reported below is that of the
  // first failure. Reusing the address lets a restarted server bind while old connections linger.
  if (!code) m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true), code);
  if (!code) m_impl->acceptor.bind(endpoint, code);
  if (!code) m_impl->acceptor.listen(asio::socket_base::max_listen_connections, code);
  if (code) {
    *error = "cannot listen on " + m_impl->config.bindAddress + ":" + std::to_string(m_impl->config.clubPort) + ": " + code.message();
    return false;
  }
  // With port 0 the system chooses, so the real number is read back from the socket.
  m_port = m_impl->acceptor.local_endpoint().port();
  return true;
}

int ClubServer::Run() {
  Impl& impl = *m_impl;
  impl.signals.async_wait([&impl](const asio::error_code& error, int) {
    if (!error) asio::post(impl.clubStrand, [&impl] { impl.Stop(); });
  });
  // The first waits are set up before the threads start, because io.run returns at once when it
  // has nothing to do.
  impl.Accept();
  impl.Sweep();
  std::vector<std::jthread> threads;
  // Needs at least one thread; with none, Run would fall through and return immediately.
  for (int i = 0; i < impl.config.networkThreads; ++i) threads.emplace_back([&impl] { impl.io.run(); });
  // Destroying the threads joins them, so this line is where Run waits until Stop ends the loop.
  threads.clear();
  impl.database.Stop();
  LogInfo("stopped");
  return 0;
}
