// Runs of the built program with little of what it needs: an address space
// too small for the index of a million-orbit list (and for the stacks of its
// threads), few processes, a parent file of ten megabytes of empty lines,
// and an orbit list that grows while the run reads it. Each run gives the
// output of an unhindered run, or ends with the memory report and leaves
// the old output as it was; none is ended by a signal.
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"
#include "support/two_file_support.h"

namespace {

namespace fs = std::filesystem;
using namespace report_text;

const std::string kOldOutput = "the old output\r\n";

// Parent orbit lines, each with a few orbits of the list close to it, and a
// header.
std::string parent_file() {
  return crlf_lines({kHeaderLine, orbit_line(7), orbit_line(70),
                     orbit_line(700)});
}

// Writes a list of `count` orbit lines (80 bytes each), a header first.
void write_list(const std::string& path, unsigned count) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  std::string chunk = std::string(kHeaderLine) + "\r\n";
  for (unsigned n = 0; n < count; ++n) {
    chunk += orbit_line(n) + "\r\n";
    if (chunk.size() > (1u << 20) || n + 1 == count) {
      ASSERT_EQ(chunk.size(), std::fwrite(chunk.data(), 1, chunk.size(), file));
      chunk.clear();
    }
  }
  ASSERT_EQ(0, std::fclose(file));
}

// The files of the directory that a run leaves besides its inputs.
std::size_t files_in_dir(const std::string& dir) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(ScarceResources, MillionOrbitListUnderLimits) {
  if (!threads_can_be_refused())
    GTEST_SKIP() << "a sanitizer needs address space of its own";
  // 80 MB of list: its index takes about 50 MB, the stacks of eight threads
  // 64 MB of address space; at 64 MB neither fits and the loop reads the
  // list from its file, pass after pass; at 256 MB the index fits but not
  // every thread; at 700 MB everything does. RLIMIT_NPROC does not hold
  // root, as which these tests run in CI: there it shows only that a small
  // limit changes nothing; for a user it refuses threads, as RLIMIT_AS does.
  TempDir dir;
  write_file(dir.file("KIDO-OYA.out"), parent_file());
  write_list(dir.file("KIDO-ALL.out"), 1000000);
  const ProgramRun unhindered = run_program(dir.path(), "1\r\n\r\n");
  ASSERT_EQ(0, unhindered.exit_status);
  const std::string expected = read_file(dir.file("KIDO-DCR.out"));
  ASSERT_GT(expected.size(), 1000u);
  const std::size_t files = files_in_dir(dir.path());

  const struct {
    const char* name;
    ProgramLimits limits;
  } cases[] = {
      {"64 MB of address space", {0, 64LL << 20, 0}},
      {"256 MB of address space", {0, 256LL << 20, 0}},
      {"700 MB of address space", {0, 700LL << 20, 0}},
      {"4 processes", {0, 0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file("KIDO-DCR.out"), kOldOutput);
    const ProgramRun run = run_program(dir.path(), "1\r\n\r\n", c.limits);
    EXPECT_EQ(0, run.signal);
    const std::string output = read_file(dir.file("KIDO-DCR.out"));
    if (run.exit_status == 0) {
      EXPECT_EQ(unhindered.console, run.console);
      EXPECT_TRUE(expected == output);
      std::printf("%s: the output, peak memory %ld KiB\n", c.name,
                  run.peak_memory_kib);
    } else {
      EXPECT_EQ(1, run.exit_status);
      EXPECT_EQ(kPromptBytes + error_report(kNoMemory, kAtTwoFileRun),
                run.console);
      EXPECT_EQ(kOldOutput, output);
      std::printf("%s: the memory report\n", c.name);
    }
    EXPECT_EQ(files, files_in_dir(dir.path()));  // no temporary file left
  }
}

TEST(ScarceResources, ParentFileOfEmptyLinesTakesLittleMemory) {
  // Ten megabytes of empty lines, then a parent orbit line: held as a byte
  // each, not as a line buffer each (1.46 GB when they were).
  if (program_is_windows()) GTEST_SKIP() << "wine: its own memory counts";
  TempDir dir;
  std::string parents;
  for (int k = 0; k < 5000000; ++k) parents += "\r\n";
  parents += orbit_line(7) + "\r\n";
  std::string list = std::string(kHeaderLine) + "\r\n";
  for (unsigned n = 0; n < 2000; ++n) list += orbit_line(n) + "\r\n";
  write_file(dir.file("KIDO-OYA.out"), parents);
  write_file(dir.file("KIDO-ALL.out"), list);
  const ProgramRun run = run_program(dir.path(), "1\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  ProcessorState state;
  const TwoFileOutcome model = run_model_on(parents, list, state);
  EXPECT_TRUE(model.output == read_file(dir.file("KIDO-DCR.out")));
  // The bound: three times the list, twice the parent file, 32 MB.
  const long bound_kib =
      long((3 * list.size() + 2 * parents.size()) / 1024) + 32L * 1024;
  std::printf("peak memory %ld KiB, bound %ld KiB\n", run.peak_memory_kib,
              bound_kib);
  EXPECT_LT(run.peak_memory_kib, bound_kib);
}

TEST(GrowingListEndToEnd, ListThatGrowsWhileReadEnds) {
  // A writer appends to the list for as long as the run lasts, up to 256 MB;
  // the run reads the list up to the size it had when it began, and ends
  // long before. What it appends lies far from every parent (month 13), so
  // the output is that of the list as it was, however much of it the run
  // found there.
  //
  // The file system makes an append visible a page at a time, so the run
  // may find the list ending inside an appended line, and an orbit line cut
  // short is written out as it stands. Every line here is 128 bytes, spaces
  // before its CR LF, so that each page of 4 KiB ends at a line's end.
  constexpr std::size_t kLineBytes = 128;
  auto padded = [](std::string line) {
    line.resize(kLineBytes - 2, ' ');
    return line + "\r\n";
  };
  TempDir dir;
  write_file(dir.file("KIDO-OYA.out"), parent_file());
  std::string list = padded(kHeaderLine);
  for (unsigned n = 0; n < 20000; ++n) list += padded(orbit_line(n));
  write_file(dir.file("KIDO-ALL.out"), list);
  const ProgramRun unhindered = run_program(dir.path(), "1\r\n\r\n");
  ASSERT_EQ(0, unhindered.exit_status);
  const std::string expected = read_file(dir.file("KIDO-DCR.out"));

  std::string far = orbit_line(1);
  far.replace(11, 2, "13");
  far = padded(far);
  std::string chunk;
  while (chunk.size() < (64u << 10)) chunk += far;
  constexpr std::size_t kCap = std::size_t(256) << 20;
  std::atomic<bool> done{false};
  std::size_t appended = 0;
  std::thread writer([&] {
    std::FILE* file = std::fopen(dir.file("KIDO-ALL.out").c_str(), "ab");
    if (file == nullptr) return;
    while (!done && appended < kCap) {
      appended += std::fwrite(chunk.data(), 1, chunk.size(), file);
      std::fflush(file);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fclose(file);
  });
  StartedProgram program(dir.path());
  program.type("1\r\n\r\n");
  const ProgramRun run = program.finish();
  done = true;
  writer.join();
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(unhindered.console, run.console);
  EXPECT_TRUE(expected == read_file(dir.file("KIDO-DCR.out")));
  EXPECT_LT(appended, kCap) << "the run lasted as long as the writer";
}

}  // namespace
