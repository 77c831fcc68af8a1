// Threads on Windows: _beginthreadex, and the CPUs of the process affinity
// mask.
#include <process.h>
#include <windows.h>

#include <bit>
#include <cstdint>
#include <new>

#include "platform/threads.h"

namespace {

unsigned __stdcall run_thread(void* start) {
  const auto* s = static_cast<const NativeThreads::Start*>(start);
  s->body(s->context);
  return 0;
}

}  // namespace

int usable_cpus() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
      process != 0)
    return std::popcount(std::uint64_t(process));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return int(info.dwNumberOfProcessors);
}

struct NativeThreads::Handle {
  HANDLE thread;
};

int NativeThreads::start(int count, void (*body)(void*), void* context) {
  if (handles_ != nullptr || count <= 0) return 0;
  handles_ = new (std::nothrow) Handle[std::size_t(count)];
  if (handles_ == nullptr) return 0;
  start_ = {body, context};
  while (started_ < count) {
    const std::uintptr_t thread =
        _beginthreadex(nullptr, 0, run_thread, &start_, 0, nullptr);
    if (thread == 0) break;
    handles_[started_++].thread = reinterpret_cast<HANDLE>(thread);
  }
  return started_;
}

void NativeThreads::join() {
  for (int t = 0; t < started_; ++t) {
    WaitForSingleObject(handles_[t].thread, INFINITE);
    CloseHandle(handles_[t].thread);
  }
  started_ = 0;
  delete[] handles_;
  handles_ = nullptr;
}
