// Threads of the standard library for one run, nothing more.
#ifndef DCR_UTIL_PARALLEL_H_
#define DCR_UTIL_PARALLEL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The number of threads to use when the caller asks for `requested`
// (0: one per hardware thread).
inline int thread_count(int requested) {
  if (requested > 0) return requested;
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : int(hardware);
}

// A team of helper threads, started once and given one task after another
// (starting threads anew for every piece of work costs tenths of a
// millisecond each time).
class WorkerPool {
 public:
  explicit WorkerPool(int helpers) {
    threads_.reserve(std::size_t(helpers));
    for (int t = 0; t < helpers; ++t)
      threads_.emplace_back([this] { serve(); });
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  int helpers() const { return int(threads_.size()); }

  // Runs task() on every helper; finish() waits until all have returned.
  // The task must live until then.
  void start(const std::function<void()>& task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      running_ = threads_.size();
      ++generation_;
    }
    wake_.notify_all();
  }
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
  }

  // Runs body(0) ... body(count - 1) on the helpers and the calling thread,
  // each taking the next number in turn; returns when all are done.
  template <class Body>
  void run(std::size_t count, const Body& body) {
    std::atomic<std::size_t> next{0};
    const std::function<void()> task = [&] {
      for (std::size_t k; (k = next.fetch_add(1)) < count;) body(k);
    };
    if (threads_.empty() || count <= 1) {
      task();
      return;
    }
    start(task);
    task();
    finish();
  }

 private:
  void serve() {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void()>* task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        task = task_;
      }
      (*task)();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) done_.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void()>* task_ = nullptr;
  std::size_t running_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// An array of n values that are not initialised: the threads that fill it
// are the first to touch its pages. For types without a destructor to run,
// whose objects the raw storage brings into being as they are written
// (scalars, and records of them such as OrbitTerms). On Linux an array of
// 2 MiB or more asks for huge pages: a million orbits then take a few
// hundred page faults instead of some 40,000.
template <class T>
class Uninitialized {
  static_assert(std::is_trivially_destructible_v<T> &&
                std::is_trivially_copyable_v<T>);
  static_assert(alignof(T) <= alignof(std::max_align_t));

 public:
  void reset(std::size_t n) {
    storage_.reset();
    size_ = n;
    if (n == 0) return;
    std::size_t bytes = n * sizeof(T);
#if defined(__linux__)
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes >= kHugePage) {
      bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      void* p = std::aligned_alloc(kHugePage, bytes);
      if (p != nullptr) madvise(p, bytes, MADV_HUGEPAGE);
      storage_.reset(static_cast<std::byte*>(p));
    }
#endif
    if (storage_ == nullptr)
      storage_.reset(static_cast<std::byte*>(std::malloc(bytes)));
    if (storage_ == nullptr) std::abort();  // as a failed new would
  }
  std::size_t size() const { return size_; }
  T* data() { return reinterpret_cast<T*>(storage_.get()); }
  const T* data() const { return reinterpret_cast<const T*>(storage_.get()); }
  T& operator[](std::size_t k) { return data()[k]; }
  const T& operator[](std::size_t k) const { return data()[k]; }

 private:
  struct Free {
    void operator()(std::byte* p) const { std::free(p); }
  };
  std::unique_ptr<std::byte, Free> storage_;
  std::size_t size_ = 0;
};

#endif  // DCR_UTIL_PARALLEL_H_
