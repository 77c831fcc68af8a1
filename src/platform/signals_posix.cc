#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <exception>

#include "platform/signals.h"

namespace {

// Where the armed run stands; the handler and the run thread both change it.
enum RunStage : int {
  kIdle,         // no run: the signals act as they always do
  kRunning,      // a signal ends the run
  kHeld,         // a temporary file is being created or the outputs put in
                 // place: a signal waits
  kInterrupted,  // a signal is ending the program
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free,
              "the handler may only touch lock-free atomics");
std::atomic<int> stage{kIdle};
std::atomic<int> held_signal{0};
// The temporary files named so far; the handler reads as many as the count
// says, and each is stored before the count grows.
std::atomic<const char*> temporaries[kMaxTemporaries];
std::atomic<int> temporary_count{0};
// Set before the handlers are installed, read-only while they are.
RunReports armed;
pthread_t run_thread;
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];
// SIGPIPE was ignored when the program began (ignore_write_signals).
bool pipe_signal_ignored = false;
// The last resort's report when no run is armed.
std::string_view resort_report;
int resort_fd = 2;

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
void stop_console_writers(std::FILE* console) {
  if (console == nullptr) return;
  const timespec pause = {0, 1000000};  // 1 ms
  for (int k = 0; k < 5000 && ftrylockfile(console) != 0; ++k)
    nanosleep(&pause, nullptr);
}

void remove_temporaries() {
  const int count = temporary_count.load();
  for (int k = 0; k < count && k < kMaxTemporaries; ++k) {
    const char* name = temporaries[k].load();
    if (name != nullptr) unlink(name);
  }
}

// Removes the temporary files, reports and raises the signal with its
// default action. In a handler the signal is blocked until it returns; the
// program ends then.
void end_run(int signal_number) {
  remove_temporaries();
  stop_console_writers(armed.console);
  write_all(armed.descriptor, armed.interrupted.data(),
            armed.interrupted.size());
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
    else if (expected == kHeld)
      held_signal.store(signal_number);
  }
  errno = saved_errno;
}

// std::terminate's handler: an allocation that failed where nothing expects
// it (std::bad_alloc with no one to catch it, or no memory left to throw
// it), on any thread.
[[noreturn]] void on_terminate() {
  const bool run = stage.load() != kIdle;
  if (run) remove_temporaries();
  const std::string_view report = run ? armed.no_memory : resort_report;
  const int fd = run ? armed.descriptor : resort_fd;
  if (run) stop_console_writers(armed.console);
  write_all(fd, report.data(), report.size());
  _exit(1);
}

}  // namespace

void ignore_write_signals() {
  pipe_signal_ignored = signal(SIGPIPE, SIG_IGN) == SIG_IGN;
  signal(SIGXFSZ, SIG_IGN);
}

void end_if_reader_gone(std::FILE* stream) {
  const int fd = fileno(stream);
  struct stat info;
  if (pipe_signal_ignored || fd < 0 || fstat(fd, &info) != 0 ||
      !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
    return;
  // A pipe without a reader polls as an error, a socket whose peer shut
  // down as hung up; neither waits.
  pollfd look = {fd, POLLOUT, 0};
  if (poll(&look, 1, 0) != 1 || (look.revents & (POLLERR | POLLHUP)) == 0)
    return;
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
}

void arm_interruption(const RunReports& reports) {
  armed = reports;
  run_thread = pthread_self();
  temporary_count.store(0);
  held_signal.store(0);
  stage.store(kRunning);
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

void hold_interruption() { stage.store(kHeld); }

void interruption_removes(const StagedOutput& output) {
  const int k = temporary_count.load();
  temporaries[k].store(output.temporary_name.c_str());
  temporary_count.store(k + 1);
}

void resume_interruption() {
  stage.store(kRunning);
  const int signal_number = held_signal.exchange(0);
  int expected = kRunning;
  if (signal_number != 0 &&
      stage.compare_exchange_strong(expected, kInterrupted))
    end_run(signal_number);
}

void forget_temporaries() { temporary_count.store(0); }

void release_interruption() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (installed[k]) sigaction(kSignals[k], &previous[k], nullptr);
  }
  temporary_count.store(0);
  stage.store(kIdle);
  const int signal_number = held_signal.exchange(0);
  if (signal_number != 0) raise(signal_number);
}

void install_last_resort(std::string_view no_memory, int descriptor) {
  resort_report = no_memory;
  resort_fd = descriptor;
  std::set_terminate(on_terminate);
}
