// The runs on files by name: the set-up around the single-file and the
// two-file run, for whichever part of the program chose the names (the
// dialogue derives them from an answer; any caller may give its own).
//
// Each call opens the inputs, checks the names, writes the output under a
// temporary name beside it (output/output_set.h), runs, and renames the
// result into place: at the normal end, and after an unreadable element
// field too, which keeps the output written so far; but not after a failed
// write or a run that had not the memory to begin (FailureKind::NoMemory),
// which remove it. An old output stays untouched until then, and stays for
// good when the run is interrupted or the rename fails.
//
// `console` is where the progress lines go (console.console) and what the
// run reports when a signal or a lack of memory ends it from outside.
#ifndef DCR_RUNS_RUN_FILES_H_
#define DCR_RUNS_RUN_FILES_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "failure.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "matching/two_file_run.h"
#include "output/output_set.h"
#include "runs/single_file_run.h"

// The output name of a single-file run on the table `name`: from the
// second byte on, the first "." or blank and the three bytes after it
// become ".DCR"; ".DCR" is appended when there is none. Bytes after those
// three stay. A name of any length; the dialogue's answer holds 20 bytes.
// Examples: orbit.txt -> orbit.DCR, orbit -> orbit.DCR, a.b.c -> a.DCR,
//   data.orbit -> data.DCRit, .txt -> .txt.DCR, "my file.txt" -> my.DCRe.txt
std::string single_file_output_name(std::string_view name);

// Streams that a run reads or writes in place of files by name: the
// command line's "-". The dialogue gives none.
struct RunStreams {
  // The table is read from here as it comes (standard input); the input's
  // name then only names it in messages, and no output can be it.
  std::FILE* input = nullptr;
  // The output is written here as the run goes (standard output), not
  // staged (output/output_set.h, add_stream); the output's name then only
  // names it in messages.
  std::FILE* output = nullptr;
};

// Annotates the table `input` into `output` (runs/single_file_run.h),
// with the state reset for a single-file run; `options` as the run takes
// them.
//   output   the output's name; empty when no name fits (the dialogue's
//            20-byte answer), which is reported once the input has opened
//   returns false with *failure set, at these steps:
//     SingleFileOpenInput     InputOpen: missing, unreadable, no regular
//                             file, or a name holding a NUL byte
//     SingleFileOutputName    OutputNameTooLong: an empty output name;
//                             OutputIsInput: the output name leads to the
//                             input (the same name, or the same file)
//     SingleFileDeleteOutput  OutputReplace: an old output that a rename
//                             cannot replace (a directory)
//     SingleFileCreateOutput  OutputCreate: the temporary file
//     SingleFileRun           ElementUnreadable; OutputWrite and NoMemory
//                             (the buffers of the run), which leave the
//                             old output as it was
//     SingleFileClose         OutputWrite: the last buffered write;
//                             OutputReplace: the rename into place failed
//   Nothing is written before the run step; from there on the output name
//   holds what the run wrote after an unreadable element field, and the
//   old output after any other failure.
[[nodiscard]] bool annotate_file(std::string_view input,
                                 std::string_view output, ProcessorState& state,
                                 const AngleConstants& angles,
                                 const OutputReports& console, Failure* failure,
                                 const SingleFileOptions& options = {},
                                 const RunStreams& streams = {});

// Matches the parent file against the orbit list into `output`
// (matching/two_file_run.h); the run resets the state. `options` as the run
// takes them.
//   returns false with *failure set, at these steps:
//     TwoFileOpenParents, TwoFileOpenOrbitList   InputOpen
//     TwoFileDeleteOutput   OutputIsInput: the output leads to an input;
//                           OutputReplace: an old output that a rename
//                           cannot replace
//     TwoFileCreateOutput   OutputCreate
//     TwoFileRun            ElementUnreadable; OutputWrite and NoMemory,
//                           which leave the old output as it was (nothing
//                           is put in its place)
//     TwoFileClose          OutputWrite, OutputReplace as above
//   group    the caller's OutputSet, for outputs that belong with this one
//            (the membership table of match --members): the output is
//            staged in it, and after a normal end left written but not in
//            place, for the caller's commit(); after a failure the run
//            finishes as without it. nullptr: a set of the run's own, with
//            the reports of `console`.
//   streams  only its output is taken: both inputs are read by positions
[[nodiscard]] bool match_files(std::string_view parents,
                               std::string_view orbit_list,
                               std::string_view output, ProcessorState& state,
                               const AngleConstants& angles,
                               const OutputReports& console, Failure* failure,
                               const TwoFileOptions& options = {},
                               OutputSet* group = nullptr,
                               const RunStreams& streams = {});

#endif  // DCR_RUNS_RUN_FILES_H_
