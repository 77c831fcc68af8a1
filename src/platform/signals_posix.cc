#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/signals.h"

namespace {

// Where the armed run stands; the handler and the run thread both change it.
enum RunStage : int {
  kIdle,         // no run: the signals act as they always do
  kPreparing,    // handlers in place, no temporary file yet: a signal waits
  kRunning,      // a signal ends the run
  kClosing,      // the output is being put in place: a signal waits
  kInterrupted,  // a signal is ending the program
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free,
              "the handler may only touch lock-free atomics");
std::atomic<int> stage{kIdle};
std::atomic<int> held_signal{0};
std::atomic<const char*> temporary{nullptr};
// Set before the handlers are installed, read-only while they are.
const char* report_bytes = nullptr;
std::size_t report_size = 0;
std::FILE* console = nullptr;
int console_fd = -1;
pthread_t run_thread;
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];

// What the handler calls: async-signal-safe, but for ftrylockfile (below).

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the console is gone: nothing more to say
    bytes += n;
    size -= std::size_t(n);
  }
}

// Waits until no other thread is writing to the console stream, and keeps
// it so: what the run wrote before stays whole and ahead of the report, and
// nothing follows it (a helper thread of the single-file run writes the
// progress lines). ftrylockfile is not on POSIX's list, but glibc's only
// tries an atomic word and never waits; a lock that the interrupted thread
// holds is its own to take again. The wait is bounded: that thread may have
// been stopped halfway through taking the lock.
void stop_console_writers() {
  const timespec pause = {0, 1000000};  // 1 ms
  for (int k = 0; k < 5000 && ftrylockfile(console) != 0; ++k)
    nanosleep(&pause, nullptr);
}

// Removes the temporary file, reports and raises the signal with its
// default action. In a handler the signal is blocked until it returns; the
// program ends then.
void end_run(int signal_number) {
  const char* name = temporary.load();
  if (name != nullptr) unlink(name);
  stop_console_writers();
  write_all(console_fd, report_bytes, report_size);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

extern "C" void on_signal(int signal_number) {
  const int saved_errno = errno;
  if (!pthread_equal(pthread_self(), run_thread)) {
    // A helper thread of the run: the run thread acts, so that the stage
    // only ever changes on one thread.
    pthread_kill(run_thread, signal_number);
  } else {
    int expected = kRunning;
    if (stage.compare_exchange_strong(expected, kInterrupted))
      end_run(signal_number);
    else if (expected == kPreparing || expected == kClosing)
      held_signal.store(signal_number);
  }
  errno = saved_errno;
}

}  // namespace

void ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void arm_interruption(std::string_view report, std::FILE* console_stream,
                      int descriptor) {
  report_bytes = report.data();
  report_size = report.size();
  console = console_stream;
  console_fd = descriptor;
  run_thread = pthread_self();
  temporary.store(nullptr);
  held_signal.store(0);
  stage.store(kPreparing);
  struct sigaction action = {};
  action.sa_handler = on_signal;
  // SA_RESTART: a signal that is only held must not fail a read or a write.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kSignals)
    sigaddset(&action.sa_mask, signal_number);
  for (int k = 0; k < kSignalCount; ++k) {
    installed[k] = sigaction(kSignals[k], nullptr, &previous[k]) == 0 &&
                   previous[k].sa_handler != SIG_IGN &&
                   sigaction(kSignals[k], &action, nullptr) == 0;
  }
}

void interruption_removes(const StagedOutput& output) {
  temporary.store(output.temporary_name.c_str());
  stage.store(kRunning);
  const int signal_number = held_signal.exchange(0);
  int expected = kRunning;
  if (signal_number != 0 &&
      stage.compare_exchange_strong(expected, kInterrupted))
    end_run(signal_number);
}

void hold_interruption() { stage.store(kClosing); }

void release_interruption() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (installed[k]) sigaction(kSignals[k], &previous[k], nullptr);
  }
  stage.store(kIdle);
  temporary.store(nullptr);
  const int signal_number = held_signal.exchange(0);
  if (signal_number != 0) raise(signal_number);
}
