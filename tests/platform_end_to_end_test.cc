// Runs of the program where the systems differ: names in code page 932,
// file identity, deleting, the console as a byte stream. Each runs against
// the Linux program and again against dcr.exe under wine; where Windows
// rightly behaves otherwise, the test says what each system does.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
const std::string kReference =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
// A table of the explanation pages' example: the reference and one orbit.
const std::string kTable = crlf_lines({
    kHeader,
    kReference,
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1",
});
const std::string kAnnotated = crlf_lines({
    kHeader,
    kReference,
    "                                         D    D'",
    "QZNP06 19890504 183518 336.4  -1.2  .1 0.05 0.03 0.958 0.590  98.7  44.4 163.1",
});

// エラー：既存の出力ファイルを削除できません。
const std::string kOutputReplace =
    "\x83G\x83\x89\x81[\x81" "F\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// 発生箇所：単一ファイル処理の準備（既存の出力ファイルを削除する）
const std::string kAtDeleteOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb7\x82\xe9\x81j";

// The first line (1-based) where two tables differ, with both versions.
std::string first_difference(const std::string& expected,
                             const std::string& actual) {
  std::istringstream expected_lines(expected), actual_lines(actual);
  std::string expected_line, actual_line;
  for (int number = 1;; ++number) {
    const bool more_expected = bool(std::getline(expected_lines, expected_line));
    const bool more_actual = bool(std::getline(actual_lines, actual_line));
    if (!more_expected && !more_actual) return "no line differs";
    if (more_expected != more_actual || expected_line != actual_line)
      return "line " + std::to_string(number) + ": expected \"" +
             (more_expected ? expected_line : "(end)") + "\", got \"" +
             (more_actual ? actual_line : "(end)") + "\"";
  }
}

void copy_examples(const std::string& dir) {
  const fs::path examples = fs::path(DCR_SOURCE_DIR) / "examples";
  for (const char* name : {"lyrids.txt", "geminids.txt", "twofile/KIDO-OYA.out",
                           "twofile/KIDO-ALL.out"})
    fs::copy_file(examples / name, fs::path(dir) / fs::path(name).filename());
}

// The real tables through both programs in one execution each: the two
// single-file runs and the two-file run. Every criterion value goes through
// sin, cos, tan, atan, asin, acos and sqrt, which MinGW and glibc implement
// differently; the tables must still agree to the byte.
TEST(PlatformEndToEnd, ExamplesGiveTheBytesOfTheLinuxProgram) {
  if (!program_is_windows())
    GTEST_SKIP() << "compares dcr.exe under wine with the Linux program";
  TempDir windows_dir, linux_dir;
  copy_examples(windows_dir.path());
  copy_examples(linux_dir.path());
  const std::string answers = "lyrids.txt\r\ngeminids.txt\r\n1\r\n\r\n";
  const ProgramRun on_windows = run_program(windows_dir.path(), answers);
  const ProgramRun on_linux = run_linux_program(linux_dir.path(), answers);
  EXPECT_EQ(0, on_linux.exit_status);
  EXPECT_EQ(on_linux.exit_status, on_windows.exit_status);
  EXPECT_EQ(on_linux.console, on_windows.console);
  const auto expected = files_in(linux_dir.path());
  const auto actual = files_in(windows_dir.path());
  ASSERT_EQ(7u, expected.size());
  for (const auto& [name, bytes] : expected) {
    ASSERT_EQ(1u, actual.count(name)) << name;
    EXPECT_TRUE(bytes == actual.at(name))
        << name << " " << first_difference(bytes, actual.at(name));
  }
  EXPECT_EQ(expected.size(), actual.size());
}

// 表 is 95 5C: read in any single-byte code page its second byte is a
// backslash, and 表.txt a file "txt" in a folder "\x95". The typed bytes
// must reach the file system as one code-page-932 name.
TEST(PlatformEndToEnd, CodePage932FileName) {
  const std::string typed = "\x95\x5c.txt";  // 表.txt
  // On Linux the name on disk is the typed bytes; wine, running as a
  // Japanese Windows, keeps names in UTF-8.
  const bool windows = program_is_windows();
  const std::string input = windows ? "\xe8\xa1\xa8.txt" : typed;
  const std::string output = windows ? "\xe8\xa1\xa8.DCR" : "\x95\x5c.DCR";
  TempDir dir;
  write_file(dir.file(input), kTable);
  const ProgramRun run = run_program(dir.path(), typed + "\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(std::string(kPromptBytes) + kPromptBytes, run.console);
  const std::map<std::string, std::string> expected = {{input, kTable},
                                                       {output, kAnnotated}};
  EXPECT_EQ(expected, files_in(dir.path()));
}

// x.dcr gives the output name x.DCR. Windows ignores case, so that is the
// table itself: the run must stop before deleting it. Linux makes a new file.
TEST(PlatformEndToEnd, OutputNameDifferingOnlyInCase) {
  TempDir dir;
  write_file(dir.file("x.dcr"), kTable);
  const ProgramRun run = run_program(dir.path(), "x.dcr\r\n\r\n");
  if (program_is_windows()) {
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + error_report(report_text::kOutputIsInput,
                                          report_text::kAtOutputName),
              run.console);
    const std::map<std::string, std::string> expected = {{"x.dcr", kTable}};
    EXPECT_EQ(expected, files_in(dir.path()));
  } else {
    EXPECT_EQ(0, run.exit_status);
    const std::map<std::string, std::string> expected = {
        {"x.dcr", kTable}, {"x.DCR", kAnnotated}};
    EXPECT_EQ(expected, files_in(dir.path()));
  }
}

// Windows refuses to delete a read-only file: the old output stays and the
// run stops with the report. On Linux the folder's permission decides, and
// the old output is replaced.
TEST(PlatformEndToEnd, ReadOnlyOldOutput) {
  TempDir dir;
  write_file(dir.file("eta.txt"), kTable);
  write_file(dir.file("eta.DCR"), "old\r\n");
  fs::permissions(dir.file("eta.DCR"), fs::perms::owner_read |
                                           fs::perms::group_read |
                                           fs::perms::others_read);
  const ProgramRun run = run_program(dir.path(), "eta.txt\r\n\r\n");
  if (program_is_windows()) {
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + error_report(kOutputReplace, kAtDeleteOutput),
              run.console);
    EXPECT_EQ("old\r\n", read_file(dir.file("eta.DCR")));
  } else {
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(kAnnotated, read_file(dir.file("eta.DCR")));
  }
}

// On Windows NUL, CON and COM1 name devices in every folder: reading one
// would take the console or an empty stream for a table. On Linux they are
// missing files, and null.txt, a link to /dev/null, is the device. Either
// way the input cannot be opened.
TEST(PlatformEndToEnd, DeviceNameIsNoTable) {
  for (const char* device : {"NUL", "CON", "COM1", "null.txt"}) {
    TempDir dir;
    fs::create_symlink("/dev/null", dir.file("null.txt"));
    const ProgramRun run = run_program(dir.path(), std::string(device) + "\r\n\r\n");
    EXPECT_EQ(1, run.exit_status) << device;
    EXPECT_EQ(kPromptBytes + error_report(report_text::kInputOpen,
                                          report_text::kAtOpenInput),
              run.console)
        << device;
    EXPECT_TRUE(files_in(dir.path()).empty()) << device;
  }
}

// The console is read as bytes: a line holding Ctrl-Z is the end of console
// input. A C library left in text mode would stop reading at the Ctrl-Z and
// hand over "eta.txt" as a last line, and the run would start.
TEST(PlatformEndToEnd, CtrlZInAnAnswerEndsTheConsoleInput) {
  TempDir dir;
  write_file(dir.file("eta.txt"), kTable);
  const ProgramRun run = run_program(dir.path(), "eta.txt\x1a\r\n\r\n");
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(kPromptBytes + error_report(report_text::kConsoleEnd,
                                        report_text::kAtPrompt),
            run.console);
  const std::map<std::string, std::string> expected = {{"eta.txt", kTable}};
  EXPECT_EQ(expected, files_in(dir.path()));
}

}  // namespace
