// Helpers shared by the tests, the fuzz targets and the benchmarks:
// temporary directories, whole files as bytes, in-process runs of the line
// processor, table lines and the console bytes of the program. (Runs of the
// built program: tests/program_runs.h.)
#ifndef DCR_TESTS_SUPPORT_TEST_SUPPORT_H_
#define DCR_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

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

// A temporary file holding the bytes, at its first byte.
std::FILE* file_holding(const std::string& bytes);
// Every byte of an open file from its first, after a flush; the file stays
// open.
std::string file_contents(std::FILE* file);
// The bytes of a stream from where it stands to its end.
std::string rest_of(std::FILE* stream);

// Writes `unit` `times` times over to the file at path.
void write_repeated(const std::string& path, const std::string& unit,
                    long times);

// True when the file holds exactly `unit` `times` times over, read in
// pieces so that a huge file never sits in memory.
bool holds_repeated(const std::string& path, const std::string& unit,
                    long times);

// Every regular file below dir (names relative to it) with its bytes.
std::map<std::string, std::string> files_in(const std::string& dir);

// Two states field by field, floats by their bits. Empty when equal, else the first
// field that differs.
std::string state_difference(const ProcessorState& a, const ProcessorState& b);

// Limits the address space of the process to what it holds and a megabyte
// more: small allocations still succeed, but the system refuses every new
// thread, whose stack does not fit. For the child process of a death test
// (EXPECT_EXIT) only, where threads_can_be_refused().
void refuse_new_threads();
// The same with `extra_bytes` more than the process holds; and the limit
// lifted again, up to the hard limit.
void limit_address_space(std::size_t extra_bytes);
void lift_address_space_limit();

// While it lives, the address space limited to what the process holds and
// its heap filled but for about `room` bytes (in pieces of 4 KiB, freed
// last first, so that most of them lie together); at its end everything
// given back and the limit lifted. For the child process of a death test
// only, where threads_can_be_refused().
class ScarceMemory {
 public:
  explicit ScarceMemory(std::size_t room);
  ~ScarceMemory();
  ScarceMemory(const ScarceMemory&) = delete;
  ScarceMemory& operator=(const ScarceMemory&) = delete;

 private:
  std::vector<void*> blocks_;
};
// False under a sanitizer, which needs address space of its own, and
// without /proc.
bool threads_can_be_refused();

// Where two outputs part, for a failure message: the byte, and the line
// around it in each.
std::string first_difference(const std::string& a, const std::string& b);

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

// What a command of the program (dcr import, dcr chance ...) gives when it
// runs in-process: its exit status and what it wrote to out and err.
struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs command(argc, argv, out, err) with argv[0] = name and the arguments
// after it, out and err temporary files.
CommandResult run_in_process(int (*command)(int, char**, std::FILE*,
                                            std::FILE*),
                             const std::string& name,
                             std::initializer_list<std::string> arguments);

// The bytes of lines joined with CR LF, each line ended by CR LF.
std::string crlf_lines(std::initializer_list<std::string> lines);

// The column-header line of the orbit tables.
extern const char kHeaderLine[];

// Two orbit lines of the explanation pages' worked example: the reference
// H11862 and QZNP06, which has D 0.05 and D' 0.03 against it and lies one
// day later.
extern const char kExampleReference[];
extern const char kExampleCompared[];

// A parent file and an orbit list whose two-file run is worked out by hand.
// Parents, after a text line: H11862 on 3 May and the same orbit as H22973
// on 1 December. The list: QZNP06 (4 May: kept under H11862), E22974 (the
// December orbit: kept under H22973), QZNP05 (3 May, D 2.73: kept by none).
// Two parent orbits, three orbits in the list, two kept.
std::string hand_counted_parents();
std::string hand_counted_list();

// A made-up but plausible orbit line, the same for the same n: ID, date, UT,
// radiant, SD, VG and a, then e, q, ω, Ω and i with their decimal points in
// columns 51, 57, 65, 71 and 77. 78 bytes, no line end.
std::string orbit_line(unsigned n);

// Console bytes written by the program.
extern const char kPromptBytes[];  // 軌道ﾌｧｲﾙ名 or 1:親/子ﾌｧｲﾙが別  ?:説明  :

// The progress lines of a run whose every reference has the ID `id`, up to
// the reference `references`: "親ﾌｧｲﾙ進捗 CID1=", the ID, " NOYA=" and the
// count of every 50th in three columns ("***" from 1000).
std::string progress_lines(const std::string& id, int references);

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
extern const std::string kOutputReplace;
extern const std::string kOutputCreate;
extern const std::string kOutputWrite;
extern const std::string kAtDeleteOutput;
extern const std::string kAtCreateOutput;
extern const std::string kAtClose;
extern const std::string kAtTwoFileOpenParents;
extern const std::string kAtTwoFileOpenOrbitList;
extern const std::string kAtTwoFileDeleteOutput;
extern const std::string kAtTwoFileRun;
extern const std::string kAtTwoFileClose;
extern const std::string kInterrupted;
extern const std::string kNoMemory;
// What the second line adds for an unreadable element field in line `line`
// of the table, the parent file or the orbit list: " 軌道表 15001行目".
std::string in_table(unsigned long line);
std::string in_parent_file(unsigned long line);
std::string in_orbit_list(unsigned long line);
}  // namespace report_text

// The two-line error report.
std::string error_report(const std::string& kind, const std::string& where);

#endif  // DCR_TESTS_SUPPORT_TEST_SUPPORT_H_
