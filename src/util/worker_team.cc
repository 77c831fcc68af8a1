#include "util/worker_team.h"

WorkerTeam::WorkerTeam(int helpers) {
  helpers_ = threads_.start(helpers, serve, this);
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  threads_.join();
}

void WorkerTeam::start(void (*task)(void*), void* context) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    running_ = helpers_;
    ++generation_;
  }
  wake_.notify_all();
}

void WorkerTeam::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return running_ == 0; });
}

void WorkerTeam::serve(void* team) {
  WorkerTeam& t = *static_cast<WorkerTeam*>(team);
  std::uint64_t seen = 0;
  for (;;) {
    void (*task)(void*);
    void* context;
    {
      std::unique_lock<std::mutex> lock(t.mutex_);
      t.wake_.wait(lock, [&] { return t.stopping_ || t.generation_ != seen; });
      if (t.stopping_) return;
      seen = t.generation_;
      task = t.task_;
      context = t.context_;
    }
    task(context);
    {
      std::lock_guard<std::mutex> lock(t.mutex_);
      if (--t.running_ == 0) t.done_.notify_all();
    }
  }
}
