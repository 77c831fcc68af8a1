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

// The state of a run of the pipeline, guarded by mutex_.
class Scheduler {
 public:
  Scheduler(const PipelineShape& shape, const PipelineWork& work, int threads)
      : shape_(shape),
        work_(work),
        lead_(std::max<std::size_t>(shape.lead, 1)),
        slots_(lead_),
        end_(shape.items) {
    int in_order_stages = 0;
    for (int s = 0; s < shape.stage_count; ++s)
      if (in_order(s)) ++in_order_stages;
    // With threads enough to spare, each stage in item order gets a thread
    // of its own, which does nothing else, as a reader or a writer thread
    // would: its buffers stay in one core's cache, and it never waits for
    // a piece of the costly work to end. With fewer, every thread takes
    // every stage, so that two threads still share the costly work.
    dedicated_ = shape.in_order_threads && threads > 2 * in_order_stages;
  }

  // Takes tasks until every item is through (or dropped), on each thread
  // of the run.
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    int owned = -1;  // the stage in item order this thread keeps to
    for (;;) {
      Task task;
      if (!find(owned, &task)) {
        if (oldest_ >= end_ && running_ == 0) {
          ready_.notify_all();
          for (std::condition_variable& stage : stage_ready_)
            stage.notify_all();
          return;
        }
        // What this thread's last stage made ready may be another's.
        wake_up(to_wake(owned));
        (dedicated_ && owned >= 0 ? stage_ready_[owned] : ready_).wait(lock);
        continue;
      }
      if (!dedicated_) {
        owned = in_order(task.stage) ? task.stage : -1;
      } else if (owned < 0 && in_order(task.stage)) {
        owned = task.stage;  // from now on this thread's only stage
        owner_taken_[task.stage] = true;
      }
      take(task);
      // The threads to wake for what else is ready, woken once the lock is
      // released, so that they do not wait for it.
      const Wake wake = to_wake(owned);
      lock.unlock();
      wake_up(wake);
      const bool more = work_.run_stage(work_.work, task.stage, task.item,
                                        task.item % lead_);
      lock.lock();
      complete(task, more);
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

  // The ready task that matters most for a thread that keeps to stage
  // `owned` (-1: none): that stage, so that it stays with one thread while
  // it can go on (a reader goes on reading, a writer writing); a dedicated
  // thread takes nothing else. Then the stages in item order that no
  // dedicated thread keeps, later stages before earlier ones; then the
  // others, later before earlier.
  bool find(int owned, Task* task) {
    const int stages = shape_.stage_count;
    if (owned >= 0 && in_order_ready(owned)) {
      *task = {owned, owned == 0 ? begun_ : next_in_order_[owned]};
      return true;
    }
    if (dedicated_ && owned >= 0) return false;
    for (int s = stages - 1; s >= 0; --s) {
      if (in_order(s) && !(dedicated_ && owner_taken_[s]) &&
          in_order_ready(s)) {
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

  // Which threads to wake: the one that keeps each ready stage, and one
  // more when another task is ready.
  struct Wake {
    bool stage[kMaxStages] = {};
    bool other = false;
  };
  Wake to_wake(int owned) {
    Wake wake;
    if (dedicated_) {
      for (int s = 0; s < shape_.stage_count; ++s)
        wake.stage[s] = owner_taken_[s] && s != owned && in_order_ready(s);
    }
    Task other;
    wake.other = find(-1, &other);
    return wake;
  }
  void wake_up(const Wake& wake) {
    for (int s = 0; s < shape_.stage_count; ++s)
      if (wake.stage[s]) stage_ready_[s].notify_one();
    if (wake.other) ready_.notify_one();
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

  bool dedicated_ = false;  // stages in item order keep to their threads

  std::mutex mutex_;
  std::condition_variable ready_;  // a task may be ready, or all is done
  // For the thread that keeps each stage: the stage may be ready.
  std::condition_variable stage_ready_[kMaxStages];
  bool owner_taken_[kMaxStages] = {};  // a dedicated thread keeps the stage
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
  Scheduler scheduler(shape, work, team.helpers() + 1);
  const auto serve = [](void* s) { static_cast<Scheduler*>(s)->serve(); };
  if (team.helpers() > 0) team.start(serve, &scheduler);
  scheduler.serve();
  if (team.helpers() > 0) team.finish();
  return scheduler.finished();
}
