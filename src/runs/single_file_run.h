// The single-file run: annotates every line of one table, in batches that
// are computed in parallel and written in order.
//
// The run writes exactly what process_line writes when it is fed the lines
// one by one, and ends at exactly the same line when an element field is
// unreadable or a write fails. Only the criteria and the element fields
// cost much: they depend on nothing but the line and its reference, so
// they are computed away from the reading and the writing.
#ifndef DCR_RUNS_SINGLE_FILE_RUN_H_
#define DCR_RUNS_SINGLE_FILE_RUN_H_

#include "failure.h"
#include "processor_state.h"
#include "runs/line_rules.h"
#include "table/record_io.h"

// How the run divides its work. The defaults suit the program; the tests
// make batches small to put their boundaries everywhere.
struct SingleFileOptions {
  int batch_lines = 1024;  // lines read, computed and written as one batch
  int threads = 0;         // threads of the run, the calling thread
                           // included; 0: thread_count (platform/threads.h)
};

// Annotates every record of the input into context.output; the state must
// have been reset for a single-file run. A table that fits one batch is
// annotated on the calling thread alone.
//   returns false with *failure set when the run must end the program:
//   an unreadable element field (nothing of that line is written) or a
//   failed write
// Notes:
//   1) After a failure the state is left as it stands; the program ends.
//   2) Memory stays flat: 4 * threads + 2 batches at most (64 from 16
//      threads on), whatever the size of the table.
//   3) The batches are read in order, taken through step_line in order,
//      computed on any thread and written in order, on the ordered
//      pipeline (util/ordered_pipeline.h); a thread the system refuses
//      leaves the work to the others, down to the calling thread alone.
[[nodiscard]] bool run_single_file(RecordReader& input, ProcessorState& state,
                                   const RunContext& context, Failure* failure,
                                   const SingleFileOptions& options = {});

#endif  // DCR_RUNS_SINGLE_FILE_RUN_H_
