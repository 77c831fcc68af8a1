/*
 * Finds pairs of orbits whose criterion value is within a limit by embedding each orbit as a
 * 5-dimensional point and searching a tree of boxes around those points. LinkSearch::prepare must
 * run first: it embeds the orbits, sets aside those without a point in odd_, reorders the points
 * into the tree's order, and builds float boxes and the list of leaves. for_each_query gives each
 * orbit its candidate neighbours, and for_each_pair visits candidate pairs across worker tasks.
 * groups, pairs, count_pairs and core_values only read that shared state, and each task's failure
 * is gathered into one atomic flag.
 */
#include "streams/linkage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "chance/sun_longitude.h"
#include "streams/union_find.h"

namespace {

// Candidate lists built per task in for_each_query; task_count divides the queries by this.
constexpr std::size_t kQueriesPerTask = 256;
// Each orbit without a point meets every other: a task of its own, so that
// a few such orbits (q = 0 for D_H) share the threads.
constexpr std::size_t kOddPerTask = 1;
// Orbits embedded, or screen vectors computed, per task in prepare.
constexpr std::size_t kOrbitsPerTask = 4096;
// Leaves whose pairs are searched per task in for_each_pair.
constexpr std::size_t kLeavesPerTask = 4;
// Used by days_apart to measure distance round the year.
constexpr int kDaysInYear = 365;

// A total order on value, then a, then b, so the sorted pairs come out the same whichever task
// found them.
bool pair_before(const LinkedPair& x, const LinkedPair& y) {
  if (x.value != y.value) return x.value < y.value;
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

// The largest float at or below x, and the smallest at or above it: the
// boxes of the tree are held in floats, rounded outwards, so that no gap
// between them is larger than between the points they hold.
float float_below(double x) {
  // The cast rounds to nearest, so step down one float if it rounded up: 0.1 becomes about
  // 0.10000000149f, which is above 0.1, so the next float below is taken.
  const auto f = static_cast<float>(x);
  return double(f) > x ? std::nextafter(f, -HUGE_VALF) : f;
}
float float_above(double x) {
  const auto f = static_cast<float>(x);
  return double(f) < x ? std::nextafter(f, HUGE_VALF) : f;
}

// The squared distance between two points.
inline double distance2(const double* a, const double* b) {
  // Squared, with no root, because it is only compared with radius2_.
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2],
               d3 = a[3] - b[3], d4 = a[4] - b[4];
  return d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3 + d4 * d4;
}

// The squared gap between a box of the tree (5 lows, then 5 highs) and
// the box of lows `low` and highs `high` (a point: both the point).
template <typename T>
double gap2(const float* box, const T* low, const T* high) {
  // Per dimension the gap is zero where the intervals overlap; for a box spanning 0 to 1 and a
  // point at 3 it is 2, adding 4, so the sum never exceeds the squared distance of any two points
  // held.
  double sum = 0;
  for (int d = 0; d < 5; ++d) {
    const double gap = std::max({double(low[d]) - double(box[5 + d]),
                                 double(box[d]) - double(high[d]), 0.0});
    sum += gap * gap;
  }
  return sum;
}

// Holds n values, keeping the memory held when it is n already.
template <class T>
bool hold(Uninitialized<T>& values, std::size_t n) {
  // The reset is skipped when the size already matches, so a repeated prepare keeps its buffers;
  // the values are not cleared either way.
  return values.size() == n || values.reset(n);
}

}  // namespace

// Returns -1 if either day fails is_day_of_year; otherwise the shorter way round the year, so days
// 360 and 5 give min(355, 10) = 10.
int days_apart(int day_a, int day_b) {
  if (!is_day_of_year(day_a) || !is_day_of_year(day_b)) return -1;
  const int apart = day_a > day_b ? day_a - day_b : day_b - day_a;
  return std::min(apart, kDaysInYear - apart);
}

// Must run before any search: it fills every member the later methods read, and a false return
// leaves them partly built.
bool LinkSearch::prepare(const OrbitSet& orbits, StreamCriterion criterion,
                         float cap, const AngleConstants& angles,
                         WorkerTeam& team) {
  orbits_ = orbits;
  criterion_ = criterion;
  cap_ = cap;
  angles_ = angles;
  // The embedding fixes both how orbits become points and the squared radius that every later box
  // and distance test compares against.
  const Embedding embedding = embedding_for(criterion, cap);
  radius2_ = embedding.radius2;
  const std::size_t n = orbits.size;
  if (!hold(has_point_, n)) return false;
  // This first pass only records which orbits have a point; the scratch point is discarded because
  // points_ cannot be sized until they are counted.
  team.run((n + kOrbitsPerTask - 1) / kOrbitsPerTask, [&](std::size_t task) {
    const std::size_t to = std::min(n, (task + 1) * kOrbitsPerTask);
    double point[5];
    for (std::size_t k = task * kOrbitsPerTask; k < to; ++k)
      has_point_[k] = embed(embedding, orbits.terms[k], point) ? 1 : 0;
  });
  std::size_t points = 0;
  odd_.clear_values();
  // odd_ ends up holding the orbits without a point, in ascending order.
  for (std::size_t k = 0; k < n; ++k) {
    if (has_point_[k] != 0) {
      ++points;
    } else if (!odd_.push_back(std::uint32_t(k))) {
      return false;
    }
  }
  if (!hold(points_, points * 5) || !hold(orbit_at_, points)) return false;
  // Place p holds the p-th orbit with a point, before sort_into_tree reorders them.
  for (std::size_t k = 0, p = 0; k < n; ++k)
    if (has_point_[k] != 0) orbit_at_[p++] = std::uint32_t(k);
  // Writes each point at its place; the result of embed was already recorded in the first pass.
  team.run(
      (points + kOrbitsPerTask - 1) / kOrbitsPerTask, [&](std::size_t task) {
        const std::size_t to = std::min(points, (task + 1) * kOrbitsPerTask);
        for (std::size_t p = task * kOrbitsPerTask; p < to; ++p)
          (void)embed(embedding, orbits.terms[orbit_at_[p]], &points_[p * 5]);
      });
  // After this, points_, orbit_at_ and screen_ are all indexed by place in the tree's order, not
  // by orbit.
  if (!sort_into_tree(points)) return false;
  // For D and D_H, the screen's vectors.
  screened_ =
      criterion == StreamCriterion::D || criterion == StreamCriterion::DH;
  relative_q_ = criterion == StreamCriterion::DH;
  if (screened_) {
    // Computed after the reordering, so screen_[x] belongs to the orbit at place x.
    if (!hold(screen_, points)) return false;
    team.run(
        (points + kOrbitsPerTask - 1) / kOrbitsPerTask, [&](std::size_t task) {
          const std::size_t to = std::min(points, (task + 1) * kOrbitsPerTask);
          for (std::size_t x = task * kOrbitsPerTask; x < to; ++x)
            screen_[x] = screen_orbit(orbits.terms[orbit_at_[x]]);
        });
  }
  // The boxes, children before their parents; the leaves in order.
  const std::size_t nodes = nodes_.size();
  if (!hold(boxes_, nodes * 10)) return false;
  leaves_.clear_values();
  // Walking the nodes from the last index down relies on each child having a larger index than its
  // parent, so both child boxes exist when the parent's is formed; child1 == 0 marks a leaf.
  for (std::size_t k = nodes; k-- > 0;) {
    const PairIndex::Node& node = nodes_[k];
    float* box = &boxes_[k * 10];
    if (node.child1 == 0) {
      double low[5], high[5];
      const double* first = &points_[std::size_t(node.begin) * 5];
      std::copy(first, first + 5, low);
      std::copy(first, first + 5, high);
      for (std::size_t x = node.begin + 1; x < node.end; ++x)
        for (std::size_t d = 0; d < 5; ++d) {
          low[d] = std::min(low[d], points_[x * 5 + d]);
          high[d] = std::max(high[d], points_[x * 5 + d]);
        }
      for (int d = 0; d < 5; ++d) {
        // Rounded outwards so that the float box still contains every double point of the leaf.
        box[d] = float_below(low[d]);
        box[5 + d] = float_above(high[d]);
      }
      continue;
    }
    const float* one = &boxes_[std::size_t(node.child1) * 10];
    const float* two = &boxes_[std::size_t(node.child2) * 10];
    for (int d = 0; d < 5; ++d) {
      box[d] = std::min(one[d], two[d]);
      box[5 + d] = std::max(one[5 + d], two[5 + d]);
    }
  }
  // Leaves are listed in node index order, which fixes how for_each_pair groups them into tasks.
  for (std::size_t k = 0; k < nodes; ++k)
    if (nodes_[k].child1 == 0 && !leaves_.push_back(std::uint32_t(k)))
      return false;
  return true;
}

// Builds the tree over the points, keeps its nodes, and permutes points_ and orbit_at_ so that
// place x takes what was at order[x].
bool LinkSearch::sort_into_tree(std::size_t points) {
  // The tree is needed for its nodes and its order alone: it is dropped
  // before the rest of the search takes its memory.
  PairIndex index;
  if (!index.build(points_.data(), points) || !index.nodes(&nodes_))
    return false;
  // The points and their orbits in the tree's order, moved along the
  // cycles of the order in place (has_point_ marks the places done).
  const std::uint32_t* order = index.order();
  // has_point_ is reused as the done mark, so its per-orbit flags for the first `points` entries
  // are lost from here on.
  std::fill(has_point_.data(), has_point_.data() + points, std::uint8_t(0));
  for (std::size_t start = 0; start < points; ++start) {
    if (has_point_[start] != 0) continue;
    double point[5];
    std::copy(&points_[start * 5], &points_[start * 5] + 5, point);
    const std::uint32_t orbit = orbit_at_[start];
    std::size_t x = start;
    // Follows one cycle, pulling from order[x] into x: with order {2, 0, 1} the places end up
    // holding the old 2, 0 and 1, and the saved start goes into the last place of the cycle.
    for (;;) {
      has_point_[x] = 1;
      const std::size_t from = order[x];
      if (from == start) break;
      std::copy(&points_[from * 5], &points_[from * 5] + 5, &points_[x * 5]);
      orbit_at_[x] = orbit_at_[from];
      x = from;
    }
    std::copy(point, point + 5, &points_[x * 5]);
    orbit_at_[x] = orbit;
  }
  return true;
}

// Depth-first walk with an explicit stack: it skips nodes ending at or before `from` and those
// whose box is farther than the radius from the query box, and calls `leaf` on each leaf left;
// false only when the stack cannot grow.
template <typename T, class Leaf>
bool LinkSearch::walk_leaves(const T* low, const T* high, std::uint32_t from,
                             GrowingArray<std::uint32_t>* stack,
                             const Leaf& leaf) const {
  stack->clear_values();
  if (nodes_.size() == 0) return true;
  if (!stack->push_back(0)) return false;
  while (stack->size() > 0) {
    const std::uint32_t at = (*stack)[stack->size() - 1];
    (void)stack->resize(stack->size() - 1);
    const PairIndex::Node& node = nodes_[at];
    if (node.end <= from) continue;
    if (gap2(&boxes_[std::size_t(at) * 10], low, high) > radius2_) continue;
    if (node.child1 == 0) {
      leaf(node);
    } else if (!stack->push_back(node.child2) ||
               !stack->push_back(node.child1)) {
      return false;
    }
  }
  return true;
}

// Appends every place within the radius, the query point's own included; after one failed push
// nothing more is appended and false is returned.
bool LinkSearch::near(const double* point, GrowingArray<std::uint32_t>* stack,
                      GrowingArray<std::uint32_t>* found) const {
  bool ok = true;
  return walk_leaves(point, point, 0, stack,
                     [&](const PairIndex::Node& node) {
                       for (std::uint32_t x = node.begin; ok && x < node.end;
                            ++x)
                         if (distance2(&points_[std::size_t(x) * 5], point) <=
                             radius2_)
                           ok = found->push_back(x);
                     }) &&
         ok;
}

// Query q below the number of points is place q, and the rest are the odd orbits; visit receives
// orbit i and its candidate orbits, which are not yet checked against any value limit.
template <class Visit>
bool LinkSearch::for_each_query(bool later, WorkerTeam& team,
                                const Visit& visit) const {
  const std::size_t points = orbit_at_.size();
  const std::size_t n = orbits_.size;
  // The indexed orbits in the tree's order, then the odd ones.
  const std::size_t queries = points + odd_.size();
  const std::size_t tasks = task_count();
  // A failing task stops its own loop but not the others, so some orbits may be visited before
  // false is returned.
  std::atomic<bool> failed{false};
  team.run(tasks, [&](std::size_t task) {
    GrowingArray<std::uint32_t> found, stack;
    const std::size_t to = std::min(queries, (task + 1) * kQueriesPerTask);
    for (std::size_t q = task * kQueriesPerTask; q < to; ++q) {
      found.clear_values();
      std::uint32_t i;
      bool ok = true;
      if (q < points) {
        i = orbit_at_[q];
        ok = near(&points_[q * 5], &stack, &found);
        // The found points become orbits; the odd orbits follow.
        std::size_t kept = 0;
        for (std::size_t c = 0; c < found.size(); ++c) {
          const std::uint32_t j = orbit_at_[found[c]];
          // Compacts in place, turning places into orbits, dropping i itself and, when `later` is
          // set, every orbit at or below i.
          if (j != i && (!later || j > i)) found[kept++] = j;
        }
        ok = ok && found.resize(kept);
        for (const std::uint32_t j : odd_)
          if (j != i && (!later || j > i)) ok = ok && found.push_back(j);
      } else {
        i = odd_[q - points];
        // An orbit without a point cannot be searched by distance, so every other orbit is a
        // candidate.
        for (std::size_t j = later ? i + 1 : 0; ok && j < n; ++j)
          if (j != i) ok = found.push_back(std::uint32_t(j));
      }
      if (!ok) {
        failed = true;
        return;
      }
      visit(task, i, found.data(), found.size());
    }
  });
  return !failed;
}

// The first tasks cover groups of leaves and the rest one odd orbit each; visit gets the orbits
// with a < b and their places, kNoPlace for an orbit without a point.
template <class Visit>
bool LinkSearch::for_each_pair(WorkerTeam& team, const Visit& visit) const {
  const std::size_t leaf_tasks =
      (leaves_.size() + kLeavesPerTask - 1) / kLeavesPerTask;
  const double radius2 = radius2_;
  std::atomic<bool> failed{false};
  team.run(pair_task_count(), [&](std::size_t task) {
    if (task >= leaf_tasks) {
      // An orbit without a point against every other, each pair once.
      const std::size_t first = (task - leaf_tasks) * kOddPerTask;
      const std::size_t last = std::min(odd_.size(), first + kOddPerTask);
      for (std::size_t o = first; o < last; ++o) {
        const std::uint32_t i = odd_[o];
        // Each place argument follows its orbit, so x goes in the slot of whichever of i and j is
        // smaller.
        for (std::size_t x = 0; x < orbit_at_.size(); ++x) {
          const std::uint32_t j = orbit_at_[x];
          visit(task, std::min(i, j), std::max(i, j),
                j < i ? std::uint32_t(x) : kNoPlace,
                j < i ? kNoPlace : std::uint32_t(x));
        }
        // Only later odd orbits, so each pair of odd orbits is visited once.
        for (std::size_t p = o + 1; p < odd_.size(); ++p)
          visit(task, i, odd_[p], kNoPlace, kNoPlace);
      }
      return;
    }
    const std::size_t last =
        std::min(leaves_.size(), (task + 1) * kLeavesPerTask);
    // The leaves at or after this one that lie within the radius.
    GrowingArray<std::uint32_t> stack;
    for (std::size_t l = task * kLeavesPerTask; l < last; ++l) {
      const PairIndex::Node& leaf = nodes_[leaves_[l]];
      const float* box = &boxes_[std::size_t(leaves_[l]) * 10];
      const auto pairs = [&](const PairIndex::Node& node) {
        for (std::uint32_t x = leaf.begin; x < leaf.end; ++x) {
          const double* px = &points_[std::size_t(x) * 5];
          const std::uint32_t a = orbit_at_[x];
          // Starting at x + 1 visits each pair of points once, from the leaf holding the earlier
          // one; only pairs within the radius reach visit.
          for (std::uint32_t y = std::max(node.begin, x + 1); y < node.end;
               ++y) {
            if (distance2(px, &points_[std::size_t(y) * 5]) > radius2)
              continue;
            const std::uint32_t b = orbit_at_[y];
            if (a < b)
              visit(task, a, b, x, y);
            else
              visit(task, b, a, y, x);
          }
        }
      };
      // The leaf's own box is the query, and nodes ending at or before its first place are
      // skipped.
      if (!walk_leaves(box, box + 5, leaf.begin, &stack, pairs)) {
        failed = true;
        return;
      }
    }
  });
  return !failed;
}

// Leaf tasks plus one per odd orbit: 10 leaves and 3 odd orbits give 3 + 3 = 6.
std::size_t LinkSearch::pair_task_count() const {
  return (leaves_.size() + kLeavesPerTask - 1) / kLeavesPerTask +
         (odd_.size() + kOddPerTask - 1) / kOddPerTask;
}

bool LinkSearch::groups(const LinkRule& rule, WorkerTeam& team,
                        std::uint32_t* label) const {
  const std::size_t n = orbits_.size;
  const auto in_window = [&](std::uint32_t a, std::uint32_t b) {
    return within_days(a, b, rule.days);
  };
  // Core orbits: at least rule.core others within the limit.
  Uninitialized<std::uint8_t> core;
  // The count stops as soon as rule.core matches are found, since only the threshold matters.
  if (rule.core > 0) {
    if (!core.reset(n)) return false;
    const auto needed = std::size_t(rule.core);
    if (!for_each_query(
            false, team,
            [&](std::size_t /*task*/, std::uint32_t i, const std::uint32_t* js,
                std::size_t m) {
              std::size_t within = 0;
              for (std::size_t c = 0; c < m && within < needed; ++c) {
                const std::uint32_t j = js[c];
                if (in_window(i, j) &&
                    value(std::min(i, j), std::max(i, j)) <= rule.limit)
                  ++within;
              }
              core[i] = within >= needed ? 1 : 0;
            }))
      return false;
  }
  ConcurrentUnionFind groups;
  if (!groups.reset(n)) return false;
  const auto is_core = [&](std::uint32_t k) {
    return rule.core == 0 || core[k] != 0;
  };
  if (!for_each_pair(team, [&](std::size_t /*task*/, std::uint32_t a,
                               std::uint32_t b, std::uint32_t x,
                               std::uint32_t y) {
        // Pairs already in one group are skipped before the costlier linked test.
        if (!is_core(a) || !is_core(b) || !in_window(a, b) || groups.same(a, b))
          return;
        if (linked(a, b, x, y, rule.limit)) groups.unite(a, b);
      }))
    return false;
  // Orbits that are not core get kNoGroup; the others get their set's representative.
  for (std::size_t k = 0; k < n; ++k)
    label[k] =
        is_core(std::uint32_t(k)) ? groups.find(std::uint32_t(k)) : kNoGroup;
  return true;
}

bool LinkSearch::pairs(const LinkRule& rule, WorkerTeam& team,
                       GrowingArray<LinkedPair>* pairs) const {
  // Each task's pairs, joined afterwards; each on a cache line of its own,
  // which another thread's would otherwise share.
  struct alignas(64) Part {
    GrowingArray<LinkedPair> pairs;
  };
  std::vector<Part> parts(pair_task_count());
  std::atomic<bool> failed{false};
  if (!for_each_pair(team,
                     [&](std::size_t task, std::uint32_t a, std::uint32_t b,
                         std::uint32_t x, std::uint32_t y) {
                       if (!within_days(a, b, rule.days)) return;
                       // The cheap bound by place is tried before the value is computed.
                       if (surely_beyond(x, y, rule.limit)) return;
                       const float v = value(a, b);
                       if (v <= rule.limit && !parts[task].pairs.push_back({a, b, v}))
                         failed = true;
                     }) ||
      failed)
    return false;
  std::size_t total = 0;
  for (const Part& part : parts) total += part.pairs.size();
  pairs->clear_values();
  if (!pairs->reserve(total)) return false;
  for (Part& part : parts) {
    if (!pairs->append(part.pairs.data(), part.pairs.size())) return false;
    // Each part is emptied once copied, before the next is appended.
    part.pairs.clear();
  }
  // Sorting makes the result independent of task scheduling.
  std::sort(pairs->begin(), pairs->end(), pair_before);
  return true;
}

bool LinkSearch::count_pairs(const LinkRule& rule, WorkerTeam& team,
                             std::uint64_t* count) const {
  // A cache line for each task's count, which another thread's would
  // otherwise share.
  struct alignas(64) Count {
    std::uint64_t n = 0;
  };
  std::vector<Count> counts(pair_task_count());
  if (!for_each_pair(team,
                     [&](std::size_t task, std::uint32_t a, std::uint32_t b,
                         std::uint32_t x, std::uint32_t y) {
                       if (!within_days(a, b, rule.days)) return;
                       if (linked(a, b, x, y, rule.limit)) ++counts[task].n;
                     }))
    return false;
  *count = 0;
  // Per-task counts are summed after every task has finished.
  for (const Count& c : counts) *count += c.n;
  return true;
}

// Precondition: k lies between 1 and kMaxCore, the size of the local array.
bool LinkSearch::core_values(int k, int days, WorkerTeam& team,
                             float* value_of) const {
  return for_each_query(
      false, team,
      [&](std::size_t /*task*/, std::uint32_t i, const std::uint32_t* js,
          std::size_t m) {
        // The k smallest values, kept sorted (k is small).
        float smallest[kMaxCore];
        int held = 0;
        for (std::size_t c = 0; c < m; ++c) {
          const std::uint32_t j = js[c];
          if (!within_days(i, j, days)) continue;
          const float v = value(std::min(i, j), std::max(i, j));
          // The negated test also drops NaN values.
          if (!(v <= cap_)) continue;
          if (held == k && !(v < smallest[k - 1])) continue;
          // A new value enters at the end, or replaces the largest once k are held, then shifts
          // down: with k = 3, {1, 2, 5} and v = 3, it lands in the last slot to give {1, 2, 3}.
          int at = held < k ? held++ : k - 1;
          while (at > 0 && smallest[at - 1] > v) {
            smallest[at] = smallest[at - 1];
            --at;
          }
          smallest[at] = v;
        }
        // Infinity when fewer than k candidates qualify.
        value_of[i] = held == k ? smallest[k - 1]
                                : std::numeric_limits<float>::infinity();
      });
}

// One task per 256 queries, rounded up: 1000 queries give 4 tasks.
std::size_t LinkSearch::task_count() const {
  const std::size_t queries = orbit_at_.size() + odd_.size();
  return (queries + kQueriesPerTask - 1) / kQueriesPerTask;
}
