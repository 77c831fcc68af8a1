// The line processor: one table line through the line rules
// (table/line_rules.h), start to end, on the calling thread.
#ifndef DCR_MATCHING_PROCESS_LINE_H_
#define DCR_MATCHING_PROCESS_LINE_H_

#include "failure.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/line_rules.h"

enum class LineResult {
  Written,  // the line (and any generated records) went to the output
  Dropped,  // the two-file acceptance test rejected the orbit line
  Failed,   // *failure says why: an unreadable element, a failed write
};

// Processes one line: classifies it, updates the state, computes and writes
// the values of a comparison line, and writes the line and the records that
// go with it (generated header, progress line, two empty records before a
// two-file reference, label line). In a two-file run every orbit line, the
// reference included, must pass accept_child (matching/acceptance.h).
// May rewrite the line.
//   returns Failed with *failure set for an unreadable element field (the
//   generated header before it is still written) or a failed write
[[nodiscard]] LineResult process_line(LineBuffer& line, ProcessorState& state,
                                      const RunContext& context,
                                      Failure* failure);

#endif  // DCR_MATCHING_PROCESS_LINE_H_
