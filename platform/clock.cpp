// The platform clock: real or virtual time, and the blocking-wait core every platform wait uses.
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace bg::clock {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct ThreadState;

// The clock's shared state. Lives for the whole process (never destroyed), so threads that end
// during static destruction still find it. m_mutex is a leaf lock: nothing else is taken under it.
struct ClockState {
  std::mutex m_mutex;
  std::condition_variable m_waiters;  // threads sleeping in BlockUntil
  std::condition_variable m_driver;   // the virtual-time driver
  bool m_virtual = false;
  uint64_t m_virtualNow = 0;
  int64_t m_realOffset = 0;  // real-mode Now() = steady ms + m_realOffset
  uint64_t m_generation = 0;  // bumped by every WakeWaiters
  int m_counted = 0;          // counted threads alive
  int m_countedBlocked = 0;   // counted threads asleep in BlockUntil
  std::vector<ThreadState*> m_sleeping;  // every thread asleep in BlockUntil
  SteadyClock::time_point m_lastActivity = SteadyClock::now();
  std::chrono::milliseconds m_quiet{5};
  bool m_driverStarted = false;
};

ClockState& State() {
  static ClockState* state = new ClockState;
  return *state;
}

struct ThreadState {
  bool counted = false;
  bool asleep = false;       // registered in m_sleeping and not yet woken
  bool idleWaiter = false;   // asleep in WaitForIdle
  bool deadlineOnly = false; // a guard's limit: woken only by reaching its deadline
  uint64_t deadline = kForever;
  const std::atomic<LONG>* pause = nullptr;
  bool Paused() const { return pause && pause->load() > 0; }
  ~ThreadState();
};

thread_local ThreadState t_thread;

uint64_t SteadyMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

uint64_t NowLocked(ClockState& s) {
  if (s.m_virtual)
    return s.m_virtualNow;
  return static_cast<uint64_t>(static_cast<int64_t>(SteadyMs()) + s.m_realOffset);
}

void MarkActivity(ClockState& s) {
  if (!s.m_virtual)
    return;  // only the virtual-time driver cares
  s.m_lastActivity = SteadyClock::now();
  s.m_driver.notify_one();
}

// Takes a sleeping thread off the blocked count; it will re-check its predicate when it runs.
void WakeOneLocked(ClockState& s, ThreadState* t) {
  if (!t->asleep)
    return;
  t->asleep = false;
  if (t->counted)
    --s.m_countedBlocked;
}

void WakeAllLocked(ClockState& s) {
  ++s.m_generation;
  for (ThreadState* t : s.m_sleeping)
    if (!t->deadlineOnly)
      WakeOneLocked(s, t);
  MarkActivity(s);
  s.m_waiters.notify_all();
}

ThreadState::~ThreadState() {
  if (!counted)
    return;
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  counted = false;
  --s.m_counted;
  MarkActivity(s);
}

// Moves virtual time when every counted thread is blocked and the quiet period passed. Runs on
// its own thread, not counted, started with the first switch to virtual time.
void DriveVirtualTime() {
  ClockState& s = State();
  std::unique_lock lock(s.m_mutex);
  for (;;) {
    if (!s.m_virtual || s.m_counted == 0 || s.m_countedBlocked < s.m_counted) {
      s.m_driver.wait(lock);
      continue;
    }
    const auto quietEnd = s.m_lastActivity + s.m_quiet;
    if (SteadyClock::now() < quietEnd) {
      s.m_driver.wait_until(lock, quietEnd);
      continue;
    }
    // Everyone is blocked and quiet: release the idle waiters first, else jump.
    bool releasedIdle = false;
    for (ThreadState* t : s.m_sleeping) {
      if (t->asleep && t->idleWaiter) {
        WakeOneLocked(s, t);
        releasedIdle = true;
      }
    }
    if (!releasedIdle) {
      uint64_t earliest = kForever;
      for (ThreadState* t : s.m_sleeping)
        if (t->asleep)
          earliest = std::min(earliest, t->deadline);
      if (earliest == kForever) {
        s.m_driver.wait(lock);
        continue;
      }
      s.m_virtualNow = std::max(s.m_virtualNow, earliest);
      // A guard's limit stays asleep once reached, so the clock never jumps past it before the
      // guard's watchdog (an uncounted thread that may be slow to run) has failed the test.
      for (ThreadState* t : s.m_sleeping)
        if (t->asleep && !t->deadlineOnly && t->deadline <= s.m_virtualNow)
          WakeOneLocked(s, t);
    }
    MarkActivity(s);
    s.m_waiters.notify_all();
  }
}

// Sleeps the calling thread (registered in m_sleeping) until it is woken or its deadline passes
// in real time. Called with the lock held.
void SleepLocked(ClockState& s, std::unique_lock<std::mutex>& lock, ThreadState& self) {
  self.asleep = true;
  if (self.counted)
    ++s.m_countedBlocked;
  s.m_sleeping.push_back(&self);
  MarkActivity(s);
  while (self.asleep) {
    if (s.m_virtual || self.deadline == kForever) {
      s.m_waiters.wait(lock);
      continue;
    }
    const uint64_t now = NowLocked(s);
    if (now >= self.deadline) {
      WakeOneLocked(s, &self);
      break;
    }
    s.m_waiters.wait_for(lock, std::chrono::milliseconds(self.deadline - now));
  }
  s.m_sleeping.erase(std::find(s.m_sleeping.begin(), s.m_sleeping.end(), &self));
  self.idleWaiter = false;
  MarkActivity(s);
}

}  // namespace

uint64_t Now() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  return NowLocked(s);
}

uint64_t DeadlineAfter(DWORD timeoutMs) {
  if (timeoutMs == INFINITE)
    return kForever;
  return Now() + timeoutMs;
}

bool BlockUntil(const std::function<bool()>& ready, uint64_t deadline) {
  ClockState& s = State();
  for (;;) {
    uint64_t generation;
    {
      std::lock_guard lock(s.m_mutex);
      generation = s.m_generation;
    }
    const bool paused = t_thread.Paused();
    if (!paused && ready())
      return true;
    std::unique_lock lock(s.m_mutex);
    if (!paused && NowLocked(s) >= deadline)
      return false;
    if (s.m_generation != generation)
      continue;  // something changed while we tested: test again
    t_thread.deadline = paused ? kForever : deadline;
    SleepLocked(s, lock, t_thread);
  }
}

void WakeWaiters() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  WakeAllLocked(s);
}

void CountThisThread() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  if (t_thread.counted)
    return;
  t_thread.counted = true;
  ++s.m_counted;
  MarkActivity(s);
}

void UncountThisThread() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  if (!t_thread.counted)
    return;
  t_thread.counted = false;
  --s.m_counted;
  MarkActivity(s);
}

void ReserveCount() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  ++s.m_counted;
  MarkActivity(s);
}

void CountThisThreadReserved() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  if (t_thread.counted)
    --s.m_counted;  // already counted: drop the reservation
  t_thread.counted = true;
  MarkActivity(s);
}

void CancelReservedCount() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  --s.m_counted;
  MarkActivity(s);
}

void SetThisThreadPauseCount(const std::atomic<LONG>* count) {
  t_thread.pause = count;
}

bool IsThisThreadCounted() {
  return t_thread.counted;
}

static void SwitchToVirtual(bool setStart, uint64_t startMs) {
  ClockState& s = State();
  {
    std::lock_guard lock(s.m_mutex);
    if (!s.m_virtual)
      s.m_virtualNow = NowLocked(s);
    if (setStart)
      s.m_virtualNow = startMs;
    s.m_virtual = true;
    if (!s.m_driverStarted) {
      s.m_driverStarted = true;
      std::thread(DriveVirtualTime).detach();
    }
    WakeAllLocked(s);
  }
  CountThisThread();
}

void UseVirtualTime() {
  SwitchToVirtual(false, 0);
}

void UseVirtualTime(uint64_t startMs) {
  SwitchToVirtual(true, startMs);
}

void UseRealTime() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  if (!s.m_virtual)
    return;
  s.m_realOffset = static_cast<int64_t>(s.m_virtualNow) - static_cast<int64_t>(SteadyMs());
  s.m_virtual = false;
  WakeAllLocked(s);
}

bool IsVirtualTime() {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  return s.m_virtual;
}

void Advance(uint64_t ms) {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  if (!s.m_virtual)
    return;
  s.m_virtualNow += ms;
  for (ThreadState* t : s.m_sleeping)
    if (t->asleep && t->deadline <= s.m_virtualNow)
      WakeOneLocked(s, t);
  MarkActivity(s);
  s.m_waiters.notify_all();
}

void WaitForIdle() {
  ClockState& s = State();
  std::unique_lock lock(s.m_mutex);
  if (!s.m_virtual)
    return;
  t_thread.deadline = kForever;
  t_thread.idleWaiter = true;
  SleepLocked(s, lock, t_thread);
}

void SetQuietPeriod(uint32_t realMs) {
  ClockState& s = State();
  std::lock_guard lock(s.m_mutex);
  s.m_quiet = std::chrono::milliseconds(realMs);
}

struct Guard::State {
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<bool> finished{false};
  ThreadState limit;  // a sleeper record at the platform-time limit, so the clock stops there
  std::thread virtualWatch;  // waits until the platform-time limit (a deadline the clock stops at)
  std::thread realWatch;     // waits until the real-time limit
};

[[noreturn]] static void GuardExpired(const char* what, const char* kind, uint64_t ms) {
  std::fprintf(stderr, "%s: still waiting after %llu ms of %s time\n", what, static_cast<unsigned long long>(ms), kind);
  std::fflush(stderr);
  std::abort();
}

Guard::Guard(const char* what, uint64_t virtualMs, uint64_t realMs) : m_state(new State) {
  State* st = m_state;
  if (virtualMs) {
    const uint64_t end = Now() + virtualMs;
    {
      // Registered before the watchdog runs: a jump can never pass the limit unseen.
      ClockState& s = bg::clock::State();
      std::lock_guard lock(s.m_mutex);
      st->limit.deadline = end;
      st->limit.asleep = true;
      st->limit.deadlineOnly = true;
      s.m_sleeping.push_back(&st->limit);
    }
    st->virtualWatch = std::thread([st, what, end, virtualMs] {
      if (!BlockUntil([st] { return st->finished.load(); }, end))
        GuardExpired(what, "platform", virtualMs);
    });
  }
  if (realMs) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(realMs);
    st->realWatch = std::thread([st, what, end, realMs] {
      std::unique_lock lock(st->mutex);
      if (!st->done.wait_until(lock, end, [st] { return st->finished.load(); }))
        GuardExpired(what, "real", realMs);
    });
  }
}

Guard::~Guard() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->finished = true;
  }
  m_state->done.notify_all();
  WakeWaiters();
  if (m_state->virtualWatch.joinable())
    m_state->virtualWatch.join();
  if (m_state->realWatch.joinable())
    m_state->realWatch.join();
  {
    ClockState& s = bg::clock::State();
    std::lock_guard lock(s.m_mutex);
    auto it = std::find(s.m_sleeping.begin(), s.m_sleeping.end(), &m_state->limit);
    if (it != s.m_sleeping.end())
      s.m_sleeping.erase(it);
  }
  delete m_state;
}

}  // namespace bg::clock

DWORD GetTickCount() {
  return static_cast<DWORD>(bg::clock::Now());
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  bg::clock::BlockUntil([] { return false; }, bg::clock::DeadlineAfter(ms));
}
