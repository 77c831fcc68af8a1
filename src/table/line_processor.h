// The line processor: annotates an orbit table one line at a time.
//
// A section runs from the start of a run, or from a directive line, to the
// next directive line. Its first orbit line is the reference; every later
// orbit line is compared with it and carries the criterion values in columns
// 40-43 and 45-48.
#ifndef DCR_TABLE_LINE_PROCESSOR_H_
#define DCR_TABLE_LINE_PROCESSOR_H_

#include <cstdio>

#include "failure.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/record_io.h"

// What a run writes to and computes with.
struct RunContext {
  const AngleConstants& angles;
  RecordWriter& output;
  std::FILE* console;  // the progress line, every 50 references
};

enum class LineResult {
  Written,  // the line (and any generated records) went to the output
  Dropped,  // the two-file acceptance test rejected the orbit line
  Failed,   // *failure says why: an unreadable element, a failed write
};

// Processes one line: classifies it, updates the state, computes and writes
// the values of a comparison line, and writes the line and the records that
// go with it (generated header, two empty records before a two-file
// reference, label line). May rewrite the line.
[[nodiscard]] LineResult process_line(LineBuffer& line, ProcessorState& state,
                                      const RunContext& context,
                                      Failure* failure);

// Annotates every record of the input. The state must have been reset for a
// single-file run.
//   returns false with *failure set when the run must end the program
[[nodiscard]] bool run_single_file(RecordReader& input, ProcessorState& state,
                                   const RunContext& context,
                                   Failure* failure);

// The record written in place of a header above the first reference, for the
// given mode (77 bytes).
std::string_view generated_header(CriterionMode mode);

#endif  // DCR_TABLE_LINE_PROCESSOR_H_
