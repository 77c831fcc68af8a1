// The two-file matching run: every parent orbit of KIDO-OYA.out against the
// whole orbit list KIDO-ALL.out, the close orbits written to KIDO-DCR.out.
#ifndef DCR_TABLE_TWO_FILE_RUN_H_
#define DCR_TABLE_TWO_FILE_RUN_H_

#include <cstdio>

#include "failure.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/line_processor.h"
#include "table/record_io.h"

inline constexpr char kParentFileName[] = "KIDO-OYA.out";
inline constexpr char kOrbitListFileName[] = "KIDO-ALL.out";
inline constexpr char kMatchFileName[] = "KIDO-DCR.out";

// The acceptance test of an orbit line against the parent (the reference):
//   parent ID with "QZN" in columns 4-6: within 8 days, and D <= 0.3 or
//     D' <= 0.15
//   any other parent: within 5 days, and D <= 0.2 or D' <= 0.1; an accepted
//     line whose ID starts with "QZN" takes columns 4-6 of the parent ID
//     in its columns 1-3
//   returns true to accept; a NaN passes no threshold
// The parent line itself is tested too: its day difference and values are 0.
[[nodiscard]] bool accept_child(const ProcessorState& state, LineBuffer& line);

// Matches the parent file against the orbit list, both open in binary mode,
// into `context.output`. Resets the state for a two-file run.
//   returns false with *failure set when the run must end the program
[[nodiscard]] bool run_two_file(RecordReader& parents, RecordReader& orbits,
                                ProcessorState& state,
                                const RunContext& context, Failure* failure);

#endif  // DCR_TABLE_TWO_FILE_RUN_H_
