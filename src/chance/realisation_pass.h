// The realisations of the chance estimate: synthetic lists made from the
// orbit list itself, each matched against every parent by one indexed pass
// of the matching engine.
//
// A realisation is a permutation π of the N orbit lines: synthetic orbit j
// keeps e, q, ω and i of orbit j, takes the date of orbit π(j), and its node
// turns with the Sun by the days between the two dates (sun_longitude.h).
// Seen from the list, the orbit line at list position π(j) holds shape j:
// every position keeps its date, so the day index of the list (its slots,
// their day classes and base days, the carried month) serves the synthetic
// list as it is, and its windows are the real list's. The synthetic orbits
// are accepted as the two-file run accepts orbit lines: the window, the
// lower bounds that skip surely rejected orbits, the criteria of the
// parent's mode, and accept_child with the parent's limits.
//
// What the real list gives each parent is found first, by the engine's own
// pass (match_parent): k, the orbit lines kept; K, their shapes; the orbit
// lines whose date passes the window (f·N).
#ifndef DCR_CHANCE_REALISATION_PASS_H_
#define DCR_CHANCE_REALISATION_PASS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "criteria/criteria.h"
#include "matching/match_bounds.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"
#include "util/uninitialized.h"
#include "util/worker_team.h"

// The slots of the day index inside a parent's day window: up to four
// ranges, one for each day class, each with the days the year wrap adds to
// the base days of its slots (a line's day number in the test is base day
// + shift).
struct WindowRange {
  std::size_t begin = 0, end = 0;
  int shift = 0;
};
struct ParentWindow {
  WindowRange ranges[kDayClasses];
  int count = 0;
  std::size_t size() const;  // slots in all ranges
};

// The window of the parent in the list's index, as match_parent walks it.
ParentWindow window_of(const OrbitList& list, const ParentJob& job);

// What the real list gives a parent.
struct ParentTruth {
  std::vector<std::uint32_t> kept;  // K: ordinals of the kept orbit lines,
                                    // in list order; k = kept.size()
  std::size_t window = 0;           // orbit lines whose date passes the
                                    // window; f = window / N
};

// The shapes kept by the parents, in groups: the shapes kept by the same
// parents form one group, so that a realisation counts the kept shapes a
// parent accepts by group, and the second pass can leave out any parent's
// set afterwards.
struct KeptGroups {
  std::vector<std::uint32_t> group_of;  // by ordinal; 0: kept by no parent
  std::vector<std::vector<std::uint32_t>> owners;  // by group: the parents
                                                   // (job numbers) that keep
                                                   // its shapes, ascending;
                                                   // owners[0] is empty
};

// The accepted synthetic orbits whose shapes one group holds.
struct GroupCount {
  std::uint32_t group;
  std::uint32_t count;
};

// What one realisation gives one parent.
struct ParentCount {
  std::uint32_t accepted = 0;  // X: synthetic orbits accepted
  std::uint32_t reduced = 0;   // Y: of those, the shapes not in its own K
  // Of those in Y, the shapes of other parents' kept sets, by group in
  // ascending order.
  std::vector<GroupCount> foreign;
};

class RealisationPass {
 public:
  // Prepares what every realisation shares: the truth of each parent (by
  // match_parent), the windows, the bounds, the kept groups and the shape
  // of every orbit line.
  //   list    indexed (ListLoad::Indexed), with the terms the jobs' modes
  //           need; held by reference
  //   jobs    foresee_jobs with their carried months; held by reference
  //   returns false when there is not enough memory
  [[nodiscard]] bool prepare(const OrbitList& list,
                             const std::vector<ParentJob>& jobs,
                             const AngleConstants& angles, WorkerTeam& team);

  std::size_t orbit_count() const { return list_->orbit_count(); }
  const std::vector<ParentJob>& jobs() const { return *jobs_; }
  const std::vector<ParentTruth>& truth() const { return truth_; }
  const KeptGroups& groups() const { return groups_; }
  // The jobs with a list date in their window, ascending: the only ones a
  // realisation can give anything.
  const std::vector<std::size_t>& active() const { return active_; }

  // Step 1 of a realisation: the synthetic orbits of every slot inside a
  // window, shape_at[position] being the shape of the orbit line at that
  // list position (ordinal): π⁻¹.
  void place_shapes(const std::uint32_t* shape_at, WorkerTeam& team);

  // Step 2, for one job and on any thread, once the shapes are placed:
  // what the synthetic list gives the parent. shape_at as above.
  void count_job(std::size_t job, const std::uint32_t* shape_at,
                 ParentCount* count) const;

  // Both steps for every active job; counts[job] for the others stays
  // zero.
  void run(const std::uint32_t* shape_at, WorkerTeam& team,
           std::vector<ParentCount>* counts);

 private:
  // The elements of an orbit line as it reads, and what its shape gives
  // every synthetic orbit: the node in degrees as the field reads, the day
  // number it turns from (its base day), and the plane terms, which the
  // node does not change. One record, read at random once per slot.
  struct Shape {
    OrbitElements elements;
    float node_degrees;
    std::int32_t day;
    double sin_incl, cos_incl;
  };

  void place_shape(std::size_t slot, const std::uint32_t* shape_at);
  // The terms of the synthetic orbit of the slot with every term filled:
  // by this call, or by an earlier one on any thread in this realisation.
  // While another thread fills them, they are computed into *scratch, the
  // same values.
  const OrbitTerms& complete_terms(std::size_t slot,
                                   OrbitTerms* scratch) const;

  const OrbitList* list_ = nullptr;
  const std::vector<ParentJob>* jobs_ = nullptr;
  AngleConstants angles_;
  bool s_terms_ = false;  // a parent in mode 4 reads S
  std::vector<ParentTruth> truth_;
  std::vector<ParentWindow> windows_;
  std::vector<Bounds> bounds_;
  std::vector<std::size_t> active_;
  KeptGroups groups_;
  Uninitialized<Shape> shapes_;  // by ordinal
  // The slots inside any window, as pieces [first, second) of the index.
  std::vector<std::pair<std::size_t, std::size_t>> pieces_;
  // The synthetic orbit of each slot inside a window, for the realisation
  // in hand: its screen, and its terms: the elements and the plane terms
  // placed with the shapes, the others filled on first use (the screens
  // spare most).
  Uninitialized<Screen> screens_;
  mutable Uninitialized<OrbitTerms> terms_;
  // Per slot: 0 not filled, 1 being filled, 2 filled.
  mutable std::unique_ptr<std::atomic<std::uint8_t>[]> filled_;
};

#endif  // DCR_CHANCE_REALISATION_PASS_H_
