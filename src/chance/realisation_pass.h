// The realisations of the chance estimate: synthetic lists made from the
// orbit list itself, each matched against every parent by one indexed pass
// of the matching engine.
//
// A realisation is a permutation π of the N orbit lines: synthetic orbit j
// keeps e, q, ω and i of orbit j, takes the date of orbit π(j), and its node
// turns with the Sun by the days between the two dates (sun_longitude.h).
// Seen from the list, the orbit line at list position π(j) holds shape j:
// every position keeps its date (its base day and day class, the month the
// state holds there), so the synthetic list is indexed as the list is, by
// day class, day and bin of q, its ordinals the positions, and the
// engine's matcher (find_accepted) takes it as it takes the list: the day
// window, the bins of q, the screens, the criteria of the parent's mode
// and the acceptance test, each term computed on first use.
//
// What the real list gives each parent is found first, by the same
// matcher: k, the orbit lines kept, and their scaled distances; the orbit
// lines whose date passes the window (f·N). The shapes of the list's
// groups dense at their own dates (dense_groups.h) are no background: a
// realisation places them as the others, but counts only the others.
#ifndef DCR_CHANCE_REALISATION_PASS_H_
#define DCR_CHANCE_REALISATION_PASS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "criteria/criteria.h"
#include "matching/acceptance.h"
#include "matching/kept_pairs.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"
#include "util/uninitialized.h"
#include "util/worker_team.h"

// The scaled distance of an accepted orbit: r = min(D / D_max, D' / D'_max)
// over the criteria the parent's mode computes (the value of columns 40-43
// and, with a second criterion, of 45-48, each over its limit), in double
// from the float values and limits; a NaN value does not count, +inf when
// none is left. An orbit that a criterion accepts has r <= 1.
double scaled_distance(const CriterionMode& mode, const Limits& limits,
                       float first, float second);

// What the real list gives a parent.
struct ParentTruth {
  std::vector<std::uint32_t> kept;  // K: ordinals of the kept orbit lines,
                                    // in list order; k = kept.size()
  std::vector<double> kept_r;       // the scaled distance of each, as kept
  std::vector<double> levels;       // the distinct values of kept_r,
                                    // ascending
  std::size_t window = 0;           // orbit lines whose date passes the
                                    // window; f = window / N
};

// What one realisation gives one parent.
struct ParentCount {
  std::uint32_t accepted = 0;  // synthetic orbits accepted
  std::uint32_t pool = 0;      // X: of those, the shapes of the background
                               // (no dense group's)
  // Of those in X, the level of each: the first of the parent's levels at
  // or above its scaled distance (levels.size() for those beyond them all).
  std::vector<std::uint32_t> ranks;
};

class RealisationPass {
 public:
  // What prepare found.
  enum class Prepared {
    Done,
    NoMemory,
    ListChanged,  // an orbit line can no longer be read back from the list
  };

  // Prepares what every realisation shares: the truth of each parent, the
  // shape of every orbit line, the dense groups and the synthetic list.
  //   list    indexed (load_orbit_list), one section, no unreadable orbit
  //           line, with the terms the jobs' modes need; held by reference.
  //           Once the truth and the shapes are taken from it, its slots
  //           and terms are released (release_slots) to make room for the
  //           synthetic list: its lines can still be read, it can no
  //           longer be matched
  //   jobs    the parents' passes (foresee_passes); held by reference
  //   members where given (empty), gets the pairs of the truth for the
  //           membership table: every job as a parent, in order, and the
  //           orbit lines it keeps in list order, with their line numbers
  [[nodiscard]] Prepared prepare(OrbitList& list,
                                 const std::vector<ParentJob>& jobs,
                                 const AngleConstants& angles,
                                 WorkerTeam& team,
                                 MemberTable* members = nullptr);

  std::size_t orbit_count() const { return std::size_t(list_->orbits); }
  const std::vector<ParentJob>& jobs() const { return *jobs_; }
  const std::vector<ParentTruth>& truth() const { return truth_; }
  // 1 for the ordinals whose shapes are in dense groups, by ordinal.
  const std::uint8_t* dense() const { return dense_.data(); }
  std::size_t dense_count() const { return dense_count_; }
  // The jobs with a list date in their window, ascending: the only ones a
  // realisation can give anything.
  const std::vector<std::size_t>& active() const { return active_; }

  // Step 1 of a realisation: the synthetic list, indexed, shape_at[position]
  // being the shape of the orbit line at that list position (ordinal): π⁻¹.
  void place_shapes(const std::uint32_t* shape_at, WorkerTeam& team);

  // Step 2, for one job and on any thread, once the shapes are placed:
  // what the synthetic list gives the parent. shape_at as above.
  //   returns false when there is not enough memory
  [[nodiscard]] bool count_job(std::size_t job, const std::uint32_t* shape_at,
                               ParentCount* count) const;

  // Both steps for every active job; counts[job] for the others stays
  // zero.
  //   returns false when there is not enough memory
  [[nodiscard]] bool run(const std::uint32_t* shape_at, WorkerTeam& team,
                         std::vector<ParentCount>* counts);

 private:
  // The elements of an orbit line as it reads, and what its shape gives
  // every synthetic orbit: the node in degrees as the field reads, the day
  // number it turns from (its base day: position_day_ of its ordinal), and
  // the plane terms, which the node does not change. One record, read at
  // random once per position.
  struct Shape {
    OrbitElements elements;
    float node_degrees;
    double sin_incl, cos_incl;
  };

  // The synthetic orbit at a position: its elements and plane terms.
  OrbitTerms synthetic_orbit(std::size_t position,
                             const std::uint32_t* shape_at) const;

  const OrbitList* list_ = nullptr;
  const std::vector<ParentJob>* jobs_ = nullptr;
  AngleConstants angles_;
  std::vector<ParentTruth> truth_;
  std::vector<std::size_t> active_;
  Uninitialized<std::uint8_t> dense_;
  std::size_t dense_count_ = 0;
  Uninitialized<Shape> shapes_;                // by ordinal
  Uninitialized<std::int16_t> position_day_;   // base day, by ordinal
  Uninitialized<std::uint8_t> position_class_;  // day class, by ordinal
  // The synthetic list of the realisation in hand: the list's section, its
  // own rows and slots; the row of each position.
  OrbitList synthetic_;
  Uninitialized<std::uint32_t> row_of_position_;
  Uninitialized<std::uint32_t> next_slot_;  // by row, while it is filled
};

#endif  // DCR_CHANCE_REALISATION_PASS_H_
