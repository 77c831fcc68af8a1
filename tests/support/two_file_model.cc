#include "support/two_file_model.h"

bool run_two_file_model(RecordReader& parents, RecordReader& orbits,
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
