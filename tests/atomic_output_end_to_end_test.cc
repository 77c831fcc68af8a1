// Runs of the built program that are cut short or raced: signals in the
// middle of a run, two runs on one output name, an output that cannot be
// put in place at the end, a console whose reader goes away, inputs that
// are FIFOs. Whatever happens, the output's name holds the old output or a
// whole new one, and no temporary file stays behind.
//
// A run is caught in its middle without racing it: its tables have a
// reference every few lines, so it writes more progress lines than the
// console pipe holds, and waits for the test to read them. Once its
// temporary output has bytes in it, the test acts.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace report_text;

const std::string kHeader = kHeaderLine;
const std::string kReference =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const std::string kOtherReference =
    "H22973 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const std::string kCompared =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";

// References in a run that is caught in its middle: 400 progress lines of
// 33 bytes, where the console pipe holds 4 KiB; the output has passed the
// 64 KiB of the run's write buffer long before the pipe fills.
constexpr int kReferences = 20000;
static_assert(kReferences / 50 * 33 > 3 * StartedProgram::kConsolePipeBytes);

// A single-file table of sections with the reference `reference` and one
// compared orbit each (3.3 MB).
std::string sectioned_table(const std::string& reference) {
  std::string table = kHeader + "\r\n";
  const std::string section = crlf_lines({"ZEMLO", reference, kCompared});
  table.reserve(table.size() + section.size() * kReferences);
  for (int k = 0; k < kReferences; ++k) table += section;
  return table;
}

// The two runs, each with its inputs, an old output and the steps of its
// reports.
struct Kind {
  const char* name;
  const char* answer;
  const char* output;
  const std::string& run_step;
  const std::string& close_step;
};
const Kind kSingleFile = {"single-file", "t.txt", "t.DCR", kAtRun, kAtClose};
const Kind kTwoFile = {"two-file", "1", "KIDO-DCR.out", kAtTwoFileRun,
                       kAtTwoFileClose};
const std::string kOldOutput = "the old output\r\n";

// Writes the inputs of a run that writes kReferences progress lines, and
// an old output.
void set_up_long_run(const Kind& kind, const TempDir& dir) {
  if (&kind == &kSingleFile) {
    write_file(dir.file("t.txt"), sectioned_table(kReference));
  } else {
    write_repeated(dir.file("KIDO-OYA.out"), kReference + "\r\n", kReferences);
    write_file(dir.file("KIDO-ALL.out"), crlf_lines({kHeader, kCompared}));
  }
  write_file(dir.file(kind.output), kOldOutput);
}

// The names in dir.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// A run of the kind in a directory of its own, caught under way: its
// temporary output has bytes in it, and it stays under way until the test
// reads its console.
struct LongRun {
  explicit LongRun(const Kind& kind, const std::string& environment = "")
      : program(dir.path(), -1, environment) {
    set_up_long_run(kind, dir);
    before = names_in(dir);
    program.type(std::string(kind.answer) + "\r\n\r\n");
    temporary = wait_for_file_with_bytes(
        dir.path(), std::string(kind.output) + ".dcr-tmp-");
  }

  TempDir dir;
  StartedProgram program;
  std::set<std::string> before;  // the names in dir before the run
  std::string temporary;         // "" when the run never got under way
};

// Checks a console that the run cut short: the prompt, whole progress lines
// from the first on, then the report.
void expect_cut_short(const std::string& console, const std::string& report) {
  const std::string prompt = kPromptBytes;
  const std::string progress = progress_lines("H11862", kReferences);
  const std::size_t line = progress_lines("H11862", 50).size();
  ASSERT_TRUE(console.starts_with(prompt));
  ASSERT_TRUE(console.ends_with(report))
      << "the console ends "
      << testing::PrintToString(console.substr(
             console.size() - std::min<std::size_t>(console.size(), 200)));
  const std::string middle = console.substr(
      prompt.size(), console.size() - prompt.size() - report.size());
  EXPECT_EQ(0u, middle.size() % line);
  EXPECT_TRUE(progress.starts_with(middle));
}

// Sends the signal in the middle of a run of each kind: the temporary
// output goes, the old output stays byte for byte, the report says the run
// was interrupted and the program ends by that signal.
void interrupt_long_runs(int signal_number) {
  for (const Kind* kind : {&kSingleFile, &kTwoFile}) {
    SCOPED_TRACE(kind->name);
    LongRun long_run(*kind);
    ASSERT_NE("", long_run.temporary);
    long_run.program.signal(signal_number);
    // The temporary file goes before the report. Until then the console is
    // not read, so the run is still under way when the signal acts, however
    // late wine turns it into Ctrl-C.
    EXPECT_TRUE(wait_until([&] {
      return !fs::exists(long_run.dir.file(long_run.temporary));
    }));
    const ProgramRun run = long_run.program.finish();
    if (program_is_windows()) {
      // wine gives the low byte of the exit code, 0xC000013A.
      EXPECT_EQ(0x3a, run.exit_status);
    } else {
      EXPECT_EQ(signal_number, run.signal);
    }
    expect_cut_short(run.console, error_report(kInterrupted, kind->run_step));
    EXPECT_EQ(long_run.before, names_in(long_run.dir));
    EXPECT_EQ(kOldOutput, read_file(long_run.dir.file(kind->output)));
  }
}

// wine turns SIGINT into Ctrl-C for the Windows program.
TEST(InterruptionEndToEnd, CtrlCInTheMiddleOfARunKeepsTheOldOutput) {
  interrupt_long_runs(SIGINT);
}

// The handler writes the report itself, in the encoding of the console.
TEST(InterruptionEndToEnd, ReportInTheConsolesEncoding) {
  if (program_is_windows())
    GTEST_SKIP() << "the Windows console is always code page 932";
  LongRun long_run(kSingleFile, "DCR_CONSOLE=utf-8");
  ASSERT_NE("", long_run.temporary);
  long_run.program.signal(SIGINT);
  const ProgramRun run = long_run.program.finish();
  EXPECT_EQ(SIGINT, run.signal);
  EXPECT_TRUE(run.console.ends_with(
      "\r\nエラー：中断されました。\r\n"
      "発生箇所：単一ファイル処理（軌道表の行の処理）\r\n"))
      << run.console.substr(run.console.size() -
                            std::min<std::size_t>(run.console.size(), 200));
}

TEST(InterruptionEndToEnd, TerminationAndHangUpKeepTheOldOutput) {
  if (program_is_windows())
    GTEST_SKIP() << "Windows has no SIGTERM or SIGHUP; wine turns only "
                    "SIGINT into a console event";
  interrupt_long_runs(SIGTERM);
  interrupt_long_runs(SIGHUP);
}

TEST(InterruptionEndToEnd, KillInTheMiddleOfARunKeepsTheOldOutput) {
  // Nothing can clean up after SIGKILL: only the temporary file may stay.
  for (const Kind* kind : {&kSingleFile, &kTwoFile}) {
    SCOPED_TRACE(kind->name);
    LongRun long_run(*kind);
    ASSERT_NE("", long_run.temporary);
    long_run.program.signal(SIGKILL);
    EXPECT_EQ(SIGKILL, long_run.program.finish().signal);
    EXPECT_EQ(kOldOutput, read_file(long_run.dir.file(kind->output)));
    std::set<std::string> names = names_in(long_run.dir);
    names.erase(long_run.temporary);
    EXPECT_EQ(long_run.before, names);
  }
}

TEST(InterruptionEndToEnd, ConsoleReaderGoingAwayLetsTheRunFinish) {
  // `dcr | head`: the console's reader goes away after the first prompt.
  // The run must not die of SIGPIPE: it finishes, its output goes into
  // place, and the program ends as at the end of console input.
  for (const Kind* kind : {&kSingleFile, &kTwoFile}) {
    SCOPED_TRACE(kind->name);
    TempDir dir, complete_dir;
    set_up_long_run(*kind, dir);
    set_up_long_run(*kind, complete_dir);
    const std::string answers = std::string(kind->answer) + "\r\n\r\n";
    const ProgramRun complete = run_program(complete_dir.path(), answers);
    ASSERT_EQ(0, complete.exit_status);

    const std::set<std::string> before = names_in(dir);
    StartedProgram program(dir.path());
    EXPECT_EQ(kPromptBytes,
              program.read_console(std::string(kPromptBytes).size()));
    program.close_console();
    program.type(answers);
    const ProgramRun run = program.finish();
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ(before, names_in(dir));
    EXPECT_TRUE(read_file(complete_dir.file(kind->output)) ==
                read_file(dir.file(kind->output)));
  }
}

TEST(AtomicOutputEndToEnd, TwoRunsOnOneOutputNameEachLeaveAWholeOutput) {
  // a.txt and a.dat both give a.DCR. The first starts, the second starts
  // while the first is under way and ends first; the first ends last, and
  // its output is the one that stays.
  TempDir dir;
  write_file(dir.file("a.txt"), sectioned_table(kReference));
  write_file(dir.file("a.dat"), sectioned_table(kOtherReference));
  // What each writes: the header, then each section's lines.
  auto whole_output = [](const std::string& reference) {
    const Annotation one = annotate(
        crlf_lines({kHeader, "ZEMLO", reference, kCompared}));
    const std::string section = one.output.substr(kHeader.size() + 2);
    std::string output = kHeader + "\r\n";
    for (int k = 0; k < kReferences; ++k) output += section;
    return output;
  };
  StartedProgram first(dir.path()), second(dir.path());
  first.type("a.txt\r\n\r\n");
  const std::string first_temporary =
      wait_for_file_with_bytes(dir.path(), "a.DCR.dcr-tmp-");
  ASSERT_NE("", first_temporary);
  second.type("a.dat\r\n\r\n");
  ASSERT_NE("", wait_for_file_with_bytes(dir.path(), "a.DCR.dcr-tmp-",
                                         first_temporary));

  const std::string complete_console =
      kPromptBytes + progress_lines("H11862", kReferences) + kPromptBytes;
  const ProgramRun second_run = second.finish();
  EXPECT_EQ(0, second_run.exit_status);
  EXPECT_TRUE(read_file(dir.file("a.DCR")) == whole_output(kOtherReference));
  const ProgramRun first_run = first.finish();
  EXPECT_EQ(0, first_run.exit_status);
  EXPECT_TRUE(read_file(dir.file("a.DCR")) == whole_output(kReference));
  EXPECT_TRUE(first_run.console == complete_console);
  const std::set<std::string> expected = {"a.txt", "a.dat", "a.DCR"};
  EXPECT_EQ(expected, names_in(dir));
}

TEST(AtomicOutputEndToEnd, OutputThatCannotBePutInPlaceAtTheEnd) {
  // While the run is under way, a directory takes the output's name; the
  // rename at the end cannot replace it (not even for root). The directory
  // stays as it is, the temporary file goes, and the report names the end
  // of the run.
  for (const Kind* kind : {&kSingleFile, &kTwoFile}) {
    SCOPED_TRACE(kind->name);
    LongRun long_run(*kind);
    ASSERT_NE("", long_run.temporary);
    const std::string output = long_run.dir.file(kind->output);
    fs::remove(output);
    fs::create_directory(output);
    write_file(output + "/kept", "kept\r\n");
    const ProgramRun run = long_run.program.finish();
    EXPECT_EQ(1, run.exit_status);
    const std::string report = error_report(kOutputReplace, kind->close_step);
    EXPECT_TRUE(run.console.ends_with(report));
    EXPECT_EQ(long_run.before, names_in(long_run.dir));
    EXPECT_EQ("kept\r\n", read_file(output + "/kept"));
  }
}

TEST(AtomicOutputEndToEnd, NewOutputHasThePermissionsOfANewFile) {
  if (program_is_windows())
    GTEST_SKIP() << "Windows has no umask or permission bits";
  // Not those of the old output, not the 0600 of a temporary file.
  const struct {
    const Kind& kind;
    int umask;
    fs::perms mode;
  } cases[] = {
      {kSingleFile, 022, fs::perms(0644)},
      {kSingleFile, 077, fs::perms(0600)},
      {kTwoFile, 002, fs::perms(0664)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind.name) + " umask " +
                 std::to_string(c.umask));
    TempDir dir;
    write_file(dir.file("t.txt"), crlf_lines({kHeader, kReference, kCompared}));
    write_file(dir.file("KIDO-OYA.out"), crlf_lines({kReference}));
    write_file(dir.file("KIDO-ALL.out"), crlf_lines({kCompared}));
    write_file(dir.file(c.kind.output), kOldOutput);
    fs::permissions(dir.file(c.kind.output), fs::perms(0640));
    StartedProgram program(dir.path(), c.umask);
    program.type(std::string(c.kind.answer) + "\r\n\r\n");
    EXPECT_EQ(0, program.finish().exit_status);
    EXPECT_EQ(c.mode, fs::status(dir.file(c.kind.output)).permissions() &
                          fs::perms::all);
  }
}

TEST(InputEndToEnd, FifoIsRefusedWithoutWaiting) {
  // Opening a FIFO for reading waits for a writer. Should the program still
  // run after ten seconds, the test plays the writer, so that it fails
  // rather than hangs.
  const struct {
    const char* fifo;
    const char* answer;
    const std::string& step;
  } cases[] = {
      {"t.txt", "t.txt", kAtOpenInput},
      {"KIDO-OYA.out", "1", kAtTwoFileOpenParents},
      {"KIDO-ALL.out", "1", kAtTwoFileOpenOrbitList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    write_file(dir.file("KIDO-OYA.out"), crlf_lines({kReference}));
    write_file(dir.file("KIDO-ALL.out"), crlf_lines({kCompared}));
    fs::remove(dir.file(c.fifo));
    ASSERT_EQ(0, mkfifo(dir.file(c.fifo).c_str(), 0644));
    const std::set<std::string> before = names_in(dir);
    std::atomic<bool> ended{false}, waited_for_writer{false};
    std::thread writer([&] {
      const auto give_up =
          std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!ended && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      while (!ended) {
        // Opens only when a reader has the FIFO open: the program, waiting.
        const int fd = open(dir.file(c.fifo).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          waited_for_writer = true;
          close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run =
        run_program(dir.path(), std::string(c.answer) + "\r\n\r\n");
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    ended = true;
    writer.join();
    std::cout << "FIFO as " << c.fifo << ": the report after " << took.count()
              << " s, the program's start included\n";
    EXPECT_FALSE(waited_for_writer);
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + error_report(kInputOpen, c.step), run.console);
    EXPECT_EQ(before, names_in(dir));
  }
}

}  // namespace
