// How many of a parent's kept orbits would lie that close by chance: the
// realisations of realisation_pass.h, drawn from the seed, summed per
// parent, and the second pass.
//
// For each parent, with k orbit lines kept, K their shapes, and f the share
// of the list's orbit lines whose date passes its window:
//   X_r   synthetic orbits accepted in realisation r = 1 ... R
//   Y_r   the same, leaving out the shapes of K (a shower's own members
//         land back in its window and would inflate the background)
//   expected = mean(Y) / (1 - f),  spread = sd(Y) / (1 - f)
//   p = (1 + #{r : X_r >= k}) / (R + 1), from the full pool (X): a p-value
//         from the reduced counts would not be valid
// The second pass: parents at the floor of p, 1 / (R + 1), are flagged; for
// every parent the shapes kept by flagged parents whose dates lie more than
// 10 days from its own are left out of Y as well, and expected and spread
// are taken again (p stays). Without it, on a catalogue of many showers,
// the shapes of one shower moved into another's window inflate the
// other's background.
#ifndef DCR_CHANCE_CHANCE_ESTIMATE_H_
#define DCR_CHANCE_CHANCE_ESTIMATE_H_

#include <cstdint>
#include <vector>

#include "chance/realisation_pass.h"
#include "util/worker_team.h"

struct ChanceOptions {
  std::uint64_t realisations = 199;  // R, at least 2
  std::uint64_t seed = 1;            // S
};

// What the report says of one parent.
struct ParentEstimate {
  std::uint32_t kept = 0;    // k
  double window_share = 0;   // f (0 for an empty list)
  // f < 1: expected and spread are defined (they divide by 1 - f).
  bool defined = true;
  double expected = 0, spread = 0;  // after the second pass
  double first_expected = 0, first_spread = 0;  // before it
  std::uint64_t at_least_kept = 0;  // realisations with X_r >= k
  double p = 1;
  bool floor = false;       // p = 1 / (R + 1): flagged in the second pass
  bool short_list = false;  // f > 0.2: the list is too short in time for
                            // a shower to be told from the background
};

// The mean and the sample standard deviation (n - 1 in the denominator) of
// n >= 2 integers from their sum and the sum of their squares, both exact:
// the result does not depend on the order the values came in.
struct MeanSpread {
  double mean = 0, spread = 0;
};
MeanSpread mean_and_spread(std::uint64_t n, std::uint64_t sum,
                           unsigned __int128 squares);

// Whether the shapes of parent `other` leave the pool of parent `job` in
// the second pass: its date lies more than 10 days from the job's, the day
// difference taken as the window takes it (the year wrap of table/days.h
// included).
bool far_in_time(const ParentJob& job, const ParentJob& other);

// The realisations summed per parent, as exact integers.
class ChanceTally {
 public:
  explicit ChanceTally(const RealisationPass& pass);

  // Adds realisation r (1 ... R): counts[job] for every job.
  void add(std::uint64_t r, const std::vector<ParentCount>& counts);

  // The estimate of every job after R realisations (the second pass
  // included).
  std::vector<ParentEstimate> estimates(std::uint64_t realisations) const;

 private:
  // The realisations in which the parent accepted shapes of other parents'
  // kept sets: Y_r and how many of each group.
  struct ForeignEntry {
    std::uint64_t r;
    std::uint32_t reduced;
    std::uint32_t group;
    std::uint32_t count;
  };
  struct JobTally {
    std::uint64_t at_least_kept = 0;
    std::uint64_t sum = 0;            // of Y_r
    unsigned __int128 squares = 0;    // of Y_r^2
    std::vector<ForeignEntry> foreign;
  };

  const RealisationPass& pass_;
  std::vector<JobTally> tallies_;
};

// Draws the R realisations of the seed (random.h), runs them through the
// pass and returns the estimate of every job.
//   returns false when there is not enough memory
[[nodiscard]] bool estimate_chance(RealisationPass& pass,
                                   const ChanceOptions& options,
                                   WorkerTeam& team,
                                   std::vector<ParentEstimate>* estimates);

#endif  // DCR_CHANCE_CHANCE_ESTIMATE_H_
