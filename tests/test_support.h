// Helpers shared by the tests: temporary directories, whole files as bytes,
// runs of the built program and in-process runs of the line processor.
#ifndef DCR_TESTS_TEST_SUPPORT_H_
#define DCR_TESTS_TEST_SUPPORT_H_

#include <cstdio>
#include <map>
#include <string>

#include "failure.h"
#include "processor_state.h"

// A fresh directory, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The bytes of a stream from where it stands to its end.
std::string rest_of(std::FILE* stream);
// The bytes of a temporary file written so far, read from its start.
std::string contents(std::FILE* file);

// Every regular file below dir (names relative to it) with its bytes.
std::map<std::string, std::string> files_in(const std::string& dir);

// The console bytes and exit status of one run of the built program.
struct ProgramRun {
  std::string console;
  int exit_status = -1;        // -1 when it did not exit normally
  long peak_memory_kib = 0;    // largest resident set of the program
};

// Limits the program runs under.
struct ProgramLimits {
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a write that would grow a
  // file beyond it fails (EFBIG) after writing what fits. 0: no limit.
  long long file_size = 0;
};

// Runs the program in `dir` with `console_input` as its standard input.
// The program is $DCR_PROGRAM when set (for example "wine /x/dcr.exe"),
// otherwise the one this build made. The console goes through a pipe, so
// the file size limit never cuts it.
// The tests of a suite whose name contains "EndToEnd" run a second time
// against dcr.exe under wine; the fault injection suites stage POSIX faults
// (file size limits, peak memory) and run against the Linux program only.
ProgramRun run_program(const std::string& dir, const std::string& console_input,
                       const ProgramLimits& limits = {});

// run_program with variables set in the program's environment:
// `environment` holds NAME=value words, as env(1) takes them.
ProgramRun run_program_with(const std::string& environment,
                            const std::string& dir,
                            const std::string& console_input);

// Runs the Linux program this build made, whatever $DCR_PROGRAM says.
ProgramRun run_linux_program(const std::string& dir,
                             const std::string& console_input);

// True when the program under test is the Windows build ($DCR_PROGRAM names
// a .exe, run under wine). Tests of what only a POSIX system can stage skip
// themselves there, saying why:
//   if (program_is_windows()) GTEST_SKIP() << "wine: no RLIMIT_FSIZE";
bool program_is_windows();

// The result of annotating a table in-process.
struct Annotation {
  std::string output;   // bytes written to the output file
  std::string console;  // progress lines
  bool ok = true;       // false when the run failed
  Failure failure;
};

// Runs the single-file line processor on `table` with a state reset for the
// run (the kept fields as `state` has them).
Annotation annotate(const std::string& table, ProcessorState* state = nullptr);

// The bytes of lines joined with CR LF, each line ended by CR LF.
std::string crlf_lines(std::initializer_list<std::string> lines);

// The column-header line of the orbit tables.
extern const char kHeaderLine[];

// A made-up but plausible orbit line, the same for the same n: ID, date, UT,
// radiant, SD, VG and a, then e, q, ω, Ω and i with their decimal points in
// columns 51, 57, 65, 71 and 77. 78 bytes, no line end.
std::string orbit_line(unsigned n);

// Console bytes written by the program.
extern const char kPromptBytes[];  // 軌道ﾌｧｲﾙ名 or 1:親/子ﾌｧｲﾙが別  ?:説明  :

// Lines of the error report: the kind of failure, and where it happened.
namespace report_text {
extern const std::string kInputOpen;
extern const std::string kNameTooLong;
extern const std::string kOutputIsInput;
extern const std::string kElementUnreadable;
extern const std::string kConsoleEnd;
extern const std::string kAtPrompt;
extern const std::string kAtPause;
extern const std::string kAtOpenInput;
extern const std::string kAtOutputName;
extern const std::string kAtRun;
extern const std::string kOutputDelete;
extern const std::string kOutputCreate;
extern const std::string kOutputWrite;
extern const std::string kAtDeleteOutput;
extern const std::string kAtCreateOutput;
extern const std::string kAtClose;
extern const std::string kAtTwoFileDeleteOutput;
extern const std::string kAtTwoFileRun;
}  // namespace report_text

// The two-line error report.
std::string error_report(const std::string& kind, const std::string& where);

#endif  // DCR_TESTS_TEST_SUPPORT_H_
