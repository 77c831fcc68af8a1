// Runs of the built program: console bytes in, console bytes, exit status
// and every file left behind out.
#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

// The worked example of the explanation pages, as an input table: the header
// line, the reference orbit H11862 and nine orbits, with VG and a columns.
const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
const std::string kExampleInput = crlf_lines({
    kHeader,
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
    "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5",
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1",
    "QZNP07 19890504 184614 337.3  -1.3  .2 66.2 1.23 0.978 0.575  97.5  44.4 163.9",
    "QZNP08 19890504 184935 337.1  -1.7  .2 66.3 1.24 0.961 0.576  97.2  44.4 164.4",
    "QZNP09 19890504 192237 250.1 -10.1  .0 40.0 9.83 0.988 0.118 321.0  44.4  39.4",
    "QZNP0A 19890504 192637 338.0  -1.7  .4 66.4 4.79 0.892 0.518  88.2  44.5 164.6",
    "QZNP0B 19890504 193400 337.2  -1.5  .3 66.5 6.51 0.915 0.553  93.2  44.5 163.8",
    "QZNP0C 19890504 194509 337.2  -1.5  .1 66.6 8.48 0.934 0.560  94.6  44.5 164.0",
    "QZNP0D 19890504 200504 336.6  -1.4  .4 66.7 5.13 0.891 0.559  93.1  44.5 163.4",
});
// What the explanation pages list for it, and the label line after the
// reference.
const std::string kExampleOutput = crlf_lines({
    kHeader,
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
    "                                         D    D'",  // 48 bytes
    "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 1.00 0.899 0.458  98.8 222.5  14.5",
    "QZNP06 19890504 183518 336.4  -1.2  .1 0.05 0.03 0.958 0.590  98.7  44.4 163.1",
    "QZNP07 19890504 184614 337.3  -1.3  .2 0.03 0.02 0.978 0.575  97.5  44.4 163.9",
    "QZNP08 19890504 184935 337.1  -1.7  .2 0.03 0.02 0.961 0.576  97.2  44.4 164.4",
    "QZNP09 19890504 192237 250.1 -10.1  .0 2.56 1.03 0.988 0.118 321.0  44.4  39.4",
    "QZNP0A 19890504 192637 338.0  -1.7  .4 0.16 0.07 0.892 0.518  88.2  44.5 164.6",
    "QZNP0B 19890504 193400 337.2  -1.5  .3 0.07 0.03 0.915 0.553  93.2  44.5 163.8",
    "QZNP0C 19890504 194509 337.2  -1.5  .1 0.04 0.02 0.934 0.560  94.6  44.5 164.0",
    "QZNP0D 19890504 200504 336.6  -1.4  .4 0.09 0.04 0.891 0.559  93.1  44.5 163.4",
});

TEST(EndToEnd, WorkedExampleOfTheExplanationPages) {
  TempDir dir;
  write_file(dir.file("eta.txt"), kExampleInput);
  const ProgramRun run = run_program(dir.path(), "eta.txt\r\n\r\n");
  EXPECT_EQ(std::string(kPromptBytes) + kPromptBytes, run.console);
  EXPECT_EQ(0, run.exit_status);
  const auto files = files_in(dir.path());
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(kExampleInput, files.at("eta.txt"));
  EXPECT_EQ(kExampleOutput, files.at("eta.DCR"));
}

using namespace report_text;

std::string prompts(int n) {
  std::string bytes;
  for (int k = 0; k < n; ++k) bytes += kPromptBytes;
  return bytes;
}

TEST(EndToEnd, ExplanationPages) {
  TempDir dir;
  const ProgramRun run = run_program(dir.path(), "?\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(kPromptBytes +
                read_file(DCR_SOURCE_DIR "/tests/data/explanation_pages.txt") +
                kPromptBytes,
            run.console);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_TRUE(files_in(dir.path()).empty());
}

// Five sections, one per directive: each reference gets its label line, each
// comparison its values; the table has no header, so one is generated above
// the first reference, in the mode of its section.
TEST(EndToEnd, EveryDirectiveMode) {
  TempDir dir;
  const std::string reference =
      "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
  const std::string compared =
      "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5";
  std::string input = "sections\r\n";
  for (const char* directive :
       {"ZEMLO=D", "ZEMLO=D'", "ZEMLO", "ZEMLO=D'10", "ZEMLO=S   trailing"})
    input += std::string(directive) + "\r\n" + reference + "\r\n" + compared + "\r\n";
  write_file(dir.file("modes"), input);
  const ProgramRun run = run_program(dir.path(), "modes\r\n\r\n");
  EXPECT_EQ(prompts(2), run.console);
  EXPECT_EQ(0, run.exit_status);
  const std::string expected = crlf_lines({
      "sections",
      "ZEMLO=D",
      "                                              D    e     q     \x83\xd6    \x83\xb6     i",
      reference,
      "                                         D      ",
      "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 4.57 0.899 0.458  98.8 222.5  14.5",
      "ZEMLO=D'",
      reference,
      "                                         D'     ",
      "QZNP05 19890502 185906 221.5 -30.1  .1 1.00 4.57 0.899 0.458  98.8 222.5  14.5",
      "ZEMLO",
      reference,
      "                                         D    D'",
      "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 1.00 0.899 0.458  98.8 222.5  14.5",
      "ZEMLO=D'10",
      reference,
      "                                         D  D'10",
      "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 3.14 0.899 0.458  98.8 222.5  14.5",
      "ZEMLO=S   trailing",
      reference,
      "                                         D    S ",
      "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 1.87 0.899 0.458  98.8 222.5  14.5",
  });
  EXPECT_EQ(expected, read_file(dir.file("modes.DCR")));
}

TEST(EndToEnd, GeneratedHeaderAndLabelLinesAfterABlankLine) {
  TempDir dir;
  write_file(dir.file("t.txt"), crlf_lines({
      "Eta Aquariids   ",
      "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5   ",
      "",
      "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1",
  }));
  const ProgramRun run = run_program(dir.path(), "t.txt\n\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(crlf_lines({
                "Eta Aquariids",
                "                                         D    D'   e     q     \x83\xd6    \x83\xb6     i",
                "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
                "                                         D    D'",
                "",
                "                                         D    D'",
                "QZNP06 19890504 183518 336.4  -1.2  .1 0.05 0.03 0.958 0.590  98.7  44.4 163.1",
            }),
            read_file(dir.file("t.DCR")));
}

TEST(EndToEnd, SameFileTwiceReplacesTheOutput) {
  TempDir dir;
  write_file(dir.file("eta.txt"), kExampleInput);
  write_file(dir.file("eta.DCR"), std::string(100000, 'x'));
  const ProgramRun run = run_program(dir.path(), "eta.txt\r\neta.txt\r\n\r\n");
  EXPECT_EQ(prompts(3), run.console);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kExampleOutput, read_file(dir.file("eta.DCR")));
}

TEST(EndToEnd, LongNames) {
  TempDir dir;
  // 16 bytes without "." give a 20-byte output name.
  write_file(dir.file("0123456789abcdef"), kExampleInput);
  ProgramRun run = run_program(dir.path(), "0123456789abcdef\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kExampleOutput, read_file(dir.file("0123456789abcdef.DCR")));
  // An answer longer than 20 bytes names the file by its first 20.
  write_file(dir.file("abcdefghij.txt"), kExampleInput);
  run = run_program(dir.path(), "abcdefghij.txt      ignored\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kExampleOutput, read_file(dir.file("abcdefghij.DCR")));
}

// Failures end the program with the report and status 1, and leave every
// file as it was (or as far as the run got).
TEST(EndToEnd, FailuresEndWithTheReport) {
  const std::string bad_element =
      "QZNP07 19890504 184614 337.3  -1.3  .2 66.2 1.23 0.978 0.5x5  97.5  44.4 163.9";
  const struct {
    const char* name;
    std::map<std::string, std::string> files;  // before the run
    std::string console_input;
    std::string report;
    std::map<std::string, std::string> files_after;  // the ones that change
  } cases[] = {
      {"missing file", {}, "nothing.txt\r\n", error_report(kInputOpen, kAtOpenInput), {}},
      {"17-byte name", {{"0123456789abcdefg", kExampleInput}},
       "0123456789abcdefg\r\n", error_report(kNameTooLong, kAtOutputName), {}},
      {"unreadable element",
       {{"eta.txt", crlf_lines({kHeader,
            "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
            bad_element})}},
       "eta.txt\r\n", error_report(kElementUnreadable, kAtRun + in_table(3)),
       {{"eta.DCR", crlf_lines({kHeader,
            "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
            "                                         D    D'"})}}},
      {"end of console input", {}, "", error_report(kConsoleEnd, kAtPrompt), {}},
      {"end at a pause", {}, "?\r\n\r\n", error_report(kConsoleEnd, kAtPause), {}},
      {"output is the input", {{"x.DCR", kExampleInput}}, "x.DCR\r\n",
       error_report(kOutputIsInput, kAtOutputName), {}},
      {"output is the input, longer", {{"x.DCRold", kExampleInput}},
       "x.DCRold\r\n", error_report(kOutputIsInput, kAtOutputName), {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
    const ProgramRun run = run_program(dir.path(), c.console_input);
    EXPECT_EQ(1, run.exit_status) << c.name;
    ASSERT_GE(run.console.size(), c.report.size()) << c.name;
    EXPECT_EQ(c.report, run.console.substr(run.console.size() - c.report.size()))
        << c.name;
    auto expected = c.files;
    for (const auto& [name, bytes] : c.files_after) expected[name] = bytes;
    EXPECT_EQ(expected, files_in(dir.path())) << c.name;
  }
}

// The report of an unreadable element field names the file and the line
// (as the record reader counts them), never the file's name.
TEST(EndToEnd, UnreadableElementReportNamesItsLine) {
  const std::string reference =
      "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
  const std::string close =
      "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";
  // The eccentricity " 0.9x8" is no number.
  const std::string bad =
      "QZNP07 19890504 184614 337.3  -1.3  .2 66.2 1.23 0.9x8 0.575  97.5  44.4 163.9";
  std::string table = kHeader + "\r\n" + reference + "\r\n";
  for (int k = 0; k < 14998; ++k) table += close + "\r\n";
  table += bad + "\r\n" + close + "\r\n";  // line 15001
  const struct {
    const char* name;
    std::map<std::string, std::string> files;
    std::string console_input;
    std::string where;
  } cases[] = {
      {"table", {{"t.txt", table}}, "t.txt\r\n", kAtRun + in_table(15001)},
      {"parent file",
       {{"KIDO-OYA.out", crlf_lines({kHeader, reference, "text", bad})},
        {"KIDO-ALL.out", crlf_lines({close})}},
       "1\r\n", kAtTwoFileRun + in_parent_file(4)},
      {"orbit list",
       {{"KIDO-OYA.out", crlf_lines({reference, reference})},
        {"KIDO-ALL.out", crlf_lines({kHeader, close, "note", close, bad})}},
       "1\r\n", kAtTwoFileRun + in_orbit_list(5)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
    const ProgramRun run = run_program(dir.path(), c.console_input);
    EXPECT_EQ(1, run.exit_status) << c.name;
    EXPECT_EQ(kPromptBytes + error_report(kElementUnreadable, c.where),
              run.console)
        << c.name;
  }
}

TEST(EndToEnd, OutputThatIsTheInputUnderAnotherName) {
  // A hard link: a.DCR and a.txt are one file; deleting or truncating the
  // output would lose the table.
  TempDir dir;
  write_file(dir.file("a.txt"), kExampleInput);
  ASSERT_EQ(0, link(dir.file("a.txt").c_str(), dir.file("a.DCR").c_str()));
  const ProgramRun run = run_program(dir.path(), "a.txt\r\n");
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(kPromptBytes + error_report(kOutputIsInput, kAtOutputName),
            run.console);
  EXPECT_EQ(kExampleInput, read_file(dir.file("a.txt")));
  EXPECT_EQ(kExampleInput, read_file(dir.file("a.DCR")));
}

TEST(EndToEnd, DirectoryIsNoTable) {
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("tables").c_str(), 0755));
  const ProgramRun run = run_program(dir.path(), "tables\r\n");
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(kPromptBytes + error_report(kInputOpen, kAtOpenInput), run.console);
  EXPECT_TRUE(files_in(dir.path()).empty());
}

}  // namespace
