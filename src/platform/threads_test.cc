#include "platform/threads.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include "support/test_support.h"

namespace {

// DCR_THREADS as given (nullptr: unset) for the scope, as it was after.
class ScopedThreadsVariable {
 public:
  explicit ScopedThreadsVariable(const char* value) {
    const char* old = std::getenv("DCR_THREADS");
    if (old != nullptr) old_ = old, had_ = true;
    set(value);
  }
  ~ScopedThreadsVariable() { set(had_ ? old_.c_str() : nullptr); }

 private:
  static void set(const char* value) {
    if (value == nullptr)
      unsetenv("DCR_THREADS");
    else
      setenv("DCR_THREADS", value, 1);
  }
  std::string old_;
  bool had_ = false;
};

TEST(ThreadCount, RequestThenEnvironmentThenTheCpus) {
  const int cpus = std::clamp(usable_cpus(), 1, kMaxThreads);
  const struct {
    int requested;
    const char* environment;
    int threads;
  } cases[] = {
      {3, nullptr, 3},  {3, "5", 3},        // a request wins
      {0, "5", 5},      {-1, "1", 1},       // then the environment
      {0, nullptr, cpus},                   // then the CPUs
      {0, "0", cpus},   {0, "-2", cpus},    // no positive integer
      {0, "4x", cpus},  {0, " 4", cpus},  {0, "", cpus},
      {0, "100000000000000000000", kMaxThreads},
      {100000, nullptr, kMaxThreads},
  };
  for (const auto& c : cases) {
    ScopedThreadsVariable variable(c.environment);
    EXPECT_EQ(c.threads, thread_count(c.requested))
        << c.requested << " requested, DCR_THREADS "
        << (c.environment ? c.environment : "unset");
  }
}

#if defined(__linux__)
TEST(ThreadCount, OnlyTheCpusOfTheAffinityMask) {
  // As under `taskset -c N`: one CPU of the mask is one thread.
  cpu_set_t mask, one;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof mask, &mask));
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mask)) ++cpu;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  ScopedThreadsVariable unset(nullptr);
  const int threads = thread_count(0);
  sched_setaffinity(0, sizeof mask, &mask);
  EXPECT_EQ(1, threads);
}
#endif

TEST(CpusOfCpuMax, QuotaOverPeriodRoundedUp) {
  const struct {
    const char* text;
    int cpus;
  } cases[] = {
      {"max 100000\n", 0},    {"200000 100000\n", 2}, {"150000 100000\n", 2},
      {"50000 100000\n", 1},  {"1000 100000", 1},     {"100000 0\n", 0},
      {"", 0},                {"garbage", 0},         {"-5 100000", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.cpus, cpus_of_cpu_max(c.text)) << '"' << c.text << '"';
}

void count_up(void* counter) {
  static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

TEST(NativeThreads, EveryThreadStartedRunsOnce) {
  std::atomic<int> counter{0};
  NativeThreads threads;
  ASSERT_EQ(4, threads.start(4, count_up, &counter));
  threads.join();
  EXPECT_EQ(4, counter.load());
}

TEST(NativeThreads, ThreadsTheSystemRefusesAreCountedNotFatal) {
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  // A fresh process: one forked from this one could take the stacks of
  // threads that ran before from the C library's cache.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        refuse_new_threads();
        std::atomic<int> counter{0};
        NativeThreads threads;
        const int started = threads.start(4, count_up, &counter);
        threads.join();
        std::exit(started == 0 && counter.load() == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
