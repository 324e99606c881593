// Kernel objects on pthreads and the platform clock's blocking core; one lock guards all of them.
#include "platform/kernel.h"

#include "platform/clock.h"
#include "platform/data_folder.h"
#include "platform/handle_table.h"
#include "platform/last_error.h"
#include "platform/posix_io.h"
#include "platform/wide_string.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bg::KernelObject;

// Guards the state of every waitable object, so a wait-all can test and take several at once.
std::mutex& SyncLock() {
  // Allocated once and not freed, so threads and destructors that still run while the process
  // exits can lock it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Ids start at 0x1000 and go up by 4. Zero is kept for "no id yet" here and for "no owner" in
// Mutex and CriticalSectionImpl.
std::atomic<DWORD> g_nextThreadId{0x1000};
thread_local DWORD t_threadId = 0;

DWORD ThisThreadId() {
  // Threads not made by CreateThread, such as the main thread, draw their id on first use;
  // ThreadMain stores the id chosen by CreateThread before the routine runs.
  if (t_threadId == 0)
    t_threadId = g_nextThreadId.fetch_add(4);
  return t_threadId;
}

// An object a thread can wait for. Signaled only tests and Take consumes what let the wait
// through; a wait calls both inside one hold of the lock, so no other thread can take the object
// in between.
class Waitable : public KernelObject {
 public:
  // Both called with SyncLock held.
  virtual bool Signaled(DWORD threadId) const = 0;
  virtual void Take(DWORD threadId) = 0;
};

class Event final : public Waitable {
 public:
  Event(bool manual, bool state) : m_manual(manual), m_state(state) {}
  bool Signaled(DWORD) const override { return m_state; }
  void Take(DWORD) override {
    // An auto-reset event lets one wait through per Set, and setting it twice before a wait still
    // lets only one through. A manual one stays set until ResetEvent.
    if (!m_manual)
      m_state = false;
  }
  void Set(bool state) { m_state = state; }

 private:
  const bool m_manual;
  bool m_state;
};

class Semaphore final : public Waitable {
 public:
  Semaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
  bool Signaled(DWORD) const override { return m_count > 0; }
  void Take(DWORD) override { --m_count; }
  bool Release(LONG n, LONG* previous) {
    // Comparing with the room left avoids the overflow that m_count + n could cause. With a
    // maximum of 5 and a count of 3, releasing 3 exceeds the room of 2 and is refused with the
    // count unchanged.
    if (n <= 0 || n > m_maximum - m_count)
      return false;
    if (previous)
      *previous = m_count;
    m_count += n;
    return true;
  }

 private:
  LONG m_count;
  const LONG m_maximum;
};

// A recursive mutex: the owning thread may take it again, and each Take needs its own Release.
// Owner and recursion live in this process; the lock file only records that the name is in use.
class Mutex final : public Waitable {
 public:
  Mutex() = default;
  ~Mutex() override;
  bool Signaled(DWORD threadId) const override { return m_owner == 0 || m_owner == threadId; }
  void Take(DWORD threadId) override {
    m_owner = threadId;
    ++m_recursion;
  }
  bool Release(DWORD threadId) {
    if (m_owner != threadId)
      return false;
    // Taken twice and released once, the mutex still belongs to the thread; the second release
    // frees it.
    if (--m_recursion == 0)
      m_owner = 0;
    return true;
  }

  std::u16string m_name;  // empty for an unnamed mutex
  int m_lockFile = -1;    // shared lock on the name's lock file, held while the mutex exists

 private:
  DWORD m_owner = 0;
  LONG m_recursion = 0;
};

// A thread as a waitable object. Take does nothing, so once the thread has exited every later wait
// on it succeeds. m_suspend is the pause count that ThreadMain hands to the platform clock.
class Thread final : public Waitable {
 public:
  bool Signaled(DWORD) const override { return m_exited; }
  void Take(DWORD) override {}

  std::atomic<LONG> m_suspend{0};
  bool m_exited = false;  // guarded by SyncLock
  DWORD m_exitCode = STILL_ACTIVE;
  DWORD m_id = 0;
  int m_priority = THREAD_PRIORITY_NORMAL;
};

thread_local std::shared_ptr<Thread> t_self;  // the thread object of a thread made by CreateThread

// A pseudo handle that is not in the handle table. LookupThread maps it to t_self, which is null
// on a thread CreateThread did not make, so callers must handle null.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

std::shared_ptr<Thread> LookupThread(HANDLE handle) {
  if (handle == kCurrentThread)
    return t_self;
  return bg::LookupHandleAs<Thread>(handle);
}

// ---- Named mutexes ----

// Named mutexes of this process by name; guarded by SyncLock.
std::map<std::u16string, std::weak_ptr<Mutex>>& NamedMutexes() {
  // The pointers are weak so that the table does not keep a mutex alive; an expired entry reads as
  // null, the same as a missing one.
  static auto* map = new std::map<std::u16string, std::weak_ptr<Mutex>>;
  return *map;
}

// Serialises making and ending named mutexes in this process, so that the lock file's answer
// and the table of names agree. Taken before SyncLock.
std::mutex& NamedCreationLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

Mutex::~Mutex() {
  // An unnamed mutex, or one whose LockName failed, leaves before any lock is taken. CreateMutexW
  // depends on this: it drops such a mutex on its failure path.
  if (m_name.empty())
    return;
  // Neither lock is recursive, so a thread must not drop the last reference to a named mutex while
  // it holds either of them.
  std::lock_guard creation(NamedCreationLock());
  if (m_lockFile >= 0)
    close(m_lockFile);  // drops the shared lock
  std::lock_guard lock(SyncLock());
  auto& named = NamedMutexes();
  auto it = named.find(m_name);
  // CreateMutexW may have stored a new mutex under the same name after this one's last reference
  // went. That entry is not expired and has to stay.
  if (it != named.end() && it->second.expired())
    named.erase(it);
}

int FlockRetry(int fd, int operation) {
  int r;
  do {
    r = flock(fd, operation);
  } while (r != 0 && errno == EINTR);
  return r;
}

// Takes a shared lock on the name's lock file and tells whether another holder had it. The
// guard file serialises the test-and-share step between processes.
bool LockName(const std::u16string& name, int* fdOut, bool* existed) {
  std::optional<std::string> folder = bg::DataFile("locks");
  if (!folder)
    return false;
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "CreateMutexW: mkdir %s: %s\n", folder->c_str(), std::strerror(errno));
    return false;
  }
  std::string file;
  // Letters, digits, '-', '_' and space are kept and other bytes become %XX, so "a/b" gives
  // "a%2Fb.lock" and a slash cannot lead out of the folder. '%' itself becomes "%25", which keeps
  // "a/b" and "a%2Fb" apart.
  for (char c : bg::ToUtf8(name)) {
    // isalnum needs a value in the unsigned char range; a UTF-8 byte above 0x7F would be negative
    // as a signed char.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == ' ') {
      file.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      file += hex;
    }
  }
  const std::string guardPath = *folder + "/.guard";
  const std::string lockPath = *folder + "/" + file + ".lock";
  const int guard = bg::posix::OpenRetry(guardPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (guard < 0) {
    std::fprintf(stderr, "CreateMutexW: open %s: %s\n", guardPath.c_str(), std::strerror(errno));
    return false;
  }
  const int fd = bg::posix::OpenRetry(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // From here until LOCK_UN one process at a time tests and shares a name. This order matters
  // because flock does not convert an exclusive lock to a shared one in one step: without the
  // guard a second process could slip in and also believe it was first.
  bool ok = fd >= 0 && FlockRetry(guard, LOCK_EX) == 0;
  if (ok) {
    *existed = FlockRetry(fd, LOCK_EX | LOCK_NB) != 0;
    // The exclusive attempt above fails when another descriptor holds the shared lock, which means
    // the name exists. Either way this ends with a shared lock, so later openers see this holder
    // too.
    ok = FlockRetry(fd, LOCK_SH) == 0;
    FlockRetry(guard, LOCK_UN);
  }
  if (!ok)
    std::fprintf(stderr, "CreateMutexW: lock %s: %s\n", lockPath.c_str(), std::strerror(errno));
  // Closing the guard also drops its lock. fd stays open on success, since closing it would give
  // up the shared lock; ~Mutex closes it.
  close(guard);
  if (!ok) {
    if (fd >= 0)
      close(fd);
    return false;
  }
  *fdOut = fd;
  return true;
}

// ---- Critical sections ----

struct CriticalSectionImpl {
  // Held only while the fields are read or changed, not while the section is owned. Ownership is
  // the owner and recursion pair, so a thread that waits for the section does so in the platform
  // clock and not on this mutex.
  std::mutex mutex;
  DWORD owner = 0;  // fields guarded by mutex
  LONG recursion = 0;
  // Threads blocked in EnterCriticalSection; LeaveCriticalSection skips the wake when it is zero.
  int waiters = 0;
};

// ---- Thread start ----

struct ThreadStart {
  // This reference keeps the Thread object alive even if the creator closes its handle before the
  // thread runs.
  std::shared_ptr<Thread> self;
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
};

void* ThreadMain(void* arg) {
  // The thread owns the start record from here and frees it on return.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  // Turns the count reserved by CreateThread into this thread's own; UncountThisThread below gives
  // it back.
  bg::clock::CountThisThreadReserved();
  t_threadId = start->self->m_id;
  t_self = start->self;
  bg::clock::SetThisThreadPauseCount(&start->self->m_suspend);
  // A thread created suspended waits here (as paused) until its first resume.
  bg::clock::BlockUntil([] { return true; }, bg::clock::kForever);
  const DWORD code = start->routine(start->parameter);
  // The clock must let go of m_suspend before the last references to the Thread object can go, or
  // it would keep a pointer into freed memory.
  bg::clock::SetThisThreadPauseCount(nullptr);
  bg::clock::UncountThisThread();
  {
    std::lock_guard lock(SyncLock());
    // Code and flag change under one lock, so a thread that sees the exit also sees the final
    // code. The wake follows the unlock, because the woken waits take this lock to test again.
    start->self->m_exitCode = code;
    start->self->m_exited = true;
  }
  bg::clock::WakeWaiters();
  t_self.reset();
  return nullptr;
}

// Turns handles into shared pointers, which keep the objects alive for the whole wait even if
// another thread closes a handle meanwhile. One bad handle fails the call, and the current-thread
// pseudo handle counts as bad here.
bool WaitablesOf(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<Waitable>>* out) {
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<Waitable> w =
        handles[i] == kCurrentThread ? nullptr : bg::LookupHandleAs<Waitable>(handles[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    out->push_back(std::move(w));
  }
  return true;
}

}  // namespace

// ---- Threads ----

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto self = std::make_shared<Thread>();
  // The id is drawn here and not in the new thread, so it can be returned to the caller before
  // that thread has run.
  self->m_id = g_nextThreadId.fetch_add(4);
  // A count of 1 holds ThreadMain before the routine until one ResumeThread brings it to zero.
  self->m_suspend = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
  HANDLE handle = bg::InsertHandle(self);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const SIZE_T minimum = 1u << 20;
  const long page = sysconf(_SC_PAGESIZE);
  SIZE_T size = std::max(stackSize, minimum);
  // Rounds up to whole pages, as some systems refuse other stack sizes. With 4096-byte pages, a
  // request of 1100000 becomes 269 pages, 1101824 bytes.
  size = (size + static_cast<SIZE_T>(page) - 1) / static_cast<SIZE_T>(page) * static_cast<SIZE_T>(page);
  pthread_attr_setstacksize(&attr, size);
  // Nobody joins these threads; their end is learned by waiting on the Thread object.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* arg = new ThreadStart{self, start, parameter};
  // Reserved before pthread_create, so the count already includes the thread when it first runs.
  // If the start fails, CancelReservedCount must undo it.
  bg::clock::ReserveCount();
  pthread_t tid;
  const int err = pthread_create(&tid, &attr, ThreadMain, arg);
  pthread_attr_destroy(&attr);
  // pthread_create returns the error number and does not set errno. On failure arg is still ours
  // to delete; on success ThreadMain owns it and it must not be touched here.
  if (err != 0) {
    bg::clock::CancelReservedCount();
    delete arg;
    bg::RemoveHandle(handle);
    std::fprintf(stderr, "CreateThread: pthread_create: %s\n", std::strerror(err));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId)
    *threadId = self->m_id;
  return handle;
}

DWORD SuspendThread(HANDLE thread) {
  std::shared_ptr<Thread> t = LookupThread(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  // Returns the count before the call, so 0 means the thread was not suspended. Calls nest: two
  // suspends need two resumes.
  return static_cast<DWORD>(t->m_suspend.fetch_add(1));
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<Thread> t = LookupThread(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  LONG previous = t->m_suspend.load();
  // A failed exchange reloads previous. The loop stops at zero, so resuming a thread that is not
  // suspended changes nothing and returns 0.
  while (previous > 0 && !t->m_suspend.compare_exchange_weak(previous, previous - 1)) {
  }
  // Only the step from 1 to 0 lets the thread go on; from 2 to 1 it stays paused and a wake would
  // be pointless.
  if (previous == 1)
    bg::clock::WakeWaiters();
  return static_cast<DWORD>(previous);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<Thread> t = LookupThread(thread);
  if (!t || !exitCode) {
    // A bad handle is reported ahead of a null exitCode.
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(SyncLock());
  *exitCode = t->m_exited ? t->m_exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (thread == kCurrentThread && !t_self)
    return TRUE;  // a thread we did not make (the main thread): nothing to remember
  std::shared_ptr<Thread> t = LookupThread(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The value is only remembered for GetThreadPriority; scheduling does not change.
  t->m_priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == kCurrentThread && !t_self)
    return THREAD_PRIORITY_NORMAL;
  std::shared_ptr<Thread> t = LookupThread(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0x7FFFFFFF;  // THREAD_PRIORITY_ERROR_RETURN
  }
  return t->m_priority;
}

HANDLE GetCurrentThread() {
  return kCurrentThread;
}

DWORD GetCurrentThreadId() {
  return ThisThreadId();
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}

// ---- Events, semaphores, mutexes ----

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
  // The name is ignored, so each call makes a new event, and the cleared error tells a caller who
  // checks for ERROR_ALREADY_EXISTS that it is new.
  SetLastError(ERROR_SUCCESS);
  return bg::InsertHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

static BOOL SetEventState(HANDLE handle, bool state) {
  std::shared_ptr<Event> e = bg::LookupHandleAs<Event>(handle);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(SyncLock());
    e->Set(state);
  }
  // Clearing an event cannot let a wait through, so only setting wakes. The lock is released first
  // because the waits need it to test again.
  if (state)
    bg::clock::WakeWaiters();
  return TRUE;
}

BOOL SetEvent(HANDLE event) {
  return SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event) {
  return SetEventState(event, false);
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return bg::InsertHandle(std::make_shared<Semaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  std::shared_ptr<Semaphore> s = bg::LookupHandleAs<Semaphore>(semaphore);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(SyncLock());
    // A refused release leaves both the count and *previousCount untouched.
    if (!s->Release(releaseCount, previousCount)) {
      SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  }
  // The wake hands out nothing by itself: the waits test again and take units while the count
  // lasts, and the others go back to sleep.
  bg::clock::WakeWaiters();
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  std::shared_ptr<Mutex> mutex;
  bool existed = false;
  if (name && *name) {
    const std::u16string key(name);
    // Held over the lookup, LockName and the insertion, so two threads opening the same new name
    // end up with one object.
    std::lock_guard creation(NamedCreationLock());
    {
      std::lock_guard lock(SyncLock());
      // operator[] adds an empty entry for a new name, and lock() on it gives null just as on an
      // expired one.
      mutex = NamedMutexes()[key].lock();
    }
    if (mutex) {
      existed = true;  // already open in this process
    } else {
      mutex = std::make_shared<Mutex>();
      if (!LockName(key, &mutex->m_lockFile, &existed)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;  // m_name still empty: the destructor leaves the tables alone
      }
      mutex->m_name = key;
      std::lock_guard lock(SyncLock());
      NamedMutexes()[key] = mutex;
    }
  } else {
    mutex = std::make_shared<Mutex>();
  }
  // An existing mutex is not taken even if the caller asked for ownership; the caller has to wait
  // for it.
  if (initialOwner && !existed) {
    std::lock_guard lock(SyncLock());
    mutex->Take(ThisThreadId());
  }
  HANDLE handle = bg::InsertHandle(mutex);
  // Set last, so that no earlier call can overwrite it. An existing name still yields a valid
  // handle, and only this code tells the two cases apart.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  std::shared_ptr<Mutex> m = bg::LookupHandleAs<Mutex>(mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(SyncLock());
    if (!m->Release(ThisThreadId())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  // Also wakes when an outer level of recursion remains; the waits then find the mutex still owned
  // and sleep on.
  bg::clock::WakeWaiters();
  return TRUE;
}

// ---- Waits ----

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  if (!WaitablesOf(count, handles, &objects))
    return WAIT_FAILED;
  // Wait-all refuses duplicates because the test and the take are separate passes: a semaphore
  // with count 1 listed twice would pass both tests and then be taken down to -1.
  if (waitAll) {
    for (DWORD i = 0; i < count; ++i)
      for (DWORD j = i + 1; j < count; ++j)
        if (objects[i] == objects[j]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  }
  // Read once for the mutexes, whose test depends on who is asking: one owned by this thread
  // counts as signaled.
  const DWORD self = ThisThreadId();
  DWORD result = WAIT_TIMEOUT;
  const bool done = bg::clock::BlockUntil(
      [&] {
        std::lock_guard lock(SyncLock());
        // Nothing is taken until every object is signaled, so a waiting thread does not sit on
        // some objects while it needs the others, which could deadlock two such waits.
        if (waitAll) {
          for (auto& o : objects)
            if (!o->Signaled(self))
              return false;
          for (auto& o : objects)
            o->Take(self);
          result = WAIT_OBJECT_0;
          return true;
        }
        // The lowest index wins. If objects 1 and 2 are signaled, the result is WAIT_OBJECT_0 + 1
        // and object 2 keeps its state.
        for (DWORD i = 0; i < count; ++i) {
          if (objects[i]->Signaled(self)) {
            objects[i]->Take(self);
            result = WAIT_OBJECT_0 + i;
            return true;
          }
        }
        return false;
      },
      bg::clock::DeadlineAfter(timeoutMs));
  // On a timeout the condition did not succeed, so no object was taken.
  return done ? result : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  // Only the handle goes; the object lives while another reference remains. A running thread holds
  // its own Thread object, so closing its handle does not stop it.
  if (!bg::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- Critical sections ----

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // Each section needs this call before its first use and DeleteCriticalSection at the end to free
  // the block.
  section->impl = new CriticalSectionImpl;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<CriticalSectionImpl*>(section->impl);
  section->impl = nullptr;
}

// The caller must hold cs->mutex. An owner of 0 means free; entry by the owner only raises
// recursion, and each entry needs its own leave.
static bool TryEnter(CriticalSectionImpl* cs, DWORD self) {
  if (cs->owner != 0 && cs->owner != self)
    return false;
  cs->owner = self;
  ++cs->recursion;
  return true;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  auto* cs = static_cast<CriticalSectionImpl*>(section->impl);
  const DWORD self = ThisThreadId();
  {
    std::lock_guard lock(cs->mutex);
    if (TryEnter(cs, self))
      return;
    // Counted in the same hold of the mutex as the failed attempt, so the owner cannot leave in
    // between and miss this waiter.
    ++cs->waiters;
  }
  bg::clock::BlockUntil(
      [&] {
        std::lock_guard lock(cs->mutex);
        // Being woken grants nothing: the thread competes again and goes on waiting if another one
        // entered first.
        if (!TryEnter(cs, self))
          return false;
        --cs->waiters;
        return true;
      },
      bg::clock::kForever);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  auto* cs = static_cast<CriticalSectionImpl*>(section->impl);
  std::lock_guard lock(cs->mutex);
  return TryEnter(cs, ThisThreadId()) ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  auto* cs = static_cast<CriticalSectionImpl*>(section->impl);
  bool wake = false;
  {
    std::lock_guard lock(cs->mutex);
    if (cs->owner != ThisThreadId())
      return;  // not the owner: ignored
    if (--cs->recursion == 0) {
      cs->owner = 0;
      // Read under the mutex but acted on after its release, because a woken thread locks it to
      // try again.
      wake = cs->waiters > 0;
    }
  }
  if (wake)
    bg::clock::WakeWaiters();
}

// ---- Interlocked ----

LONG InterlockedIncrement(LONG volatile* value) {
  // Returns the new value, as InterlockedDecrement does; InterlockedExchange and
  // InterlockedExchangeAdd return the old one.
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin stores the current value in comparand, and on a match comparand
  // already equals it, so returning comparand gives the old value in both cases.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- Time and memory ----

// Wall-clock milliseconds since 1970: real, or in virtual time the last real reading moved on
// by the platform clock.
static int64_t WallMs() {
  static std::mutex mutex;
  static bool haveBase = false;  // guarded by mutex
  static int64_t baseWall = 0;
  static uint64_t basePlatform = 0;
  std::lock_guard lock(mutex);
  const uint64_t platform = bg::clock::Now();
  // In real time the base is read afresh on each call, so the sum below adds zero. In virtual time
  // it stays put: with basePlatform 500 and a clock at 2000, the result is baseWall + 1500.
  if (!bg::clock::IsVirtualTime() || !haveBase) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    baseWall = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    basePlatform = platform;
    haveBase = true;
  }
  return baseWall + static_cast<int64_t>(platform - basePlatform);
}

static void FillSystemTime(LPSYSTEMTIME out, bool local) {
  const int64_t ms = WallMs();
  const time_t seconds = static_cast<time_t>(ms / 1000);
  tm parts;
  if (local)
    localtime_r(&seconds, &parts);
  else
    gmtime_r(&seconds, &parts);
  // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
  // from 1.
  out->wYear = static_cast<WORD>(parts.tm_year + 1900);
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  // Taken from the same reading as the seconds, so the two cannot disagree across a second
  // boundary.
  out->wMilliseconds = static_cast<WORD>(ms % 1000);
}

void GetLocalTime(LPSYSTEMTIME time) {
  FillSystemTime(time, true);
}

void GetSystemTime(LPSYSTEMTIME time) {
  FillSystemTime(time, false);
}

// Sizes from 4 GB up are reported as 4294967295 bytes; a plain cast to a 32-bit type would wrap 8
// GB to 0.
static SIZE_T Cap32(unsigned long long bytes) {
  return static_cast<SIZE_T>(std::min<unsigned long long>(bytes, 0xFFFFFFFFull));
}

// A "Name: value kB" line of a /proc file, in bytes; 0 when missing.
static unsigned long long ProcValue(const char* file, const char* name) {
  std::ifstream in(file);
  std::string key;
  unsigned long long value;
  std::string unit;
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == name)
      return value * (unit.find("kB") != std::string::npos ? 1024ull : 1ull);
  }
  return 0;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  struct sysinfo info;
  sysinfo(&info);
  // sysinfo gives its sizes in units of mem_unit bytes, so each must be multiplied; a unit of 0 is
  // read as 1.
  const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
  const unsigned long long totalPhys = info.totalram * unit;
  unsigned long long availPhys = ProcValue("/proc/meminfo", "MemAvailable:");
  if (availPhys == 0)
    availPhys = (info.freeram + info.bufferram) * unit;
  rlimit as;
  unsigned long long totalVirtual = 1ull << 47;
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    totalVirtual = as.rlim_cur;
  const unsigned long long usedVirtual = ProcValue("/proc/self/status", "VmSize:");
  status->dwLength = sizeof(MEMORYSTATUS);
  // The load is a percentage: 8 GB in total with 2 GB available gives 75. Capping the available
  // size at the total keeps the unsigned subtraction from wrapping.
  status->dwMemoryLoad = totalPhys ? static_cast<DWORD>((totalPhys - std::min(availPhys, totalPhys)) * 100 / totalPhys) : 0;
  status->dwTotalPhys = Cap32(totalPhys);
  status->dwAvailPhys = Cap32(availPhys);
  status->dwTotalPageFile = Cap32(info.totalswap * unit);
  status->dwAvailPageFile = Cap32(info.freeswap * unit);
  status->dwTotalVirtual = Cap32(totalVirtual);
  status->dwAvailVirtual = Cap32(totalVirtual - std::min(usedVirtual, totalVirtual));
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A request for zero bytes still allocates one, so a null result means failure and nothing else.
  void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HLOCAL>(memory);
}

HLOCAL LocalFree(void* memory) {
  // Takes blocks from LocalAlloc; null is allowed and does nothing. The null returned means
  // success.
  std::free(memory);
  return nullptr;
}
