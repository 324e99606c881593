// WorkerPool: a bounded pool of worker threads.
#include "server/worker_pool.h"

// Starts threads that take jobs from one mutex-guarded queue, which Submit fills and Stop lets run
// empty.
WorkerPool::WorkerPool(int threads, size_t maxQueued) : m_maxQueued(maxQueued) {
  for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_jobs.size() >= m_maxQueued) return false;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

void WorkerPool::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_threads.clear();  // joins; the threads empty the queue first
}

void WorkerPool::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      // After the wait, an empty queue means stopping; jobs already queued are still run before a
      // thread returns.
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // Runs without the lock, so other threads can take jobs and a job may itself call Submit.
    job();
  }
}
