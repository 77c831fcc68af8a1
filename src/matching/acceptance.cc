#include "matching/acceptance.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "table/line_format.h"

namespace {

constexpr std::string_view kQzn = "QZN";
constexpr int kQznDays = 8, kOtherDays = 5;

bool is_qzn_parent(const std::array<char, 6>& reference_id) {
  return std::string_view(reference_id.data() + 3, 3) == kQzn;
}

}  // namespace

Limits limits_for(const std::array<char, 6>& reference_id,
                  const CriterionChoice* choice) {
  Limits limits;
  if (choice != nullptr && choice->limits_chosen) {
    limits.days = choice->days;
    limits.max = choice->max;
    return limits;
  }
  const bool qzn = is_qzn_parent(reference_id);
  limits.days = qzn ? kQznDays : kOtherDays;
  for (std::size_t k = 0; k < kCriterionCount; ++k)
    limits.max[k] = qzn ? kCriteria[k].qzn_max : kCriteria[k].max;
  return limits;
}

bool child_within_limits(const KeptFields& state, const CriterionMode& mode,
                         const Limits& limits) {
  const int day_difference = std::abs(state.reference_day - state.line_day);
  if (day_difference > limits.days) return false;
  // Written so that a NaN value passes no limit.
  switch (mode.criteria_in_test()) {
    case 0:
      return true;
    case 1:
      return state.first <= limits.of(mode.first);
    default:
      return state.first <= limits.of(mode.first) ||
             state.second <= limits.of(mode.second_id());
  }
}

bool accept_child(const KeptFields& state, const CriterionMode& mode,
                  const Limits& limits, LineBuffer& line) {
  if (!child_within_limits(state, mode, limits)) return false;
  if (!is_qzn_parent(state.reference_id) && columns(line, 1, 3) == kQzn)
    std::memcpy(column_ptr(line, 1), state.reference_id.data() + 3, 3);
  return true;
}
