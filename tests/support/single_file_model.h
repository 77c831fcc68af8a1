// The reference model of the single-file run: process_line fed the lines
// of the table one by one, on the calling thread. The run must give the very
// same output, console bytes and failure (with its line), and, after a
// normal end, the same ProcessorState.
#ifndef DCR_TESTS_SUPPORT_SINGLE_FILE_MODEL_H_
#define DCR_TESTS_SUPPORT_SINGLE_FILE_MODEL_H_

#include "failure.h"
#include "processor_state.h"
#include "matching/process_line.h"
#include "table/record_io.h"

// Annotates every record of the input into `context.output`; the state must
// have been reset for a single-file run.
//   returns false with *failure set when the run must end the program
[[nodiscard]] bool run_single_file_model(RecordReader& input,
                                         ProcessorState& state,
                                         const RunContext& context,
                                         Failure* failure);

#endif  // DCR_TESTS_SUPPORT_SINGLE_FILE_MODEL_H_
