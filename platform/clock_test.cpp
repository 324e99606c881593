// Tests of the platform clock: virtual time, blocked-thread accounting, waits and the guard.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace bg::clock;

namespace {

// Runs `body` on a std::thread that counts for the virtual clock, as CreateThread's threads do.
std::thread CountedThread(std::function<void()> body) {
  ReserveCount();
  return std::thread([body = std::move(body)] {
    CountThisThreadReserved();
    body();
  });
}

}  // namespace

TEST(Clock, VirtualSleepCostsNoRealTime) {
  VirtualTime vt;
  Guard guard("virtual sleep", 0, 5000);
  const DWORD start = GetTickCount();
  const auto realStart = std::chrono::steady_clock::now();
  Sleep(60'000);
  EXPECT_EQ(GetTickCount() - start, 60'000u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}

TEST(Clock, TickCountWrapsAt32Bits) {
  VirtualTime vt(0xFFFFFFFFull - 10);
  Sleep(20);
  EXPECT_EQ(GetTickCount(), 9u);
  EXPECT_EQ(Now(), 0x100000009ull);
}

TEST(Clock, RunningThreadHoldsTime) {
  VirtualTime vt;
  Guard guard("running thread", 0, 5000);
  const uint64_t start = Now();
  std::atomic<bool> mainSleeping{false};
  uint64_t seenWhileRunning = 0;
  uint64_t workerWoke = 0;
  std::thread worker = CountedThread([&] {
    // Busy for a while in real time: the main thread's sleep must not move the clock meanwhile.
    while (!mainSleeping)
      std::this_thread::yield();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    seenWhileRunning = Now();
    Sleep(50);
    workerWoke = Now();
  });
  mainSleeping = true;
  Sleep(100);
  const uint64_t mainWoke = Now();
  worker.join();
  EXPECT_EQ(seenWhileRunning, start);
  EXPECT_EQ(workerWoke, start + 50);
  EXPECT_EQ(mainWoke, start + 100);
}

TEST(Clock, SleepersWakeInDeadlineOrder) {
  VirtualTime vt;
  Guard guard("deadline order", 0, 5000);
  const uint64_t start = Now();
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int ms : {300, 100, 200})
    threads.push_back(CountedThread([&, ms] {
      Sleep(ms);
      std::lock_guard lock(mutex);
      order.push_back(ms);
      EXPECT_EQ(Now(), start + ms);
      ++done;
      WakeWaiters();
    }));
  // The main thread counts too: it must block through the clock (a plain join would hold time).
  BlockUntil([&] { return done == 3; }, kForever);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(order, (std::vector<int>{100, 200, 300}));
}

TEST(Clock, AdvanceWakesOnlyDueSleepers) {
  VirtualTime vt;
  Guard guard("advance", 0, 5000);
  std::atomic<bool> woke{false};
  std::thread sleeper = CountedThread([&] {
    Sleep(1000);
    woke = true;
  });
  WaitForIdle();
  Advance(999);
  WaitForIdle();
  EXPECT_FALSE(woke);
  Advance(1);
  WaitForIdle();
  EXPECT_TRUE(woke);
  sleeper.join();
}

TEST(Clock, WakeFromUncountedThreadEndsWait) {
  VirtualTime vt;
  Guard guard("wake", 0, 5000);
  const uint64_t start = Now();
  std::atomic<bool> flag{false};
  std::thread poller([&] {  // not counted, like a socket poller
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    flag = true;
    WakeWaiters();
  });
  EXPECT_TRUE(BlockUntil([&] { return flag.load(); }, kForever));
  EXPECT_EQ(Now(), start);
  poller.join();
  // A poll with a past deadline evaluates once and reports the time-out.
  EXPECT_FALSE(BlockUntil([] { return false; }, Now()));
}

TEST(Clock, TimedOutWaitReturnsFalseAtItsDeadline) {
  VirtualTime vt;
  const uint64_t start = Now();
  EXPECT_FALSE(BlockUntil([] { return false; }, DeadlineAfter(250)));
  EXPECT_EQ(Now(), start + 250);
}

TEST(Clock, RealTimeContinuesFromVirtual) {
  uint64_t virtualEnd;
  {
    VirtualTime vt;
    Sleep(3'600'000);
    virtualEnd = Now();
  }
  EXPECT_GE(Now(), virtualEnd);
  const uint64_t before = Now();
  Sleep(2);
  EXPECT_GE(Now(), before + 2);
}

TEST(Clock, PausedThreadStopsAtItsNextWait) {
  VirtualTime vt;
  Guard guard("pause", 0, 5000);
  std::atomic<LONG> pauseCount{1};
  std::atomic<int> stage{0};
  std::thread t = CountedThread([&] {
    SetThisThreadPauseCount(&pauseCount);
    // Even a ready predicate is not evaluated while paused.
    BlockUntil([&] { return ++stage > 0; }, kForever);
    SetThisThreadPauseCount(nullptr);
  });
  Advance(10'000);
  WaitForIdle();
  EXPECT_EQ(stage, 0);
  pauseCount = 0;
  WakeWaiters();
  t.join();
  EXPECT_EQ(stage, 1);
}

TEST(ClockDeathTest, GuardFailsAWaitThatNeverEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        VirtualTime vt;
        Guard guard("endless wait", 0, 50);
        BlockUntil([] { return false; }, kForever);
      },
      "endless wait: still waiting");
  EXPECT_DEATH(
      {
        VirtualTime vt;
        Guard guard("late event", 1000, 0);
        Sleep(5000);
      },
      "late event: still waiting");
}
