// The two-file matching run: every parent orbit of KIDO-OYA.out against the
// whole orbit list KIDO-ALL.out, the close orbits written to KIDO-DCR.out.
//
// At heart it is a loop that feeds the line processor a parent
// line, then the whole orbit list, read again for every parent. The run here
// gives the very same output file, console lines, failure and final
// ProcessorState (the tests hold that loop as their model), but:
//   - reads and parses the orbit list once, with the criterion terms of each
//     orbit (sines and cosines of its angles...) computed once;
//   - for each parent evaluates only the orbits inside its day window,
//     through an index by day number (orbit_list.h);
//   - foresees the state of each parent's pass with the line rules, matches
//     parents on any thread and writes their blocks, and the progress lines,
//     in parent order (util/ordered_pipeline.h);
//   - takes the loop itself, on the list in memory, when the list has a
//     directive line (a list reference changes the parent of what follows)
//     or an orbit line whose elements do not read (the first pass ends the
//     program there), and for any parent whose set-up it did not foresee;
//   - takes the loop itself on the list's stream when the list cannot be
//     positioned (a pipe: the rewind after the first pass fails there), or
//     when there is not enough memory to hold it.
#ifndef DCR_MATCHING_TWO_FILE_RUN_H_
#define DCR_MATCHING_TWO_FILE_RUN_H_

#include <cstdio>
#include <vector>

#include "failure.h"
#include "matching/matcher.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "runs/line_rules.h"
#include "table/record_io.h"

inline constexpr char kParentFileName[] = "KIDO-OYA.out";
inline constexpr char kOrbitListFileName[] = "KIDO-ALL.out";
inline constexpr char kMatchFileName[] = "KIDO-DCR.out";

// What the run did, for tests and benchmarks.
struct TwoFileStats {
  std::size_t fast_passes = 0;        // parents matched through the index
  std::size_t sequential_passes = 0;  // parents run through the loop itself
  std::size_t candidates = 0;         // orbit lines inside a day window
  std::size_t evaluated = 0;          // of those, with criteria computed
  std::size_t accepted = 0;
  double load_seconds = 0;    // reading and indexing the list
  double passes_seconds = 0;  // matching and writing
};

// How the run may use the machine.
struct TwoFileOptions {
  int threads = 0;  // the calling thread included; 0: thread_count
                    // (platform/threads.h)
  // Bytes of matched lines that may wait for their turn to be written;
  // the threads pause when it is exceeded.
  std::size_t pending_bytes = std::size_t(16) << 20;
  // Read the orbit list through its stream, as on systems without
  // positioned reads, rather than in pieces read in parallel.
  bool read_list_as_stream = false;
  // The orbit list is read and split in pieces of this size; 0: about
  // eight per thread, between 64 KiB and 1 MiB.
  std::size_t list_piece_bytes = 0;
  TwoFileStats* stats = nullptr;  // filled when given
};

// Matches the parent file against the orbit list, both open in binary mode
// at their first byte, into `context.output`. Resets the state for a
// two-file run.
//   returns false with *failure set when the run must end the program
[[nodiscard]] bool run_two_file(std::FILE* parents, std::FILE* orbits,
                                ProcessorState& state,
                                const RunContext& context, Failure* failure,
                                const TwoFileOptions& options = {});

// The jobs of every parent orbit line up to the first whose elements do not
// read (the run ends there): the parent lines through the line rules, on a
// copy of the state as the reset left it, with the parent's kept fields.
// carried_month is left 0; the run sets it once the list is read.
std::vector<ParentJob> foresee_jobs(const std::vector<LineBuffer>& parents,
                                    const ProcessorState& state,
                                    const AngleConstants& angles);

#endif  // DCR_MATCHING_TWO_FILE_RUN_H_
