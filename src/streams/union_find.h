// Groups joined on many threads at once: a union-find over atomic parents
// in which a root is always linked below the smaller root, so that every
// parent is smaller than its child and the root of a group is its smallest
// member, whatever the order of the unions (Anderson & Woll, 1991, STOC
// 370, in its simplest form: linking by index, halving paths as it finds).
#ifndef DCR_STREAMS_UNION_FIND_H_
#define DCR_STREAMS_UNION_FIND_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "util/uninitialized.h"

class ConcurrentUnionFind {
 public:
  //   returns false when there is not enough memory
  [[nodiscard]] bool reset(std::size_t n) {
    if (!parent_.reset(n)) return false;
    for (std::size_t k = 0; k < n; ++k)
      new (&parent_[k]) std::atomic<std::uint32_t>(std::uint32_t(k));
    return true;
  }

  // The root of x's group at some moment of the call.
  std::uint32_t find(std::uint32_t x) {
    for (;;) {
      std::uint32_t p = parent_[x].load(std::memory_order_acquire);
      if (p == x) return x;
      const std::uint32_t g = parent_[p].load(std::memory_order_acquire);
      if (g != p)
        parent_[x].compare_exchange_weak(p, g, std::memory_order_acq_rel);
      x = g;
    }
  }

  // Joins the groups of a and b.
  void unite(std::uint32_t a, std::uint32_t b) {
    for (;;) {
      a = find(a);
      b = find(b);
      if (a == b) return;
      if (a > b) std::swap(a, b);
      std::uint32_t expected = b;  // b is still a root
      if (parent_[b].compare_exchange_strong(expected, a,
                                             std::memory_order_acq_rel))
        return;
    }
  }

  bool same(std::uint32_t a, std::uint32_t b) { return find(a) == find(b); }

 private:
  Uninitialized<std::atomic<std::uint32_t>> parent_;
};

#endif  // DCR_STREAMS_UNION_FIND_H_
