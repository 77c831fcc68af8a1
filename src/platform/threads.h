// Threads of the system: how many a run may use, and starting them without
// ever aborting when the system refuses one.
#ifndef DCR_PLATFORM_THREADS_H_
#define DCR_PLATFORM_THREADS_H_

// The most threads a run uses, whatever it is asked for.
inline constexpr int kMaxThreads = 256;

// The threads a run may use, the calling thread included:
//   requested > 0   that many (a command-line option)
//   otherwise       DCR_THREADS when the environment holds a positive
//                   integer there; otherwise the CPUs the process may run
//                   on: on Linux those of its affinity mask, fewer when a
//                   cgroup v2 CPU quota of its cgroup (or of one above it)
//                   grants less (quota / period, rounded up); on Windows
//                   those of the process affinity mask
//   returns 1 ... kMaxThreads
int thread_count(int requested);

// The CPUs the process may run on, by the system's accounting (above).
int usable_cpus();

// The CPUs that the text of a cgroup v2 cpu.max file grants: "max" and a
// period grant no limit (0); "quota period" grants quota / period, rounded
// up; anything else is no limit (0).
int cpus_of_cpu_max(const char* text);

// Threads started together, each running body(context), and joined
// together.
class NativeThreads {
 public:
  NativeThreads() = default;
  NativeThreads(const NativeThreads&) = delete;
  NativeThreads& operator=(const NativeThreads&) = delete;
  ~NativeThreads() { join(); }

  // Starts up to `count` threads (at most once per object).
  //   returns how many started: fewer, down to none, when the system
  //   refuses a thread or the memory for the handles
  int start(int count, void (*body)(void*), void* context);

  // Waits until every thread started has returned.
  void join();

  // What every thread runs.
  struct Start {
    void (*body)(void*) = nullptr;
    void* context = nullptr;
  };

 private:
  struct Handle;  // the system's handle of a thread

  Start start_;
  Handle* handles_ = nullptr;
  int started_ = 0;
};

#endif  // DCR_PLATFORM_THREADS_H_
