// The acceptance test of the two-file run: which orbit lines of the list are
// close enough to the parent (the reference) to be written.
#ifndef DCR_MATCHING_ACCEPTANCE_H_
#define DCR_MATCHING_ACCEPTANCE_H_

#include <array>

#include "criteria/criterion_table.h"
#include "orbit_types.h"
#include "processor_state.h"

// The limits of the test: the days, and each criterion's limit (by
// CriterionId), float constants compared with the float values. By default
// those of the fixed rule for a parent that is not a QZN one.
struct Limits {
  int days = 5;
  std::array<float, kCriterionCount> max = default_maxima();
  float of(CriterionId id) const { return max[std::size_t(id)]; }
};

// The fixed rule: within 8 days and each criterion's qzn_max for a parent
// whose ID has "QZN" in columns 4-6, within 5 days and each criterion's max
// for any other (criteria/criterion_table.h).
// The limits for the parent: the fixed rule without a choice, or without
// limits in it; else the choice's, whatever the parent's ID.
Limits limits_for(const std::array<char, 6>& reference_id,
                  const CriterionChoice* choice);

// The acceptance test of an orbit line against the parent, from the kept
// fields the line processor left: within the days of the limits
// (|reference_day - line_day|, the year wrap included), and the value of
// either criterion of the mode at or below its limit. An accepted line under
// any parent but a QZN one, whose ID starts with "QZN", takes columns 4-6 of
// the parent ID in its columns 1-3.
//   returns true to accept
// Notes:
//   1) A NaN passes no limit.
//   2) The parent line itself is tested too: its day difference and values
//      are 0, so it passes, but it may still be rewritten.
//   3) In the modes of the one-criterion directives (lone_passes) the value
//      not computed stays 0 and passes: only the days can reject. A mode of
//      one criterion chosen on the command line accepts by that criterion.
[[nodiscard]] bool accept_child(const KeptFields& state,
                                const CriterionMode& mode, const Limits& limits,
                                LineBuffer& line);

// The test of accept_child alone, without the line: whether it accepts.
[[nodiscard]] bool child_within_limits(const KeptFields& state,
                                       const CriterionMode& mode,
                                       const Limits& limits);

#endif  // DCR_MATCHING_ACCEPTANCE_H_
