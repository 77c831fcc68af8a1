// The parts of the thread policy that are the same on every system.
#include <algorithm>
#include <cstdlib>

#include "platform/threads.h"

namespace {

// A positive integer of decimal digits, at most kMaxThreads; 0 otherwise.
int positive_count(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = std::min<long>(value * 10 + (*c - '0'), kMaxThreads);
  }
  return int(value);
}

}  // namespace

int thread_count(int requested) {
  if (requested > 0) return std::min(requested, kMaxThreads);
  const int from_environment = positive_count(std::getenv("DCR_THREADS"));
  if (from_environment > 0) return from_environment;
  return std::clamp(usable_cpus(), 1, kMaxThreads);
}

int cpus_of_cpu_max(const char* text) {
  // "quota period", or "max period" for no quota.
  char* end = nullptr;
  const long long quota = std::strtoll(text, &end, 10);
  if (end == text || quota <= 0) return 0;
  const char* period_text = end;
  const long long period = std::strtoll(period_text, &end, 10);
  if (end == period_text || period <= 0) return 0;
  const long long cpus = (quota + period - 1) / period;
  return int(std::min<long long>(cpus, kMaxThreads));
}
