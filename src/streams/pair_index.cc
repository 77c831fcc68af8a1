// nanoflann throws std::bad_alloc where its pool runs out, so this file
// alone is built with exceptions (CMakeLists.txt), and none leaves it.
#include "streams/pair_index.h"

#include <nanoflann.hpp>
#include <new>

namespace {

// Gives nanoflann read access to the caller's points, five doubles per point in a row, with
// nothing copied.
struct Points {
  const double* points = nullptr;
  std::size_t n = 0;
  std::size_t kdtree_get_point_count() const { return n; }
  double kdtree_get_pt(std::size_t k, std::size_t d) const {
    return points[k * 5 + d];
  }
  // Returning false makes nanoflann compute the bounding box from the points itself.
  template <class Box>
  bool kdtree_get_bbox(Box& /*box*/) const {
    return false;
  }
};

using Distance = nanoflann::L2_Simple_Adaptor<double, Points, double>;
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<Distance, Points, 5, std::uint32_t>;

// The most points a leaf may hold; leaves hold fewer where the split leaves fewer.
constexpr std::size_t kLeafSize = 32;

}  // namespace

struct PairIndex::Tree {
  Points points;
  std::unique_ptr<KdTree> tree;
};

PairIndex::PairIndex() = default;
PairIndex::~PairIndex() = default;

// With n == 0 the Tree is kept but no KdTree is built, so nodes() then yields none and order()
// yields nullptr.
bool PairIndex::build(const double* points, std::size_t n) {
  try {
    tree_ = std::make_unique<Tree>();
    tree_->points.points = points;
    tree_->points.n = n;
    if (n == 0) return true;
    tree_->tree = std::make_unique<KdTree>(
        5, tree_->points, nanoflann::KDTreeSingleIndexAdaptorParams(kLeafSize));
    tree_->tree->buildIndex();
  } catch (const std::bad_alloc&) {
    tree_.reset();
    return false;
  }
  return true;
}

bool PairIndex::nodes(GrowingArray<Node>* nodes) const {
  nodes->clear_values();
  if (tree_->tree == nullptr) return true;
  // Depth first; the ranges of inner nodes from their leaves afterwards
  // (child1 holds the lower part of the range, child2 the upper).
  using TreeNode = KdTree::Node;
  GrowingArray<const TreeNode*> of;
  GrowingArray<std::uint32_t> stack;
  if (!of.push_back(tree_->tree->root_node) ||
      !nodes->push_back({0, 0, 0, 0}) || !stack.push_back(0))
    return false;
  // Children are appended in pairs after their parent, so every child's index exceeds its parent's
  // and index 0 is never a child.
  while (stack.size() > 0) {
    const std::uint32_t at = stack[stack.size() - 1];
    if (!stack.resize(stack.size() - 1)) return false;
    const TreeNode* node = of[at];
    if (node->child1 == nullptr) {
      (*nodes)[at].begin = std::uint32_t(node->node_type.lr.left);
      (*nodes)[at].end = std::uint32_t(node->node_type.lr.right);
      continue;
    }
    const auto first = std::uint32_t(nodes->size());
    (*nodes)[at].child1 = first;
    (*nodes)[at].child2 = first + 1;
    // child2 is pushed first so child1 is popped first, keeping the walk depth first.
    if (!of.push_back(node->child1) || !of.push_back(node->child2) ||
        !nodes->push_back({0, 0, 0, 0}) || !nodes->push_back({0, 0, 0, 0}) ||
        !stack.push_back(first + 1) || !stack.push_back(first))
      return false;
  }
  // Backwards, every child is done before its parent: leaves 1 = [0, 32) and 2 = [32, 60) give
  // root 0 the range [0, 60).
  for (std::size_t k = nodes->size(); k-- > 0;) {
    Node& node = (*nodes)[k];
    if (node.child1 == 0) continue;
    node.begin = (*nodes)[node.child1].begin;
    node.end = (*nodes)[node.child2].end;
  }
  return true;
}

const std::uint32_t* PairIndex::order() const {
  // vAcc is nanoflann's permutation of point indices, which the leaf ranges index.
  return tree_->tree == nullptr ? nullptr : tree_->tree->vAcc.data();
}
