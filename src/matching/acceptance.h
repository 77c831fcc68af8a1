// The acceptance test of the two-file run: which orbit lines of the list are
// close enough to the parent (the reference) to be written.
#ifndef DCR_MATCHING_ACCEPTANCE_H_
#define DCR_MATCHING_ACCEPTANCE_H_

#include <array>

#include "orbit_types.h"
#include "processor_state.h"

// The limits of the test: days, then D and D' (or S), float constants
// compared with the float values.
struct Limits {
  int days;
  float first, second;
};
inline constexpr Limits kQznLimits = {8, 0.3f, 0.15f};
inline constexpr Limits kOtherLimits = {5, 0.2f, 0.1f};

// The limits for the parent: kQznLimits when its ID has "QZN" in columns
// 4-6, kOtherLimits for any other.
const Limits& limits_for(const std::array<char, 6>& reference_id);

// The acceptance test of an orbit line against the parent, from the kept
// fields the line processor left: within the days of the limits
// (|reference_day - line_day|, the year wrap included), and D or D' at or
// below its limit. An accepted line under any parent but a QZN one, whose ID
// starts with "QZN", takes columns 4-6 of the parent ID in its columns 1-3.
//   returns true to accept
// Notes:
//   1) A NaN passes no limit.
//   2) The parent line itself is tested too: its day difference and values
//      are 0, so it passes, but it may still be rewritten.
//   3) In modes 1 and 2 the value the mode does not compute stays 0 and
//      passes: only the days can reject.
[[nodiscard]] bool accept_child(const KeptFields& state, LineBuffer& line);

// The test of accept_child alone, without the line: whether it accepts.
[[nodiscard]] bool child_within_limits(const KeptFields& state);

#endif  // DCR_MATCHING_ACCEPTANCE_H_
