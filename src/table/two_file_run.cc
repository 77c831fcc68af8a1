#include "table/two_file_run.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "table/line_format.h"

namespace {
constexpr std::string_view kQzn = "QZN";
}  // namespace

bool accept_child(const ProcessorState& state, LineBuffer& line) {
  const int day_difference = std::abs(state.reference_day - state.line_day);
  const std::string_view parent_code(state.reference_id.data() + 3, 3);
  // Comparisons as written so that a NaN value passes no threshold.
  if (parent_code == kQzn) {
    return day_difference <= 8 && (state.d <= 0.3f || state.dp <= 0.15f);
  }
  if (day_difference > 5 || !(state.d <= 0.2f || state.dp <= 0.1f))
    return false;
  if (columns(line, 1, 3) == kQzn)
    std::memcpy(column_ptr(line, 1), parent_code.data(), 3);
  return true;
}

bool run_two_file(RecordReader& parents, RecordReader& orbits,
                  ProcessorState& state, const RunContext& context,
                  Failure* failure) {
  reset_for_run(state, true);
  LineBuffer line;
  for (;;) {
    if (state.child_active == 0) {
      state.orbit_count = 0;
      if (!parents.read(line)) return true;
    } else if (!orbits.read(line)) {
      state.child_active = 0;
      orbits.rewind();
      continue;
    }
    if (process_line(line, state, context, failure) == LineResult::Failed)
      return false;
  }
}
