// WorkerPool: a bounded pool of worker threads for blocking work (database, hashing, move choice).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Jobs run in submission order on `threads` threads. Submit refuses (false) when `maxQueued`
// jobs wait already, so a flood never grows memory. The destructor (or Stop) finishes every
// queued job, then joins.
class WorkerPool {
 public:
  WorkerPool(int threads, size_t maxQueued);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  bool Submit(std::function<void()> job);
  void Stop();

 private:
  void Run();

  std::mutex m_mutex;  // guards m_jobs and m_stopping
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  size_t m_maxQueued;
  std::vector<std::jthread> m_threads;
};
