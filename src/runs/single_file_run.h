// The single-file run: annotates every line of one table, read in byte
// ranges that are taken apart, computed and formatted on every thread, and
// written in order.
//
// The run writes exactly what process_line writes when it is fed the lines
// one by one, shows the same progress lines, and ends at exactly the same
// line when an element field is unreadable or a write fails. Only what
// crosses from range to range is settled in line order, and cheaply: the
// section, its mode and reference, and the counts (step_classified_line
// over each line's kind); everything that reads a line's bytes happens on
// any thread.
#ifndef DCR_RUNS_SINGLE_FILE_RUN_H_
#define DCR_RUNS_SINGLE_FILE_RUN_H_

#include <cstddef>
#include <cstdio>

#include "failure.h"
#include "processor_state.h"
#include "table/line_rules.h"
#include "table/reference_progress.h"

// How the run divides its work. The defaults suit the program; the tests
// make ranges small to put their edges everywhere.

struct SingleFileOptions {
  std::size_t range_bytes = std::size_t(1) << 17;  // bytes of the table per
                                                   // range, 1 to 2^30
  int threads = 0;  // threads of the run, the calling thread included;
                    // 0: thread_count (platform/threads.h)
  // A command's progress, which takes the place of the progress lines on
  // the console (table/line_rules.h, RunContext); nullptr: the lines.
  ReferenceProgress* progress = nullptr;
};

// Annotates every record of the table `input` (open in binary mode, read
// from where it stands) into context.output; the state must have been
// reset for a single-file run. A table that fits one range is annotated on
// the calling thread alone.
//   returns false with *failure set when the run must end the program:
//   an unreadable element field (nothing of that line is written; the
//   failure names its line) or a failed write
// Notes:
//   1) After a failure the state is left as it stands; the program ends.
//   2) Memory stays flat whatever the size of the table: 2 * threads + 2
//      ranges in flight at most (34 from 16 threads on; one on one
//      thread), each holding its bytes and a quarter more before them, over
//      which its output is formatted.
//   3) The ranges go through four stages on the ordered pipeline
//      (util/ordered_pipeline.h): read and classified on any thread; walked
//      in order over the kinds of their lines, which settles how each range
//      begins; stepped, computed and formatted on any thread; written in
//      order, the progress lines between. Every thread takes every stage.
//      A range whose output outgrows its room (label lines after many short
//      lines) is formatted further as it is written. A regular file is read
//      on any thread by positions; any other stream in order. A thread the
//      system refuses leaves the work to the others, down to the calling
//      thread alone.
//   4) The output goes to the writer as whole ranges (RecordWriter::
//      write_formatted): a progress line goes to the console once what
//      precedes its reference is with the writer, unless a write has failed
//      by then, which is where process_line would have ended the run.
[[nodiscard]] bool run_single_file(std::FILE* input, ProcessorState& state,
                                   const RunContext& context, Failure* failure,
                                   const SingleFileOptions& options = {});

#endif  // DCR_RUNS_SINGLE_FILE_RUN_H_
