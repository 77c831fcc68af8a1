// The links of a stream search: which pairs of orbits lie within the
// threshold, and the groups they join, found through the spatial index of
// the criterion's embedding (stream_criterion.h) and decided by the
// criterion itself, on every thread of a team.
//
// Groups are the same whatever the number of threads: a group is a
// connected set, which no order of the unions changes, and it is named by
// its smallest member.
#ifndef DCR_STREAMS_LINKAGE_H_
#define DCR_STREAMS_LINKAGE_H_

#include <cstddef>
#include <cstdint>

#include "criteria/criteria.h"
#include "streams/pair_index.h"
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
  // caller's.
  //   returns false when there is not enough memory
  [[nodiscard]] bool prepare(const OrbitSet& orbits,
                             StreamCriterion criterion, float cap,
                             const AngleConstants& angles, WorkerTeam& team);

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
    return pair_value(criterion_, orbits_.terms[a], orbits_.terms[b],
                      angles_);
  }

 private:
  // Calls visit(task, i, candidates, n) for every orbit i, on any thread,
  // with every orbit j != i that may lie within the cap of it (each j once,
  // in no set order; j > i only when `later`); task < task_count(), the
  // same task on one thread at a time.
  template <class Visit>
  bool for_each_query(bool later, WorkerTeam& team, const Visit& visit) const;
  std::size_t task_count() const;

  OrbitSet orbits_;
  StreamCriterion criterion_ = StreamCriterion::D;
  AngleConstants angles_;
  float cap_ = 0;
  double radius2_ = 0;
  Uninitialized<double> points_;            // 5 per indexed orbit
  Uninitialized<std::uint32_t> indexed_;    // the orbit of each point
  GrowingArray<std::uint32_t> odd_;         // orbits without a point
  PairIndex index_;
};

#endif  // DCR_STREAMS_LINKAGE_H_
