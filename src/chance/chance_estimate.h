// How many of a parent's kept orbits would lie that close by chance: the
// realisations of realisation_pass.h, drawn from the seed, summed per
// parent.
//
// For each parent, with k orbit lines kept and f the share of the list's
// orbit lines whose date passes its window:
//   X_r   synthetic orbits accepted in realisation r = 1 ... R whose shapes
//         are background: in no group dense at its own dates (the list's
//         showers, found from the list alone, so that X does not depend on
//         the other parents of the file)
//   expected = mean(X), spread = sd(X): the mean estimates the exact
//         expectation (1/N)·Σ_j Σ_d accept(background shape j at the date
//         of position d) as it is, without a correction factor
//   p = (1 + #{r : X_r >= k}) / (R + 1), from the same pool: how often the
//         background alone, on shuffled dates, keeps k or more
// And per kept orbit, at its scaled distance r (realisation_pass.h):
//   chance_share = (the X of all realisations at r or below) / R
//                  / (the orbits kept at r or below),
//   made monotone from the top (the smallest share at r or above) and at
//   most 1: a q-value (Storey, 2002). The FDR threshold is the largest r of
//   a kept orbit whose share is at most 0.05; kept_at_fdr the orbits kept
//   at or below it.
#ifndef DCR_CHANCE_CHANCE_ESTIMATE_H_
#define DCR_CHANCE_CHANCE_ESTIMATE_H_

#include <cstdint>
#include <vector>

#include "criteria/criterion_table.h"
#include "chance/realisation_pass.h"
#include "util/worker_team.h"

class ProgressLine;  // messages/progress.h

struct ChanceOptions {
  std::uint64_t realisations = 199;  // R, at least 2
  std::uint64_t seed = 1;            // S
  // Advanced to the count of realisations done, where given.
  ProgressLine* progress = nullptr;
  // The command line's criteria and limits (--criterion, --max, --days),
  // or nullptr: the directives' modes and the fixed rule.
  const CriterionChoice* choice = nullptr;
  // Where given, gets the pairs of parents and the orbit lines they keep,
  // for the membership table (RealisationPass::prepare); emptied when the
  // run begins.
  MemberTable* members = nullptr;
};

// What the report says of one parent.
struct ParentEstimate {
  std::uint32_t kept = 0;    // k
  double window_share = 0;   // f (0 for an empty list)
  double expected = 0, spread = 0;
  std::uint64_t at_least_kept = 0;  // realisations with X_r >= k
  double p = 1;
  bool floor = false;       // p = 1 / (R + 1)
  bool short_list = false;  // f > 0.2: the list is too short in time for
                            // a shower to be told from the background
  std::vector<double> shares{};  // chance_share of each kept orbit, in the
                               // order of ParentTruth::kept
  bool fdr = false;            // some share is at most 0.05
  double fdr_r = 0;            // the FDR threshold, when fdr
  std::uint32_t kept_at_fdr = 0;
};

// The chance shares of the orbits kept at each level (q-values), and the
// FDR threshold, from exact counts.
//   kept_at     the orbits kept at each level (ascending levels)
//   chance_at   the X of all R realisations at each level
//   shares      set to the chance share of each level
//   returns the number of levels at or below the FDR threshold (0: none)
std::size_t chance_shares(const std::vector<std::uint64_t>& kept_at,
                          const std::vector<std::uint64_t>& chance_at,
                          std::uint64_t realisations,
                          std::vector<double>* shares);

// The mean and the sample standard deviation (n - 1 in the denominator) of
// n >= 2 integers from their sum and the sum of their squares, both exact:
// the result does not depend on the order the values came in.
struct MeanSpread {
  double mean = 0, spread = 0;
};
MeanSpread mean_and_spread(std::uint64_t n, std::uint64_t sum,
                           unsigned __int128 squares);

// The realisations summed per parent, as exact integers.
class ChanceTally {
 public:
  explicit ChanceTally(const RealisationPass& pass);

  // Adds a realisation: counts[job] for every job.
  void add(const std::vector<ParentCount>& counts);

  // The estimate of every job after R realisations.
  std::vector<ParentEstimate> estimates(std::uint64_t realisations) const;

 private:
  struct JobTally {
    std::uint64_t at_least_kept = 0;
    std::uint64_t sum = 0;            // of X_r
    unsigned __int128 squares = 0;    // of X_r^2
    std::vector<std::uint64_t> at_level;  // X at each level, and beyond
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
