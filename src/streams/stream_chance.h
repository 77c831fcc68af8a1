// The chance background of a stream search: the list itself, R times over,
// each realisation giving every orbit's shape (e, q, ω, i) the date of
// another orbit and turning its node with the Sun by the days between the
// two dates, as the realisations of dcr chance do (realisation r of a seed
// is the same permutation there and here). In a realisation every date of
// the list stays where it is, with other shapes at it: a shower's members
// are spread over the list's dates, and what groups remain are groups that
// the shapes and dates of the list make by chance.
//
// Threshold (when none is given): the largest D_c below which the
// realisations never hold on average more than 0.05 groups of the minimum
// size or more, found exactly from the merge values of single linkage (or
// of the core rule) in every realisation, and written with five decimals
// (the largest multiple of 10^-5 below the first value at which the
// average exceeds 0.05; Jopek & Froeschlé 1997, A&A 320, 631, call 1 -
// that average the reliability of the threshold).
//
// Chance of a stream of n members: (1 + the realisations holding, at D_c, a
// group of n or more) / (R + 1).
#ifndef DCR_STREAMS_STREAM_CHANCE_H_
#define DCR_STREAMS_STREAM_CHANCE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "streams/linkage.h"
#include "streams/stream_criterion.h"
#include "streams/stream_list.h"
#include "util/worker_team.h"

// What a search tells of its progress as it goes: each round of
// realisations (one for each cap of a threshold's choice, one for the
// chance), and each realisation done.
class SearchProgress {
 public:
  enum class Round { Threshold, Chance };
  // A round of `realisations` begins.
  virtual void begin_round(Round round, std::uint64_t realisations) = 0;
  // `done` realisations of the round are done.
  virtual void realised(std::uint64_t done) = 0;

 protected:
  SearchProgress() = default;
  SearchProgress(const SearchProgress&) = default;
  SearchProgress& operator=(const SearchProgress&) = default;
  ~SearchProgress() = default;
};

struct ChanceSettings {
  StreamCriterion criterion = StreamCriterion::D;
  LinkRule rule;             // days and core; the limit when `given`
  bool given = false;        // the limit is given; otherwise chosen
  std::size_t min_members = 5;
  std::uint64_t realisations = 99;
  std::uint64_t seed = 1;
  SearchProgress* progress = nullptr;  // null: none told
};

struct ChanceBackground {
  float limit = 0;        // D_c, given or chosen
  bool bounded = false;   // chosen, but no value up to kHighestLimit let the
                          // average exceed 0.05: D_c is kHighestLimit
  double mean_groups = 0;  // groups of min_members or more per realisation
                           // at D_c
  std::vector<std::uint32_t> largest;  // per realisation: its largest group
                                       // at D_c
  float first_limit = 0;     // search_streams: the first threshold
  std::size_t left_out = 0;  // search_streams: the orbits left out
  // The chance of a stream of `members`.
  double chance(std::size_t members) const;
};

// The highest threshold a search chooses.
inline constexpr float kHighestLimit = 0.5f;

// The fraction of the realisations' groups that a threshold may let pass on
// average.
inline constexpr double kGroupsPerRealisation = 0.05;

// Makes the realisations and, unless the limit is given, chooses it.
//   left_out     null, or per orbit 1 for an orbit whose shape and date
//                take no part in the realisations
//   with_chance  false: the limit alone (largest and mean_groups stay
//                empty)
//   returns false when there is not enough memory
[[nodiscard]] bool chance_background(const StreamList& list,
                                     const ChanceSettings& settings,
                                     const std::uint8_t* left_out,
                                     bool with_chance,
                                     const AngleConstants& angles,
                                     WorkerTeam& team,
                                     ChanceBackground* background);

// The whole search, in two passes. A stream's own shapes, spread over the
// list's dates, still lie near each other and chain in the realisations
// where its members are many: left in, they make the threshold small
// enough to break the stream itself. So:
//   1) the first threshold: given, or chosen from realisations of the whole
//      list; the groups at it;
//   2) the members of its streams (groups of min_members or more) leave
//      the realisations: the threshold is chosen again (unless given) from
//      realisations of the other orbits, which also give every stream its
//      chance; the groups at that threshold are the streams.
// Under the null (a list with no streams) the first pass finds groups at
// chance level, few orbits leave, and the second pass is the first.
//   label  as LinkSearch::groups gives it, for the final threshold
//   returns false when there is not enough memory
[[nodiscard]] bool search_streams(const StreamList& list,
                                  const ChanceSettings& settings,
                                  const AngleConstants& angles,
                                  WorkerTeam& team,
                                  ChanceBackground* background,
                                  std::vector<std::uint32_t>* label);

// The sizes of the groups of `min_members` or more among the labels (as
// LinkSearch::groups gives them), largest first.
std::vector<std::uint32_t> group_sizes(const std::uint32_t* label,
                                       std::size_t n, std::size_t min_members);

#endif  // DCR_STREAMS_STREAM_CHANCE_H_
