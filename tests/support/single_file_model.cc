#include "support/single_file_model.h"

bool run_single_file_model(RecordReader& input, ProcessorState& state,
                           const RunContext& context, Failure* failure) {
  LineBuffer line;
  for (std::uint64_t number = 1; input.read(line); ++number) {
    if (process_line(line, state, context, failure) == LineResult::Failed) {
      locate_line(failure, FailureFile::Table, number);
      return false;
    }
  }
  return true;
}
