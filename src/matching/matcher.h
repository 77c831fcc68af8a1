// The matcher of the two-file run: one parent against the orbit list
// through its index by day, without writing, on any thread. Only the orbit
// lines inside the parent's day window are considered, those that the
// lower bounds of the criteria surely reject are skipped, and the rest go
// through the criteria of the mode and the acceptance test, as
// process_line would take them.
#ifndef DCR_MATCHING_MATCHER_H_
#define DCR_MATCHING_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "criteria/criteria.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"

// What the state holds for the pass of one parent orbit line, foreseen from
// the parent lines before it: the matcher matches with it on any thread
// while earlier parents are still being written.
struct ParentJob {
  std::size_t parent_line = 0;  // index among the parent lines
  CriterionMode mode = CriterionMode::DAndDPrime;
  OrbitTerms reference{};
  Screen screen{0, 0, 0, 0, 0, 0, 0};
  std::int32_t reference_day = 0;
  std::int32_t reference_month = 0;
  std::array<char, 6> reference_id = {};
  std::int32_t carried_month = 0;  // current_month when the pass begins
};

// The orbit lines of the list accepted for one parent, with the values in
// their columns, in list order.
struct Match {
  struct Line {
    std::uint32_t ordinal;  // of the orbit line in the list
    std::uint32_t length;   // trimmed
    std::size_t offset;     // in text
  };
  std::vector<Line> lines;
  std::vector<char> text;
  std::size_t candidates = 0, evaluated = 0;
};

// The pass of one parent over the indexed list, without writing: the orbit
// lines inside the day window that accept_child accepts, as process_line
// would write them.
void match_parent(const OrbitList& list, const ParentJob& job,
                  const AngleConstants& angles, Match* match);

#endif  // DCR_MATCHING_MATCHER_H_
