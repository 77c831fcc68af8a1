// The reference model of the two-file run: the straightforward loop,
// reading the parent file and the orbit list as streams and rewinding the
// orbit list after every pass. The product's engine must give the very same
// output file, console bytes, failure and final ProcessorState.
#ifndef DCR_TESTS_SUPPORT_TWO_FILE_MODEL_H_
#define DCR_TESTS_SUPPORT_TWO_FILE_MODEL_H_

#include "failure.h"
#include "processor_state.h"
#include "matching/process_line.h"
#include "table/record_io.h"

// Matches the parent file against the orbit list into `context.output`.
// Resets the state for a two-file run.
//   returns false with *failure set when the run must end the program
[[nodiscard]] bool run_two_file_model(RecordReader& parents,
                                      RecordReader& orbits,
                                      ProcessorState& state,
                                      const RunContext& context,
                                      Failure* failure);

#endif  // DCR_TESTS_SUPPORT_TWO_FILE_MODEL_H_
