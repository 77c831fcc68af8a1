#include "matching/acceptance.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "table/line_format.h"

namespace {

constexpr std::string_view kQzn = "QZN";

bool is_qzn_parent(const std::array<char, 6>& reference_id) {
  return std::string_view(reference_id.data() + 3, 3) == kQzn;
}

}  // namespace

const Limits& limits_for(const std::array<char, 6>& reference_id) {
  return is_qzn_parent(reference_id) ? kQznLimits : kOtherLimits;
}

bool child_within_limits(const KeptFields& state) {
  const Limits& limits = limits_for(state.reference_id);
  const int day_difference = std::abs(state.reference_day - state.line_day);
  // Written so that a NaN value passes no limit.
  return day_difference <= limits.days &&
         (state.first <= limits.first || state.second <= limits.second);
}

bool accept_child(const KeptFields& state, LineBuffer& line) {
  if (!child_within_limits(state)) return false;
  if (!is_qzn_parent(state.reference_id) && columns(line, 1, 3) == kQzn)
    std::memcpy(column_ptr(line, 1), state.reference_id.data() + 3, 3);
  return true;
}
