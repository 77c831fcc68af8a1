// A spatial index of points of five coordinates (the embeddings of
// stream_criterion.h): a k-d tree of nanoflann (J. L. Blanco and P. K.
// Rai, https://github.com/jlblancoc/nanoflann, BSD licence; Debian's
// libnanoflann-dev), asked for every point within a radius.
#ifndef DCR_STREAMS_PAIR_INDEX_H_
#define DCR_STREAMS_PAIR_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "util/growing_array.h"

class PairIndex {
 public:
  PairIndex();
  PairIndex(const PairIndex&) = delete;
  PairIndex& operator=(const PairIndex&) = delete;
  ~PairIndex();

  // Indexes n points, 5 coordinates each, held by the caller until the
  // index is dropped.
  //   returns false when there is not enough memory
  [[nodiscard]] bool build(const double* points, std::size_t n);

  // Appends to *found the numbers of the points whose squared distance from
  // `point` is at most radius2, in no set order; on any thread.
  //   returns false when there is not enough memory
  [[nodiscard]] bool near(const double* point, double radius2,
                          GrowingArray<std::uint32_t>* found) const;

  // The points in the tree's order (neighbours mostly near each other):
  // queries in this order find their candidates in the caches.
  const std::uint32_t* order() const;

  // After the caller has put the points, at the address given to build(),
  // in the tree's order: the tree numbers them by those places from now on
  // (order() becomes 0, 1, 2 ...).
  void renumber_by_places();

  // A node of the tree: its points are order()[begin, end); a leaf has no
  // children (child1 == child2 == 0: the root is no one's child).
  struct Node {
    std::uint32_t begin, end, child1, child2;
  };
  // The nodes, the root first and every node before its children.
  //   returns false when there is not enough memory
  [[nodiscard]] bool nodes(GrowingArray<Node>* nodes) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

#endif  // DCR_STREAMS_PAIR_INDEX_H_
