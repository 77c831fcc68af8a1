// The matcher of the two-file run: one parent (or list reference) against
// one section of the orbit list through its index, without writing, on any
// thread. Only the orbit lines inside the parent's day window are
// considered, of those only the bins of q that the bounds do not reject,
// those that the lower bounds of the criteria surely reject are skipped
// (eight at a time, then one by one), and the rest go through the criteria
// of the mode and the acceptance test, as process_line would take them.
#ifndef DCR_MATCHING_MATCHER_H_
#define DCR_MATCHING_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "criteria/criteria.h"
#include "matching/acceptance.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "util/growing_array.h"

// What the state holds for the pass of one parent orbit line (or at the
// reference of a section of the list): the matcher matches with it on any
// thread while earlier parents are still being written.
struct ParentJob {
  std::size_t parent_line = 0;  // index among the parent lines
  CriterionMode mode = kDefaultMode;
  Limits limits;  // of its acceptance test
  OrbitTerms reference{};
  Screen screen{0, 0, 0, 0, 0, 0, 0};
  std::int32_t reference_day = 0;
  std::int32_t reference_month = 0;
  std::array<char, 6> reference_id = {};
  std::int32_t carried_month = 0;  // current_month when the pass begins
};

// The job of the state as it stands: its mode, reference and months.
ParentJob job_of_state(const ProcessorState& state,
                       const AngleConstants& angles);

// True when the state holds what the job foresaw.
bool job_fits(const ParentJob& job, const ProcessorState& state);

// The orbit lines of a section accepted for one parent, with the values in
// their columns, in list order.
struct Match {
  struct Line {
    std::uint64_t ordinal;  // of the orbit line in the list
    std::size_t offset;     // in text
    std::uint32_t length;   // trimmed
    std::int32_t line_day;  // as the test took it
    float first, second;    // its values
    std::array<char, 15> head;  // columns 1-15 before accept_child
  };
  GrowingArray<Line> lines;
  GrowingArray<char> text;
  std::size_t candidates = 0, evaluated = 0;
};

// The orbit lines of a section that the parent accepts, found through the
// index without their text: each orbit line's ordinal, its day number as
// the test took it, and its values; in the order of the index, not of the
// list.
struct Accepted {
  struct Orbit {
    std::uint64_t ordinal;
    std::int32_t line_day;
    float first, second;
  };
  GrowingArray<Orbit> orbits;
  std::size_t candidates = 0, evaluated = 0;
};

// The search of match_parent alone, on any list indexed as load_orbit_list
// indexes one (a list made in memory too): the orbit lines of the section
// inside the parent's day window that child_within_limits accepts.
//   returns false when there is not enough memory for them
[[nodiscard]] bool find_accepted(const OrbitList& list,
                                 const ListSection& section,
                                 const ParentJob& job,
                                 const AngleConstants& angles,
                                 Accepted* accepted);

// The pass of one parent over a section of the indexed list (its
// comparison lines), without writing: the orbit lines inside the day window
// that accept_child accepts, as process_line would write them, their text
// read back from the list's file.
//   returns false when the match could not be made whole: not enough
//   memory, or the file no longer holds a line
[[nodiscard]] bool match_parent(const OrbitList& list,
                                const ListSection& section,
                                const ParentJob& job,
                                const AngleConstants& angles, Match* match);

#endif  // DCR_MATCHING_MATCHER_H_
