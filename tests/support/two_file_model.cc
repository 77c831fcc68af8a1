#include "support/two_file_model.h"

bool run_two_file_model(RecordReader& parents, RecordReader& orbits,
                        ProcessorState& state, const RunContext& context,
                        Failure* failure) {
  reset_for_run(state, true);
  LineBuffer line;
  // The number of the line in hand in its file, 1-based; the list's counts
  // from each rewind.
  std::uint64_t parent_line = 0, list_line = 0;
  for (;;) {
    FailureFile file = FailureFile::ParentFile;
    if (state.orbit_lines == 0) {
      state.orbit_count = 0;
      if (!parents.read(line)) return true;
      ++parent_line;
    } else if (!orbits.read(line)) {
      state.orbit_lines = 0;
      orbits.rewind();
      list_line = 0;
      continue;
    } else {
      file = FailureFile::OrbitList;
      ++list_line;
    }
    if (process_line(line, state, context, failure) == LineResult::Failed) {
      locate_line(failure, file,
                  file == FailureFile::OrbitList ? list_line : parent_line);
      return false;
    }
  }
}
