#include "util/ordered_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr int kMaxStages = 8;

// One stage of one item, taken by a thread.
struct Task {
  int stage;
  std::size_t item;
};

// The state of a run of the pipeline; every member is guarded by `mutex`.
class Scheduler {
 public:
  Scheduler(const PipelineShape& shape, const PipelineWork& work)
      : shape_(shape),
        work_(work),
        lead_(std::max<std::size_t>(shape.lead, 1)),
        slots_(lead_),
        end_(shape.items) {}

  // Takes tasks until every item is through (or dropped), on each thread
  // of the run.
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    int kept_stage = -1;  // the stage in item order this thread keeps to
    for (;;) {
      Task task;
      if (find(kept_stage, &task)) {
        kept_stage = in_order(task.stage) ? task.stage : -1;
        take(task);
        // Another task is ready: wake a thread for it, which does the same.
        Task other;
        if (find(-1, &other)) ready_.notify_one();
        lock.unlock();
        const bool more = work_.run_stage(work_.work, task.stage, task.item,
                                          task.item % lead_);
        lock.lock();
        complete(task, more);
        continue;
      }
      if (oldest_ >= end_ && running_ == 0) {
        ready_.notify_all();
        return;
      }
      ready_.wait(lock);
    }
  }

  std::size_t finished() const { return finished_; }

 private:
  struct Slot {
    int done = 0;  // stages the item in it went through
    bool busy = false;
    std::size_t held = 0;
  };

  bool in_order(int stage) const {
    return shape_.stages[stage] == StageOrder::InOrder;
  }
  Slot& slot(std::size_t item) { return slots_[item % lead_]; }

  // True when item k may go on through a stage in any order, or begin.
  bool within_held(std::size_t item) const {
    return item == oldest_ || held_ < shape_.held_limit;
  }
  bool can_begin() const {
    return begun_ < end_ && begun_ - oldest_ < lead_ && within_held(begun_);
  }

  // True when the stage in item order may take its next item.
  bool in_order_ready(int s) const {
    if (in_order_busy_[s]) return false;
    if (s == 0) return can_begin();
    const std::size_t k = next_in_order_[s];
    return k < begun_ && k < end_ && slots_[k % lead_].done == s &&
           !slots_[k % lead_].busy;
  }

  // The ready task that matters most: the stage in item order the thread
  // ran last, so that each such stage keeps to one thread while it can go
  // on (a reader goes on reading, a writer writing, as threads of their
  // own would); then the stages in item order, later stages before earlier
  // ones; then the others, later before earlier.
  bool find(int kept_stage, Task* task) {
    const int stages = shape_.stage_count;
    if (kept_stage >= 0 && in_order_ready(kept_stage)) {
      *task = {kept_stage, kept_stage == 0 ? begun_ : next_in_order_[kept_stage]};
      return true;
    }
    for (int s = stages - 1; s >= 0; --s) {
      if (in_order(s) && in_order_ready(s)) {
        *task = {s, s == 0 ? begun_ : next_in_order_[s]};
        return true;
      }
    }
    for (int s = stages - 1; s >= 0; --s) {
      if (in_order(s)) continue;
      if (s == 0) {
        if (!can_begin()) continue;
        *task = {0, begun_};
        return true;
      }
      for (std::size_t k = oldest_; k < begun_ && k < end_; ++k) {
        if (slot(k).done == s && !slot(k).busy && within_held(k)) {
          *task = {s, k};
          return true;
        }
      }
    }
    return false;
  }

  void take(const Task& task) {
    if (task.stage == 0) {
      slot(task.item) = Slot();
      ++begun_;
    }
    slot(task.item).busy = true;
    if (in_order(task.stage)) in_order_busy_[task.stage] = true;
    ++running_;
  }

  void complete(const Task& task, bool more) {
    Slot& s = slot(task.item);
    s.busy = false;
    s.done = task.stage + 1;
    --running_;
    if (in_order(task.stage)) {
      in_order_busy_[task.stage] = false;
      next_in_order_[task.stage] = task.item + 1;
    }
    if (!more) end_ = std::min(end_, task.item + 1);
    held_ -= s.held;
    s.held = task.item < end_ ? work_.held_bytes(work_.work, task.item % lead_)
                              : 0;
    held_ += s.held;
    // The items through every stage leave, oldest first.
    while (oldest_ < begun_ && oldest_ < end_ &&
           slot(oldest_).done == shape_.stage_count) {
      held_ -= slot(oldest_).held;
      slot(oldest_).held = 0;
      ++oldest_;
      ++finished_;
    }
  }

  const PipelineShape& shape_;
  const PipelineWork& work_;
  const std::size_t lead_;

  std::mutex mutex_;
  std::condition_variable ready_;  // a task may be ready, or all is done
  std::vector<Slot> slots_;
  std::size_t begun_ = 0;   // items begun
  std::size_t oldest_ = 0;  // the oldest item not yet through every stage
  std::size_t end_;         // the items to run
  std::size_t next_in_order_[kMaxStages] = {};
  bool in_order_busy_[kMaxStages] = {};
  std::size_t held_ = 0;    // bytes the items in flight hold
  int running_ = 0;         // stages running
  std::size_t finished_ = 0;
};

}  // namespace

std::size_t run_ordered_pipeline(WorkerTeam& team, const PipelineShape& shape,
                                 const PipelineWork& work) {
  if (shape.stage_count <= 0 || shape.stage_count > kMaxStages) return 0;
  Scheduler scheduler(shape, work);
  const auto serve = [](void* s) { static_cast<Scheduler*>(s)->serve(); };
  if (team.helpers() > 0) team.start(serve, &scheduler);
  scheduler.serve();
  if (team.helpers() > 0) team.finish();
  return scheduler.finished();
}
