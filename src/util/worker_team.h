// A team of helper threads for one run: started once, given one task after
// another (starting threads anew for every piece of work costs tenths of a
// millisecond each time). The calling thread works beside its helpers.
#ifndef DCR_UTIL_WORKER_TEAM_H_
#define DCR_UTIL_WORKER_TEAM_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/threads.h"

class WorkerTeam {
 public:
  // Starts up to `helpers` helper threads; fewer, down to none, when the
  // system refuses some (helpers() says how many run). Every task of the
  // team is correct with none: the calling thread then does all the work.
  explicit WorkerTeam(int helpers);
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;
  ~WorkerTeam();

  int helpers() const { return helpers_; }

  // Runs task(context) on every helper; finish() waits until all have
  // returned. The calling thread usually runs the task too, in between. The
  // context must live until finish() returns.
  void start(void (*task)(void*), void* context);
  void finish();

  // Runs body(0) ... body(count - 1) on the helpers and the calling thread,
  // each taking the next number in turn; returns when all are done.
  template <class Body>
  void run(std::size_t count, const Body& body) {
    struct Shared {
      const Body& body;
      std::size_t count;
      std::atomic<std::size_t> next{0};
    } shared{body, count};
    const auto task = [](void* context) {
      Shared& s = *static_cast<Shared*>(context);
      for (std::size_t k; (k = s.next.fetch_add(1)) < s.count;) s.body(k);
    };
    if (helpers_ == 0 || count <= 1) {
      task(&shared);
      return;
    }
    start(task, &shared);
    task(&shared);
    finish();
  }

 private:
  static void serve(void* team);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  void (*task_)(void*) = nullptr;
  void* context_ = nullptr;
  int running_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  int helpers_ = 0;
  NativeThreads threads_;  // last: joined first, while the rest still lives
};

#endif  // DCR_UTIL_WORKER_TEAM_H_
