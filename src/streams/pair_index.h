// A k-d tree over points of five coordinates (the embeddings of
// stream_criterion.h), built by nanoflann (J. L. Blanco and P. K. Rai,
// https://github.com/jlblancoc/nanoflann, BSD licence; Debian's
// libnanoflann-dev): its nodes and the order of its points, which the
// stream search (linkage.h) takes over and walks itself.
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

  // The points in the tree's order (neighbours mostly near each other):
  // the search puts its points in this order, so that the points it
  // compares lie in the caches together.
  const std::uint32_t* order() const;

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
