// An array of n values that are not initialised: the threads that fill it
// are the first to touch its pages (platform/memory.h).
#ifndef DCR_UTIL_UNINITIALIZED_H_
#define DCR_UTIL_UNINITIALIZED_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/memory.h"

// For types without a destructor to run, whose objects the raw storage
// brings into being as they are written (scalars, and records of them such
// as OrbitTerms; atomics, written first with a plain store of their type).
template <class T>
class Uninitialized {
  static_assert(std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= alignof(std::max_align_t));

 public:
  // Holds n values from now on, none of the earlier ones.
  //   returns false, holding none, when there is not enough memory
  [[nodiscard]] bool reset(std::size_t n) {
    clear();
    if (n == 0) return true;
    if (n > SIZE_MAX / sizeof(T)) return false;
    storage_.reset(static_cast<std::byte*>(allocate_pages(n * sizeof(T))));
    if (storage_ == nullptr) return false;
    size_ = n;
    return true;
  }
  void clear() {
    storage_.reset();
    size_ = 0;
  }
  std::size_t size() const { return size_; }
  T* data() { return reinterpret_cast<T*>(storage_.get()); }
  const T* data() const { return reinterpret_cast<const T*>(storage_.get()); }
  T& operator[](std::size_t k) { return data()[k]; }
  const T& operator[](std::size_t k) const { return data()[k]; }

 private:
  struct Free {
    void operator()(std::byte* p) const { free_pages(p); }
  };
  std::unique_ptr<std::byte, Free> storage_;
  std::size_t size_ = 0;
};

#endif  // DCR_UTIL_UNINITIALIZED_H_
