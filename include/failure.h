// The fatal conditions. They travel up to the dialogue loop, which is the only
// code that reports them; nothing below it prints an error or exits.
#ifndef DCR_FAILURE_H_
#define DCR_FAILURE_H_

#include <cstdint>

enum class FailureKind {
  InputOpen,          // an input file cannot be opened
  OutputNameTooLong,  // the derived output name does not fit the 20-byte answer
  OutputIsInput,      // the output name designates the input file itself
  OutputReplace,      // an existing output file cannot be replaced: at
                      // set-up (a directory of that name; on Windows a
                      // read-only file) or when the finished output is put
                      // in its place
  OutputCreate,       // the output file cannot be created
  OutputWrite,        // a write to the output file failed
  ElementUnreadable,  // an orbital element field is not a number
  ConsoleEnd,         // the console reached end of input, or can no
                      // longer be written to
  Interrupted,        // a signal (Windows: Ctrl-C, Ctrl-Break) ended a run
  NoMemory,           // not even the smallest way of a run found the
                      // memory it needs; nothing was written
  InputRead,          // an input read a second time no longer holds what
                      // the first reading found (cut short meanwhile), or
                      // a read of it failed
};

// Where a failure happened: the step of the program, as a user knows it.
enum class FailureWhere {
  Prompt,                  // waiting for the answer at the prompt
  ExplanationPause,        // waiting at a pause of the explanation pages
  SingleFileOpenInput,     // single-file set-up: opening the named table
  SingleFileOutputName,    // single-file set-up: deriving the output name
  SingleFileDeleteOutput,  // single-file set-up: deleting the old output
  SingleFileCreateOutput,  // single-file set-up: creating the output
  SingleFileRun,           // annotating the table
  SingleFileClose,         // closing the output at the end of the table
  TwoFileOpenParents,      // two-file set-up: opening the parent file
  TwoFileOpenOrbitList,    // two-file set-up: opening the orbit list
  TwoFileDeleteOutput,     // two-file set-up: deleting the old output
  TwoFileCreateOutput,     // two-file set-up: creating the output
  TwoFileRun,              // matching the orbit list against the parents
  TwoFileClose,            // closing the output at the end of the run
};

// The data file that holds the line a failure lies in.
enum class FailureFile {
  None,        // no line of a file: the failure is not about one
  Table,       // the table of a single-file run
  ParentFile,  // the parent file of a two-file run (KIDO-OYA.out)
  OrbitList,   // the orbit list of a two-file run (KIDO-ALL.out)
};

struct Failure {
  FailureKind kind = FailureKind::InputOpen;
  FailureWhere where = FailureWhere::Prompt;
  // An unreadable element field: the file and the number of its line,
  // 1-based, counting records as the record reader splits them. The runs
  // fill them (locate_line); None and 0 otherwise.
  FailureFile file = FailureFile::None;
  std::uint64_t line = 0;
};

// Names the line of an unreadable element field in the failure; leaves any
// other failure alone.
inline void locate_line(Failure* failure, FailureFile file,
                        std::uint64_t line) {
  if (failure->kind != FailureKind::ElementUnreadable) return;
  failure->file = file;
  failure->line = line;
}

#endif  // DCR_FAILURE_H_
