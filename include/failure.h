// The fatal conditions. They travel up to the dialogue loop, which is the only
// code that reports them; nothing below it prints an error or exits.
#ifndef DCR_FAILURE_H_
#define DCR_FAILURE_H_

enum class FailureKind {
  InputOpen,          // an input file cannot be opened
  OutputNameTooLong,  // the derived output name does not fit the 20-byte answer
  OutputIsInput,      // the output name designates the input file itself
  OutputDelete,       // an existing output file cannot be replaced: at
                      // set-up (a directory of that name; on Windows a
                      // read-only file) or when the finished output is put
                      // in its place
  OutputCreate,       // the output file cannot be created
  OutputWrite,        // a write to the output file failed
  ElementUnreadable,  // an orbital element field is not a number
  ConsoleEnd,         // the console reached end of input, or can no
                      // longer be written to
  Interrupted,        // a signal (Windows: Ctrl-C, Ctrl-Break) ended a run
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

struct Failure {
  FailureKind kind = FailureKind::InputOpen;
  FailureWhere where = FailureWhere::Prompt;
};

#endif  // DCR_FAILURE_H_
