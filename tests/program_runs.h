// Runs of the built program for the end-to-end tests: the console bytes
// in, the console bytes, the exit status and the peak memory out; and the
// program started in the background, for tests that act on it while it
// runs.
#ifndef DCR_TESTS_PROGRAM_RUNS_H_
#define DCR_TESTS_PROGRAM_RUNS_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// The console bytes and exit status of one run of the built program.
struct ProgramRun {
  std::string console;
  std::string error;           // standard error, where a test kept it apart
  int exit_status = -1;        // -1 when it did not exit normally
  int signal = 0;              // the signal that ended it, if one did
  long peak_memory_kib = 0;    // largest resident set of the program
};

// Limits the program runs under.
struct ProgramLimits {
  // RLIMIT_FSIZE in bytes: a write that would grow a file beyond it fails
  // after writing what fits. SIGXFSZ keeps its default action, which ends
  // a program that does not ignore it. 0: no limit.
  long long file_size = 0;
  // RLIMIT_AS in bytes: the address space, where an allocation or a
  // thread's stack beyond it fails. 0: no limit.
  long long address_space = 0;
  // RLIMIT_NPROC: the processes and threads of the user (root is not held
  // to it). 0: no limit.
  long long processes = 0;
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

// Runs the program ($DCR_PROGRAM as run_program) in `dir` with the
// arguments, each given as it stands, and an empty standard input; standard
// error is kept apart from the console (standard output). The program
// runs as a Japanese user's whose console is code page 932
// (LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=cp932), with `environment`, as
// run_program_with takes it, added after that.
ProgramRun run_program_with_arguments(const std::string& dir,
                                      const std::vector<std::string>& arguments,
                                      const std::string& environment = "");

// How run_program_with_streams gives the program its standard streams.
struct ProgramStreams {
  bool piped_input = false;    // standard input through a pipe, not a file
  bool closed_output = false;  // standard output a pipe whose reader has
                               // gone before the program starts
  std::string output_file;     // standard output into this file (under
                               // `limits`), not the console pipe
  bool pipe_signal_ignored = false;  // with closed_output: SIGPIPE ignored
                                     // from the start, as nohup-like
                                     // launchers leave it
};

// run_program_with_arguments with `input` as standard input (a file, or a
// pipe), and standard output as `streams` says.
ProgramRun run_program_with_streams(const std::string& dir,
                                    const std::vector<std::string>& arguments,
                                    const std::string& input,
                                    const ProgramStreams& streams = {},
                                    const std::string& environment = "",
                                    const ProgramLimits& limits = {});

// run_program_with_arguments under limits.
ProgramRun run_program_with_limits(const std::string& dir,
                                   const std::vector<std::string>& arguments,
                                   const ProgramLimits& limits,
                                   const std::string& environment = "");

// Runs the Linux program this build made, whatever $DCR_PROGRAM says.
ProgramRun run_linux_program(const std::string& dir,
                             const std::string& console_input);

// run_program_with_arguments on the Linux program this build made, whatever
// $DCR_PROGRAM says.
ProgramRun run_linux_program_with_arguments(
    const std::string& dir, const std::vector<std::string>& arguments);

// The program under test started in the background, for tests that act on
// it while it runs: signals, a console reader that goes away, files changed
// under it. Its console input and output are pipes that the test holds; the
// console pipe holds kConsolePipeBytes, so a run that writes more progress
// lines than that waits, once the pipe is full, until the test reads them.
// Signals act on it as they do on a program started from an interactive
// shell (SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ at
// their defaults).
class StartedProgram {
 public:
  static constexpr int kConsolePipeBytes = 4096;  // the smallest Linux has

  // Starts the program ($DCR_PROGRAM as run_program) in dir, with the
  // given umask (-1: the test's own) and the environment variables of
  // `environment` ("NAME=value ...") added. With `arguments` (a command
  // line) the console pipe is the program's standard error, where a command
  // writes its progress lines and reports, and finish() gives it as the
  // run's `error`, standard output as its `console`; the command runs in
  // the setting of run_program_with_arguments.
  explicit StartedProgram(const std::string& dir, int umask = -1,
                          const std::string& environment = "",
                          const std::vector<std::string>& arguments = {});
  // Kills the program if it still runs.
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Sends the signal to the program.
  void signal(int signal_number) const;
  // Writes to the program's console input.
  void type(const std::string& bytes) const;
  // Ends the console input.
  void end_input();
  // Reads `size` console bytes, fewer only at its end.
  std::string read_console(std::size_t size) const;
  // The console's reader goes away: the program's writes to it fail.
  void close_console();
  // Ends the console input, reads the console to its end (unless closed)
  // and waits for the program.
  ProgramRun finish();

 private:
  pid_t pid_ = -1;
  int input_ = -1;    // the program's console input
  int console_ = -1;  // its console output
  int output_ = -1;   // its standard output, when the console is its error
};

// Calls `done` every millisecond until it returns true.
//   returns false when it did not within two minutes
bool wait_until(const std::function<bool()>& done);

// Waits until a file whose name starts with `prefix` (and is not
// `other_than`) stands in dir with some bytes in it, as the temporary
// output of a run under way does.
//   returns its name, or "" when none came within two minutes
std::string wait_for_file_with_bytes(const std::string& dir,
                                     const std::string& prefix,
                                     const std::string& other_than = "");

// True when the program under test is the Windows build ($DCR_PROGRAM names
// a .exe, run under wine). Tests of what only a POSIX system can stage skip
// themselves there, saying why:
//   if (program_is_windows()) GTEST_SKIP() << "wine: no RLIMIT_FSIZE";
bool program_is_windows();

#endif  // DCR_TESTS_PROGRAM_RUNS_H_
