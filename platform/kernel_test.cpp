// Tests of the kernel objects under virtual time: events, semaphores, ordered waits, threads,
// mutexes (also seen from a second process) and critical sections.
#include "platform/kernel.h"

#include "platform/clock.h"
#include "platform/last_error.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>
#include <cstring>

#include <gtest/gtest.h>

// Exercises the kernel calls from several threads and from child processes, checking results, last
// errors and elapsed platform time. The fixture tests run on the virtual clock, so timeouts can be
// compared to the exact millisecond. RunThread is their way to start threads: it either joins and
// gives the exit code, or leaves the handle to the caller. RunChild starts this same program
// again, and a static initialiser in the child answers through the exit code. Thread routines are
// lambdas without captures, so they share data through the parameter or through statics.
extern char** environ;

using bg::clock::Guard;
using bg::clock::Now;
using bg::clock::VirtualTime;

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the guard is made
// under virtual time and is gone before virtual time ends.
class Kernel : public ::testing::Test {
 protected:
  VirtualTime m_time;
  Guard m_guard{"kernel test", 0, 10000};
};

// Without `out` it joins the thread, closes the handle and returns the exit code. With `out` it
// returns 0 at once, which says nothing about the thread, and the caller must close the handle.
// CREATE_SUSPENDED needs `out`: otherwise the wait would have no end, as nobody else holds the
// handle to resume with.
DWORD RunThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags = 0, HANDLE* out = nullptr) {
  HANDLE h = CreateThread(nullptr, 0, routine, parameter, flags, nullptr);
  EXPECT_NE(h, nullptr);
  if (out) {
    *out = h;
    return 0;
  }
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  CloseHandle(h);
  return code;
}

}  // namespace

TEST_F(Kernel, AutoResetEventWakesOneWaiterManualWakesAll) {
  struct Shared {
    HANDLE event;
    std::atomic<int> woke{0};
  };
  for (BOOL manual : {FALSE, TRUE}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    // Both threads use this stack object, so they must be joined before the loop pass ends.
    Shared s;
    s.event = CreateEventW(nullptr, manual, FALSE, nullptr);
    auto waiter = [](void* p) -> DWORD {
      auto* sh = static_cast<Shared*>(p);
      if (WaitForSingleObject(sh->event, 1000) == WAIT_OBJECT_0)
        ++sh->woke;
      return 0;
    };
    HANDLE a, b;
    RunThread(waiter, &s, 0, &a);
    RunThread(waiter, &s, 0, &b);
    // Lets both threads get to their wait first, so that SetEvent has waiters to wake and is not
    // merely found already set.
    bg::clock::WaitForIdle();
    EXPECT_TRUE(SetEvent(s.event));
    HANDLE both[] = {a, b};
    // In the auto pass the second waiter gets nothing and ends through its own 1000 ms timeout, so
    // this join succeeds there as well and `woke` stays at 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(s.woke, manual ? 2 : 1);
    // The manual event stays set until reset; the auto event was taken.
    EXPECT_EQ(WaitForSingleObject(s.event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(s.event));
    EXPECT_EQ(WaitForSingleObject(s.event, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(s.event);
  }
  // An auto-reset event created set: the first poll succeeds without any SetEvent.
  HANDLE initiallySet = CreateEventW(nullptr, FALSE, TRUE, u"ignored name");
  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
  CloseHandle(initiallySet);
}

TEST_F(Kernel, SemaphoreCountsAndTimesOut) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(s, nullptr);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 1);
  // The count is already 2 of 2, so one more would make 3. The refused release must leave it at 2,
  // which the two successful polls below confirm before the third wait finds it empty.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  const uint64_t start = Now();
  EXPECT_EQ(WaitForSingleObject(s, 500), WAIT_TIMEOUT);
  EXPECT_EQ(Now(), start + 500);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(s);
}

TEST_F(Kernel, MultiWaitFirstSignalledInOrderWins) {
  HANDLE e[3] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr),
                 CreateSemaphoreW(nullptr, 0, 5, nullptr)};
  // The array now holds an unset manual event, a set auto event and a semaphore with count 2. The
  // first wait takes index 1 and resets it, the second takes index 2 and leaves the count at 1.
  // Index 0 then wins once it is set, although the semaphore is still signalled.
  SetEvent(e[1]);
  ReleaseSemaphore(e[2], 2, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // takes only the event
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0);
  // Wait-all: the semaphore count is left alone until every object is signalled together.
  ResetEvent(e[0]);
  // Both events are unset and the semaphore count is 1, so the wait-all can only time out. The
  // previous count of 1 reported by the release after it shows that the semaphore was not taken on
  // the way.
  const uint64_t start = Now();
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 250), WAIT_TIMEOUT);
  EXPECT_EQ(Now(), start + 250);
  LONG previous = -1;
  ReleaseSemaphore(e[2], 1, &previous);
  EXPECT_EQ(previous, 1);  // the timed-out wait-all took nothing
  SetEvent(e[0]);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_TIMEOUT);  // the auto event was taken
  // A timed-out wait-any finishes at its deadline even while another thread sleeps longer.
  HANDLE sleeper;
  RunThread([](void*) -> DWORD { Sleep(10'000); return 7; }, nullptr, 0, &sleeper);
  // The manual event stayed set through the wait-all, so without this reset the next wait-any
  // would return at once.
  ResetEvent(e[0]);
  const uint64_t t0 = Now();
  // Waits on the two events only: the semaphore still has a count of 1 and would end the wait
  // immediately.
  EXPECT_EQ(WaitForMultipleObjects(2, e, FALSE, 3000), WAIT_TIMEOUT);
  EXPECT_EQ(Now(), t0 + 3000);
  // The sleeper began at t0, so 7000 ms of its 10000 are left after the 3000 ms timeout.
  EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Now(), t0 + 10'000);
  CloseHandle(sleeper);
  // Failures.
  HANDLE bad[2] = {e[0], reinterpret_cast<HANDLE>(0x7777)};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The same handle twice is refused because this is a wait-all; the count of 0 below is refused
  // for a wait-any too.
  HANDLE twice[2] = {e[0], e[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
  for (HANDLE h : e)
    EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(e[0]));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Kernel, SuspendedThreadRunsOnlyAfterResume) {
  // Static so that the captureless lambda can reach it; it is set to 0 on each run because a
  // static keeps its value when the test is repeated in one process.
  static std::atomic<int> ran;
  ran = 0;
  HANDLE t;
  RunThread([](void*) -> DWORD { ++ran; return 42; }, nullptr, CREATE_SUSPENDED, &t);
  // Gives the thread 5000 ms of platform time in which it would have run, had it not been
  // suspended.
  bg::clock::Advance(5000);
  bg::clock::WaitForIdle();
  EXPECT_EQ(ran, 0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 100), WAIT_TIMEOUT);
  // The result is the count before the call: 1 from CREATE_SUSPENDED, now 0, so the routine
  // starts.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // Resuming a thread that has ended is no error: it reports a suspend count of 0.
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

TEST_F(Kernel, SuspendPausesARunningThreadAtItsNextWait) {
  struct Shared {
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
  } s;
  HANDLE t;
  RunThread(
      [](void* p) -> DWORD {
        auto* sh = static_cast<Shared*>(p);
        while (!sh->stop) {
          Sleep(10);
          ++sh->ticks;
        }
        return 0;
      },
      &s, 0, &t);
  Sleep(100);
  EXPECT_EQ(SuspendThread(t), 0u);
  bg::clock::WaitForIdle();
  // Read only after the idle wait, so the snapshot is not taken while the thread is still on its
  // way to its next Sleep.
  const int paused = s.ticks;
  Sleep(1000);
  EXPECT_LE(s.ticks, paused + 1);  // at most the pass that was running
  // Set before the resume, so the loop ends at its next check. The join below also keeps `s` alive
  // for as long as the thread uses it.
  s.stop = true;
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  CloseHandle(t);
}

TEST_F(Kernel, MutexIsRecursiveAndOwned) {
  static HANDLE m;
  // Created as owned, then waited for once more: the main thread holds it twice and must release
  // it twice. The third release below fails because nobody owns it by then.
  m = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursion
  // Another thread cannot take it, nor release it.
  EXPECT_EQ(RunThread([](void*) -> DWORD {
              // The error is read before the wait, which could replace it. The three conditions
              // are folded into an exit code of 1 or 0, so the check itself stays in the main
              // thread.
              const BOOL released = ReleaseMutex(m);
              const DWORD err = GetLastError();
              return WaitForSingleObject(m, 200) == WAIT_TIMEOUT && !released && err == ERROR_NOT_OWNER;
            },
                      nullptr),
            1u);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  // This comes last because the thread ends while owning the mutex, and a mutex whose owner ended
  // stays owned.
  EXPECT_EQ(RunThread([](void*) -> DWORD { return WaitForSingleObject(m, 0) == WAIT_OBJECT_0; }, nullptr), 1u);
  CloseHandle(m);
}

TEST_F(Kernel, CriticalSectionHolderMaySleep) {
  // A thread that sleeps while holding the section must not stall virtual time for its waiter.
  static CRITICAL_SECTION cs;
  static int counter;
  counter = 0;
  InitializeCriticalSection(&cs);
  auto worker = [](void*) -> DWORD {
    for (int i = 0; i < 5; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);
      // Read before the sleep and written back after it: if both threads were inside together, one
      // would overwrite the other's step and the total would fall short of 10.
      const int seen = counter;
      Sleep(20);
      counter = seen + 1;
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
    return 0;
  };
  HANDLE a, b;
  const uint64_t start = Now();
  RunThread(worker, nullptr, 0, &a);
  RunThread(worker, nullptr, 0, &b);
  HANDLE both[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(counter, 10);
  // Two threads times five passes times 20 ms is 200 ms when the sleeps run one after another;
  // overlapping sleeps would finish sooner.
  EXPECT_EQ(Now(), start + 200);
  // Succeeds only if the workers' nested enters were all matched by leaves, since this is a
  // different thread.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  CloseHandle(a);
  CloseHandle(b);
}

// The second process of NamedMutexSeenFromAnotherProcess: this program started again with
// BG_TEST_MUTEX_CHILD set answers before any test runs, with 42 when the mutex existed (43
// otherwise). It is no test of its own, so the list of tests holds nothing that only a parent
// can run.
[[maybe_unused]] static const bool s_mutexChild = [] {
  const char* name = std::getenv("BG_TEST_MUTEX_CHILD");
  if (!name)
    return false;
  // Widens one char to one UTF-16 unit, which suits the plain ASCII names used here.
  std::u16string wide(name, name + std::strlen(name));
  HANDLE m = CreateMutexW(nullptr, FALSE, wide.c_str());
  // Ends the process at once, without running the test main or static destructors. 43 also covers
  // a null handle.
  std::_Exit(m && GetLastError() == ERROR_ALREADY_EXISTS ? 42 : 43);
}();

// Returns the child's exit code, or -1 when it could not be started or did not exit normally. The
// child gets a copy of this environment with the one variable added.
static int RunChild(const char* name) {
  std::string env = std::string("BG_TEST_MUTEX_CHILD=") + name;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  // The link is resolved in the new process before its exec, when it still refers to this
  // program's own file.
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()) != 0)
    return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KernelProcess, NamedMutexSeenFromAnotherProcess) {
  EXPECT_EQ(RunChild("GammonClass test"), 43);  // nobody holds it yet
  HANDLE m = CreateMutexW(nullptr, FALSE, u"GammonClass test");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(RunChild("GammonClass test"), 42);
  EXPECT_EQ(RunChild("another name"), 43);
  // A second open in this process sees it too.
  HANDLE again = CreateMutexW(nullptr, FALSE, u"GammonClass test");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);
  // Closing the second handle must not give up the name while `m` is open; only the close after
  // this does, as the final 43 shows.
  EXPECT_EQ(RunChild("GammonClass test"), 42);
  CloseHandle(m);
  EXPECT_EQ(RunChild("GammonClass test"), 43);
}

TEST(KernelProcess, NamedMutexMadeByManyThreadsAtOnce) {
  static std::atomic<int> fresh, existing;
  static HANDLE handles[8];
  fresh = existing = 0;
  HANDLE threads[8];
  for (int i = 0; i < 8; ++i) {
    threads[i] = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          const auto index = reinterpret_cast<intptr_t>(p);
          // Each thread writes only its own slot, so the array needs no lock. The handles stay
          // open until all threads have ended: an early close could let a later thread count as
          // fresh too.
          handles[index] = CreateMutexW(nullptr, FALSE, u"many threads");
          ++(GetLastError() == ERROR_ALREADY_EXISTS ? existing : fresh);
          return 0;
        },
        reinterpret_cast<void*>(static_cast<intptr_t>(i)), 0, nullptr);
  }
  EXPECT_EQ(WaitForMultipleObjects(8, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(existing, 7);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(CloseHandle(handles[i]));
    CloseHandle(threads[i]);
  }
  HANDLE again = CreateMutexW(nullptr, FALSE, u"many threads");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // all closed: gone
  CloseHandle(again);
}

TEST(KernelInfo, MemoryAndTime) {
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  EXPECT_GT(ms.dwTotalPhys, 5u * 1024 * 1024);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwTotalPhys, 0xFFFFFFFFu);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  EXPECT_NE(GetCurrentProcessId(), 0u);
  EXPECT_NE(GetCurrentThreadId(), 0u);

  VirtualTime vt;
  SYSTEMTIME a, b;
  GetSystemTime(&a);
  Sleep(3'600'000);
  GetSystemTime(&b);
  // Adding 24 keeps the difference positive across midnight: from 23 to 0 gives (0 + 24 - 23) % 24
  // = 1.
  EXPECT_EQ((b.wHour + 24 - a.wHour) % 24, 1);
  EXPECT_EQ(b.wMinute, a.wMinute);
  EXPECT_GE(a.wYear, 2024);
}

TEST(KernelInfo, Interlocked) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  // The comparand 9 matches, so 1 is stored while the old 9 is returned. Increment and decrement
  // return the new value instead.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  HLOCAL mem = LocalAlloc(LPTR, 16);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(mem))[15], 0);
  EXPECT_EQ(LocalFree(mem), nullptr);
}
