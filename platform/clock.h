// The one clock of the program: GetTickCount, Sleep, the blocking-wait core and virtual time for tests.
#pragma once

#include "platform/win_types.h"

#include <atomic>
#include <cstdint>
#include <functional>

// Milliseconds since an arbitrary start (the machine's boot in real mode), 32 bits, wrapping
// after 49.7 days as on the device. Monotonic, also across switches between real and virtual time.
DWORD GetTickCount();

// Blocks the calling thread for `ms` platform milliseconds (INFINITE: for ever). Sleep(0) only
// yields the processor and never counts as blocked.
void Sleep(DWORD ms);

namespace bg::clock {

// A deadline on the platform clock that never passes.
inline constexpr uint64_t kForever = UINT64_MAX;

// The platform clock in milliseconds, 64 bits (GetTickCount is its low 32 bits).
uint64_t Now();

// The deadline `timeoutMs` from now; INFINITE gives kForever.
uint64_t DeadlineAfter(DWORD timeoutMs);

// ---- Internal API for the platform's blocking calls ------------------------------------------
//
// Every platform call that blocks (Sleep, WaitForSingleObject, the message loop's idle wait, a
// socket or audio wait) goes through BlockUntil, so that the virtual clock knows which threads
// are blocked.
//
// BlockUntil evaluates `ready` (without any clock lock held, so it may take the caller's own
// locks and may consume what it waits for, e.g. take a semaphore count) and returns true as soon
// as it returns true. Otherwise the thread sleeps until some thread calls WakeWaiters() or the
// deadline (platform ms, kForever for none) passes, then evaluates `ready` again. Returns false
// once the deadline has passed and `ready` still failed (it is always evaluated at least once,
// so a deadline of Now() is a poll). A waker must change the state first and then call
// WakeWaiters(); no wake-up can be lost between the caller's test and its sleep.
//
// While asleep in BlockUntil a counted thread counts as blocked for the virtual clock.
bool BlockUntil(const std::function<bool()>& ready, uint64_t deadline);

// Wakes every thread sleeping in BlockUntil so that it re-evaluates its predicate. Callable from
// any thread, counted or not, with any locks held (the clock's own lock is a leaf). Call it only
// when some state actually changed: each call restarts the virtual clock's quiet period.
void WakeWaiters();

// Which threads count for the virtual clock: threads made by CreateThread, and the thread that
// switched to virtual time. Other threads count only if they call CountThisThread. A
// platform-internal thread (socket poller, audio device stand-in) that was started counted
// calls UncountThisThread. A counted thread stops counting when it ends. A counted thread that
// blocks outside the platform (std::thread::join, a plain mutex, a blocking read) counts as
// running, so virtual time stands still meanwhile.
void CountThisThread();
void UncountThisThread();
bool IsThisThreadCounted();

// A thread that starts counted must count before it exists, or time could jump between its
// creation and its first instruction: the creator calls ReserveCount() before starting it, the
// new thread calls CountThisThreadReserved() first thing (taking over that count), and a creator
// whose thread failed to start calls CancelReservedCount().
void ReserveCount();
void CountThisThreadReserved();
void CancelReservedCount();

// A cooperative pause (SuspendThread): the calling thread registers its suspend count; while
// the count is above 0, BlockUntil neither evaluates its predicate nor times out, so the thread
// stops at its next platform wait. The count must outlive the thread's use of the clock.
// Whoever lowers the count calls WakeWaiters().
void SetThisThreadPauseCount(const std::atomic<LONG>* count);

// ---- Test API --------------------------------------------------------------------------------
//
// In virtual time the clock moves only (a) by Advance, or (b) when every counted thread is
// blocked in BlockUntil and has stayed so, with no WakeWaiters and no thread blocking or waking,
// for the quiet period of real time (default 5 ms; it lets data in flight over loopback sockets
// arrive first). Then the clock jumps to the earliest deadline of any waiting thread and wakes
// the threads whose deadline it reached. One thread's sleep never moves time while another
// counted thread still runs. If nobody has a deadline, time stands still (use a Guard).

// Switches to virtual time and counts the calling thread. The clock keeps its current value
// unless `startMs` is given (it may then jump to any value, e.g. just below a 32-bit wrap).
void UseVirtualTime();
void UseVirtualTime(uint64_t startMs);
// Switches back to real time; the clock continues from its current virtual value.
void UseRealTime();
bool IsVirtualTime();

// Moves virtual time forward by `ms` and wakes the threads whose deadline passed. Does not wait
// for them to run (see WaitForIdle).
void Advance(uint64_t ms);

// Blocks the caller until every other counted thread is blocked and the quiet period passed,
// without moving time. Lets a test observe the effect of Advance or of a message it posted.
// Virtual time only; in real time it returns at once.
void WaitForIdle();

// The quiet period in real milliseconds (see above).
void SetQuietPeriod(uint32_t realMs);

// Switches to virtual time for its lifetime (a test fixture member).
class VirtualTime {
 public:
  VirtualTime() { UseVirtualTime(); }
  explicit VirtualTime(uint64_t startMs) { UseVirtualTime(startMs); }
  ~VirtualTime() { UseRealTime(); }
  VirtualTime(const VirtualTime&) = delete;
  VirtualTime& operator=(const VirtualTime&) = delete;
};

// Makes a test fail instead of hang: if the guard still exists after `virtualMs` of platform
// time or `realMs` of real time have passed (0: no such limit), it prints "<what>: still waiting
// after ..." to stderr and aborts the process. The platform-time limit is a deadline the virtual
// clock stops at, so a later jump cannot hide it. One uncounted watchdog thread per limit.
class Guard {
 public:
  Guard(const char* what, uint64_t virtualMs, uint64_t realMs);
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  struct State;
  State* m_state = nullptr;
};

}  // namespace bg::clock
