// The links of a stream search: which pairs of orbits lie within the
// threshold, and the groups they join, found through the spatial index of
// the criterion's embedding (stream_criterion.h) and decided by the
// criterion itself, on every thread of a team.
//
// The pairs come from the leaves of the index: each leaf against itself and
// the later leaves whose boxes lie within the radius of its box, every pair
// of points once. For D and D_H, the screen of pair_screen.h decides most
// pairs without the criterion; the values themselves always come from it.
//
// Groups are the same whatever the number of threads: a group is a
// connected set, which no order of the unions changes, and it is named by
// its smallest member.
//
// A search may be prepared again and again (the realisations of a chance
// background): it keeps its memory where the sizes stay.
#ifndef DCR_STREAMS_LINKAGE_H_
#define DCR_STREAMS_LINKAGE_H_

#include <cstddef>
#include <cstdint>

#include "criteria/criteria.h"
#include "streams/pair_index.h"
#include "streams/pair_screen.h"
#include "streams/stream_criterion.h"
#include "util/growing_array.h"
#include "util/uninitialized.h"
#include "util/worker_team.h"

// The orbits a search links: their terms (every term filled) and days.
struct OrbitSet {
  const OrbitTerms* terms = nullptr;
  const std::int16_t* day = nullptr;  // day of the year, 1 ... 365; any
                                      // other number: the date is unknown
  std::size_t size = 0;
};

// When two orbits are linked.
struct LinkRule {
  float limit = 0;  // D_c: linked at or below it
  int days = -1;    // >= 0: only orbits whose days of the year lie at most
                    // this many days apart (across the turn of the year);
                    // an orbit whose date is unknown is then linked to none
  int core = 0;     // >= 1: only core orbits are linked, those with at
                    // least `core` others within the limit (DBSCAN without
                    // border orbits); 0: single linkage
};

// The most neighbours the core rule can ask for.
inline constexpr int kMaxCore = 64;

// A label of an orbit that belongs to no group (not a core orbit).
inline constexpr std::uint32_t kNoGroup = UINT32_MAX;

// A pair within a threshold: a < b, and the criterion's value.
struct LinkedPair {
  std::uint32_t a, b;
  float value;
};

// The days between two days of the year across its turn, or -1 when
// either is unknown.
int days_apart(int day_a, int day_b);

class LinkSearch {
 public:
  // Indexes the orbits for thresholds up to `cap`; the set stays the
  // caller's. Whatever was prepared before is dropped.
  //   returns false when there is not enough memory
  [[nodiscard]] bool prepare(const OrbitSet& orbits, StreamCriterion criterion,
                             float cap, const AngleConstants& angles,
                             WorkerTeam& team);

  // The group of every orbit under the rule (rule.limit <= cap): label[k]
  // is the smallest member of orbit k's group (k itself when it is linked
  // to none), or kNoGroup for an orbit that is no core orbit. Single
  // linkage skips the pairs whose orbits are joined already.
  //   returns false when there is not enough memory
  [[nodiscard]] bool groups(const LinkRule& rule, WorkerTeam& team,
                            std::uint32_t* label) const;

  // Every pair within the rule's limit and window (the core rule aside),
  // ordered by (value, a, b).
  //   returns false when there is not enough memory
  [[nodiscard]] bool pairs(const LinkRule& rule, WorkerTeam& team,
                           GrowingArray<LinkedPair>* pairs) const;

  // The number of those pairs, without holding them.
  //   returns false when there is not enough memory
  [[nodiscard]] bool count_pairs(const LinkRule& rule, WorkerTeam& team,
                                 std::uint64_t* count) const;

  // For every orbit, the value of its k-th nearest other orbit within the
  // window (1 <= k <= kMaxCore), or +infinity when fewer than k lie within
  // the cap.
  //   returns false when there is not enough memory
  [[nodiscard]] bool core_values(int k, int days, WorkerTeam& team,
                                 float* value) const;

  StreamCriterion criterion() const { return criterion_; }
  float value(std::uint32_t a, std::uint32_t b) const {
    return pair_value(criterion_, orbits_.terms[a], orbits_.terms[b], angles_);
  }

 private:
  // Calls visit(task, i, candidates, n) for every orbit i, on any thread,
  // with every orbit j != i that may lie within the cap of it (each j once,
  // in no set order; j > i only when `later`); task < task_count(), the
  // same task on one thread at a time.
  template <class Visit>
  bool for_each_query(bool later, WorkerTeam& team, const Visit& visit) const;
  // Calls leaf(node) for every leaf of the tree that ends after place
  // `from` and whose box lies within the radius of the box of lows `low`
  // and highs `high` (a point: both the point); *stack is room for the walk.
  //   returns false when there is not enough memory
  template <typename T, class Leaf>
  bool walk_leaves(const T* low, const T* high, std::uint32_t from,
                   GrowingArray<std::uint32_t>* stack, const Leaf& leaf) const;
  // Appends to *found the places of the points whose squared distance from
  // `point` is at most radius2_; *stack is room for the walk.
  //   returns false when there is not enough memory
  bool near(const double* point, GrowingArray<std::uint32_t>* stack,
            GrowingArray<std::uint32_t>* found) const;
  // Builds the tree over the first `points` points: its nodes, and the
  // points and their orbits put in its order.
  //   returns false when there is not enough memory
  bool sort_into_tree(std::size_t points);
  std::size_t task_count() const;

  // Calls visit(task, a, b, x, y) for every pair of orbits a < b that may
  // lie within the cap, on any thread, each pair once; x and y are their
  // places in the tree's order, or kNoPlace for an orbit without a point;
  // task < pair_task_count(), the same task on one thread at a time.
  template <class Visit>
  bool for_each_pair(WorkerTeam& team, const Visit& visit) const;
  std::size_t pair_task_count() const;
  static constexpr std::uint32_t kNoPlace = UINT32_MAX;

  // Whether the days of the year of orbits a and b lie at most `days`
  // apart; any pair when days < 0.
  bool within_days(std::uint32_t a, std::uint32_t b, int days) const {
    if (days < 0) return true;
    const int apart = days_apart(orbits_.day[a], orbits_.day[b]);
    return apart >= 0 && apart <= days;
  }
  // Whether the pair a < b (at places x, y) lies at or below the limit.
  bool linked(std::uint32_t a, std::uint32_t b, std::uint32_t x,
              std::uint32_t y, float limit) const {
    if (screened_ && x != kNoPlace && y != kNoPlace) {
      const Screened s = screen_pair(&points_[std::size_t(x) * 5], screen_[x],
                                     &points_[std::size_t(y) * 5], screen_[y],
                                     double(limit) * double(limit),
                                     relative_q_);
      if (s != Screened::Unsure) return s == Screened::Within;
    }
    return value(a, b) <= limit;
  }
  // Whether the pair surely lies beyond the limit (the screen alone).
  bool surely_beyond(std::uint32_t x, std::uint32_t y, float limit) const {
    return screened_ && x != kNoPlace && y != kNoPlace &&
           screen_pair(&points_[std::size_t(x) * 5], screen_[x],
                       &points_[std::size_t(y) * 5], screen_[y],
                       double(limit) * double(limit),
                       relative_q_) == Screened::Beyond;
  }

  OrbitSet orbits_;
  StreamCriterion criterion_ = StreamCriterion::D;
  AngleConstants angles_;
  float cap_ = 0;
  double radius2_ = 0;
  // The points in the tree's order ("places"): 5 coordinates each, the
  // orbit of each, and for D and D_H the screen's vectors.
  Uninitialized<double> points_;
  Uninitialized<std::uint32_t> orbit_at_;
  Uninitialized<ScreenOrbit> screen_;
  Uninitialized<std::uint8_t> has_point_;  // per orbit
  GrowingArray<std::uint32_t> odd_;        // orbits without a point
  bool screened_ = false;
  bool relative_q_ = false;  // the screen of D_H
  // The tree's nodes, the box of each (5 lows, 5 highs, rounded outwards),
  // and its leaves in the order of their places.
  GrowingArray<PairIndex::Node> nodes_;
  Uninitialized<float> boxes_;
  GrowingArray<std::uint32_t> leaves_;
};

#endif  // DCR_STREAMS_LINKAGE_H_
