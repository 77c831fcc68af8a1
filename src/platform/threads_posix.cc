// Threads on POSIX systems: pthreads, and on Linux the CPUs of the affinity
// mask and of the cgroup's quota.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/threads.h"

namespace {

#if defined(__linux__)
// The CPUs the cgroup v2 quotas of the process's cgroup and of every cgroup
// above it grant at most; 0 when none is set (or there is no cgroup v2).
int cgroup_cpus() {
  std::FILE* file = std::fopen("/proc/self/cgroup", "r");
  if (file == nullptr) return 0;
  // The unified hierarchy's line: "0::/path".
  std::string path;
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "0::", 3) == 0) {
      path = line + 3;
      while (!path.empty() && (path.back() == '\n' || path.back() == '/'))
        path.pop_back();
      break;
    }
  }
  std::fclose(file);
  int cpus = 0;
  for (;;) {
    std::FILE* cpu_max =
        std::fopen(("/sys/fs/cgroup" + path + "/cpu.max").c_str(), "r");
    if (cpu_max != nullptr) {
      char text[128];
      if (std::fgets(text, sizeof text, cpu_max) != nullptr) {
        const int granted = cpus_of_cpu_max(text);
        if (granted > 0) cpus = cpus == 0 ? granted : std::min(cpus, granted);
      }
      std::fclose(cpu_max);
    }
    if (path.empty()) return cpus;
    path.erase(path.rfind('/'));
  }
}
#endif

extern "C" void* run_thread(void* start) {
  const auto* s = static_cast<const NativeThreads::Start*>(start);
  s->body(s->context);
  return nullptr;
}

}  // namespace

int usable_cpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = sched_getaffinity(0, sizeof set, &set) == 0
                 ? CPU_COUNT(&set)
                 : int(sysconf(_SC_NPROCESSORS_ONLN));
  const int quota = cgroup_cpus();
  if (quota > 0) cpus = std::min(cpus, quota);
  return cpus;
#else
  return int(sysconf(_SC_NPROCESSORS_ONLN));
#endif
}

struct NativeThreads::Handle {
  pthread_t thread;
};

int NativeThreads::start(int count, void (*body)(void*), void* context) {
  if (handles_ != nullptr || count <= 0) return 0;
  handles_ = new (std::nothrow) Handle[std::size_t(count)];
  if (handles_ == nullptr) return 0;
  start_ = {body, context};
  while (started_ < count &&
         pthread_create(&handles_[started_].thread, nullptr, run_thread,
                        &start_) == 0)
    ++started_;
  return started_;
}

void NativeThreads::join() {
  for (int t = 0; t < started_; ++t) pthread_join(handles_[t].thread, nullptr);
  started_ = 0;
  delete[] handles_;
  handles_ = nullptr;
}
