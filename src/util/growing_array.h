// An array that grows as values are appended, whose every growth is checked:
// the product is built without exceptions, so a std::vector that cannot grow
// ends the program; this one says so and keeps what it held.
#ifndef DCR_UTIL_GROWING_ARRAY_H_
#define DCR_UTIL_GROWING_ARRAY_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// For values copied as bytes (scalars, and records of them).
template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  // The bytes of one value (an array of one, so that an array of pointers
  // reads as what it is).
  static constexpr std::size_t kValueBytes = sizeof(T[1]);

  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  GrowingArray(GrowingArray&& other) noexcept { swap(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }
  ~GrowingArray() { std::free(data_); }

  // Room for n values in all, without growing again up to there.
  //   returns false, the array unchanged, when there is not enough memory
  [[nodiscard]] bool reserve(std::size_t n) {
    if (n <= capacity_) return true;
    if (n > SIZE_MAX / kValueBytes) return false;
    void* grown = std::realloc(data_, n * kValueBytes);
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = n;
    return true;
  }
  // Appends n values.
  //   returns false, the array unchanged, when there is not enough memory
  [[nodiscard]] bool append(const T* values, std::size_t n) {
    if (n > capacity_ - size_ &&
        !reserve(size_ + (n > size_ / 2 + 16 ? n : size_ / 2 + 16)))
      return false;
    if (n > 0) std::memcpy(data_ + size_, values, n * kValueBytes);
    size_ += n;
    return true;
  }
  [[nodiscard]] bool push_back(const T& value) { return append(&value, 1); }
  // Holds n values; those beyond the old size are not initialised.
  [[nodiscard]] bool resize(std::size_t n) {
    if (!reserve(n)) return false;
    size_ = n;
    return true;
  }
  // Gives back the memory beyond the values held (when the system will).
  void shrink_to_fit() {
    if (capacity_ == size_) return;
    if (size_ == 0) {
      clear();
      return;
    }
    if (void* shrunk = std::realloc(data_, size_ * kValueBytes)) {
      data_ = static_cast<T*>(shrunk);
      capacity_ = size_;
    }
  }
  // Empties the array; keeps its memory.
  void clear_values() { size_ = 0; }
  // Empties the array and gives its memory back.
  void clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t k) { return data_[k]; }
  const T& operator[](std::size_t k) const { return data_[k]; }
  T& back() { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

 private:
  void swap(GrowingArray& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

#endif  // DCR_UTIL_GROWING_ARRAY_H_
