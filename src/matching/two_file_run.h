// The two-file matching run: every parent orbit of KIDO-OYA.out against the
// whole orbit list KIDO-ALL.out, the close orbits written to KIDO-DCR.out.
//
// At heart it is a loop that feeds the line processor a parent
// line, then the whole orbit list, read again for every parent. The run here
// gives the very same output file, console lines, failure and final
// ProcessorState (the tests hold that loop as their model), but:
//   - holds the parent file compactly (each line without its trailing
//     blanks) and reads the orbit list once, up to the size it had when the
//     run began, into an index (orbit_list.h) that keeps of each orbit line
//     only what the matching needs; the lines written are read back;
//   - for each parent evaluates only the orbits inside its day window and
//     its bins of q that the bounds of the criteria do not reject;
//   - foresees the state of each parent's pass with the line rules, matches
//     parents on any thread and writes their blocks, and the progress lines,
//     in parent order (util/ordered_pipeline.h);
//   - matches each section of a list that holds directive lines against its
//     own reference, once for every state it begins in;
//   - matches afresh, while writing, a parent whose set-up it did not
//     foresee, and takes a section line by line through process_line when
//     the memory for its match cannot be had;
//   - takes the loop itself on the list's stream, pass after pass, when the
//     list cannot be positioned (a pipe: the rewind after the first pass
//     fails there), or when there is not enough memory for the parent file
//     or the index;
//   - fails with FailureKind::NoMemory, before writing anything, only when
//     not even the loop's buffers can be had.
#ifndef DCR_MATCHING_TWO_FILE_RUN_H_
#define DCR_MATCHING_TWO_FILE_RUN_H_

#include <cstdio>
#include <vector>

#include "failure.h"
#include "matching/kept_pairs.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/line_rules.h"
#include "table/reference_progress.h"
#include "table/record_io.h"
#include "util/growing_array.h"

inline constexpr char kParentFileName[] = "KIDO-OYA.out";
inline constexpr char kOrbitListFileName[] = "KIDO-ALL.out";
inline constexpr char kMatchFileName[] = "KIDO-DCR.out";

// What the run did, for tests, benchmarks and the summary of the command
// line; complete when the run ends normally.
struct TwoFileStats {
  std::size_t fast_passes = 0;        // parents' passes through the index
  std::size_t sequential_passes = 0;  // through the loop on the stream
  std::size_t candidates = 0;         // orbit lines inside a day window
  std::size_t evaluated = 0;          // of those, with criteria computed
  std::size_t accepted = 0;           // orbit lines of the list written
  std::size_t list_orbits = 0;        // orbit lines in the list; 0 when no
                                      // parent orbit line had it read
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
  // The orbit list is read and split in pieces of this size; 0: about
  // eight per thread, between 64 KiB and 1 MiB.
  std::size_t list_piece_bytes = 0;
  TwoFileStats* stats = nullptr;  // filled when given
  // When given, every parent orbit line and every orbit line of the list
  // it keeps in its own pass (those compared with the parent, before any
  // directive line of the list), as written; for the membership table.
  MemberTable* members = nullptr;
  // A command's progress, advanced to the count of parent orbits every 50,
  // in place of the progress lines on the console; nullptr: the lines.
  ReferenceProgress* progress = nullptr;
};

// Matches the parent file against the orbit list, both open in binary mode
// at their first byte, into `context.output`. Resets the state for a
// two-file run.
//   returns false with *failure set when the run must end the program:
//   ElementUnreadable, OutputWrite, or NoMemory (nothing written then)
[[nodiscard]] bool run_two_file(std::FILE* parents, std::FILE* orbits,
                                ProcessorState& state,
                                const RunContext& context, Failure* failure,
                                const TwoFileOptions& options = {});

// The passes of the parent orbit lines of a run of these parent lines
// against the indexed list, as the run foresees them (its state reset for
// the run, with the command line's choice): each parent's mode, limits,
// reference, dates and the month its pass
// begins with; up to the first parent whose elements do not read, and
// after the first pass none when the list has an orbit line whose elements
// do not read.
//   returns false when the memory for them cannot be had
[[nodiscard]] bool foresee_passes(const std::vector<LineBuffer>& parents,
                                  const OrbitList& list,
                                  const AngleConstants& angles,
                                  GrowingArray<ParentJob>* jobs,
                                  const CriterionChoice* choice = nullptr);

// Sets the line numbers of the pairs added with line 0 (those of passes
// through the index): orbit line o of the list is preceded by o orbit lines
// and by the records before it that are no orbit lines. Nothing when
// `members` is nullptr.
void resolve_member_lines(const OrbitList& list, MemberTable* members);

#endif  // DCR_MATCHING_TWO_FILE_RUN_H_
