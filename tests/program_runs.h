// Runs of the built program for the end-to-end tests: the console bytes
// in, the console bytes, the exit status and the peak memory out.
#ifndef DCR_TESTS_PROGRAM_RUNS_H_
#define DCR_TESTS_PROGRAM_RUNS_H_

#include <string>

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

// Runs the Linux program this build made, whatever $DCR_PROGRAM says.
ProgramRun run_linux_program(const std::string& dir,
                             const std::string& console_input);

// True when the program under test is the Windows build ($DCR_PROGRAM names
// a .exe, run under wine). Tests of what only a POSIX system can stage skip
// themselves there, saying why:
//   if (program_is_windows()) GTEST_SKIP() << "wine: no RLIMIT_FSIZE";
bool program_is_windows();

#endif  // DCR_TESTS_PROGRAM_RUNS_H_
