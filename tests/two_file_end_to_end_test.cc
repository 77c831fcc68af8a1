// The two-file run through the built program: its edge cases,
// and the real set in examples/twofile, each against the reference model
// where the model can say what the bytes must be.
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dialogue/failure_report.h"
#include "program_runs.h"
#include "support/test_support.h"
#include "support/two_file_support.h"

namespace {

const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
// The generated header of mode 0, and of mode 1 (D alone).
const std::string kGeneratedHeader =
    std::string(41, ' ') + "D    D'   e     q     \x83\xd6    \x83\xb6     i";
// The reference orbit of the worked example and orbits compared with it
// there: QZNP06 has D 0.05 and D' 0.03, QZNP05 D 2.73 and D' 1.00.
const std::string kParent =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const std::string kClose =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";
const std::string kFar =
    "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5";

// The report, the second line ending in `line` when it names a line.
std::string report(FailureKind kind, FailureWhere where,
                   const std::string& line = "") {
  return error_report(std::string(failure_kind_text(kind)),
                      std::string(failure_where_text(where)) + line);
}

// `line` with `text` over it from 1-based column `column`.
std::string over(std::string line, int column, const std::string& text) {
  line.replace(std::size_t(column - 1), text.size(), text);
  return line;
}

// `line` with the values `d` and `dp` in columns 40-43 and 45-48.
std::string with_values(const std::string& line, const std::string& d,
                        const std::string& dp) {
  return over(over(line, 40, d), 45, dp);
}

// `line` with the date of its columns 8-15 replaced.
std::string dated(const std::string& line, const std::string& yyyymmdd) {
  return over(line, 8, yyyymmdd);
}

struct TwoFileProgramRun {
  ProgramRun run;
  std::string output;  // KIDO-DCR.out, empty when it is not there
  bool output_exists = false;
};

// Writes the two input files (a null pointer leaves one out), runs the
// program with `answers` and reads what it left.
TwoFileProgramRun run_two_file_program(
    const std::string* parents, const std::string* list,
    const std::string& answers = "1\r\n\r\n") {
  TempDir dir;
  if (parents != nullptr) write_file(dir.file(kParentFileName), *parents);
  if (list != nullptr) write_file(dir.file(kOrbitListFileName), *list);
  TwoFileProgramRun result;
  result.run = run_program(dir.path(), answers);
  struct stat info;
  result.output_exists = stat(dir.file(kMatchFileName).c_str(), &info) == 0;
  if (result.output_exists) result.output = read_file(dir.file(kMatchFileName));
  return result;
}

// The model's run on the same files from the program's start state.
TwoFileOutcome model_run(const std::string& parents, const std::string& list) {
  ProcessorState state;
  return run_model_on(parents, list, state);
}

std::string prompts(int n) {
  std::string bytes;
  for (int k = 0; k < n; ++k) bytes += kPromptBytes;
  return bytes;
}

// The program against the model: the output file, and the console between
// the prompts.
void expect_as_model(const std::string& parents, const std::string& list,
                     const TwoFileProgramRun& program) {
  const TwoFileOutcome model = model_run(parents, list);
  ASSERT_TRUE(model.ok);
  EXPECT_EQ(0, program.run.exit_status);
  EXPECT_EQ(model.output, program.output);
  EXPECT_EQ(kPromptBytes + model.console + kPromptBytes, program.run.console);
}

TEST(TwoFileEndToEnd, OneOrbitAgainstItself) {
  // No header in either file, mode 0: the generated header, two empty
  // records, the parent line, and the same line with 0.00 and 0.00.
  const std::string parents = kParent + "\r\n";
  const std::string list = kParent + "\r\n";
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  EXPECT_EQ(0, program.run.exit_status);
  EXPECT_EQ(prompts(2), program.run.console);
  EXPECT_EQ(crlf_lines({kGeneratedHeader, "", "", kParent,
                        with_values(kParent, "0.00", "0.00")}),
            program.output);
  expect_as_model(parents, list, program);
}

TEST(TwoFileEndToEnd, TurnOfTheYear) {
  // 31 December against 2 January: 365 - 366 = -1 against 2, 3 days apart.
  // 27 December: -5 against 2, 7 days apart: only a QZN parent takes it.
  const std::string parent = dated(kParent, "20190102");
  const std::string qzn_parent = over(parent, 1, "001QZN");
  const std::string dec31 = dated(kClose, "20181231");
  const std::string dec27 = over(dated(kClose, "20181227"), 4, "P27");
  const std::string parents = crlf_lines({kHeader, parent, qzn_parent});
  const std::string list = crlf_lines({dec31, dec27});
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  EXPECT_EQ(crlf_lines({kHeader, "", "", parent,
                        with_values(over(dec31, 1, "862"), "0.05", "0.03"), "",
                        "", qzn_parent, with_values(dec31, "0.05", "0.03"),
                        with_values(dec27, "0.05", "0.03")}),
            program.output);
  expect_as_model(parents, list, program);
}

TEST(TwoFileEndToEnd, QznParentsAndOtherParents) {
  // H11862 takes orbits up to 5 days away with D <= 0.2 or D' <= 0.1, and
  // writes 862 over a QZN at the start of their IDs; 001QZN takes them up
  // to 8 days away with D <= 0.3 or D' <= 0.15, IDs unchanged.
  const std::string qzn_parent = over(kParent, 1, "001QZN");
  // q 0.560 -> 0.810: D about 0.25, D' about 0.18.
  const std::string middling = over(over(kParent, 1, "QZNMID"), 55, " 0.810");
  const std::vector<std::string> list_lines = {
      kClose,                              // 1 day away, close
      kFar,                                // 1 day away, far
      dated(kClose, "19890508"),           // 5 days away
      over(dated(kClose, "19890509"), 4, "P09"),  // 6 days away
      over(dated(kClose, "19890511"), 4, "P11"),  // 8 days away
      over(dated(kClose, "19890512"), 4, "P12"),  // 9 days away
      middling,
  };
  std::string list;
  for (const std::string& line : list_lines) list += line + "\r\n";
  const std::string parents = crlf_lines({kParent, qzn_parent});
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  expect_as_model(parents, list, program);
  const std::string& out = program.output;
  const auto has = [&](const std::string& line_start) {
    return out.find("\r\n" + line_start) != std::string::npos;
  };
  EXPECT_TRUE(has("862P06 19890504"));  // rewritten under H11862
  EXPECT_TRUE(has("862P06 19890508"));
  EXPECT_FALSE(has("862P09"));
  EXPECT_TRUE(has("QZNP06 19890504"));  // kept under 001QZN
  EXPECT_TRUE(has("QZNP09"));
  EXPECT_TRUE(has("QZNP11"));
  EXPECT_FALSE(has("QZNP12"));
  EXPECT_FALSE(has("QZNP05"));
  EXPECT_FALSE(has("862P05"));
  EXPECT_TRUE(has("QZNMID"));
  EXPECT_FALSE(has("862MID"));
}

TEST(TwoFileEndToEnd, ParentsWithoutOrbitLinesNeverReadTheList) {
  // The list would end the program at its first orbit line, were it read.
  const std::string parents =
      crlf_lines({"showers of 2018   ", kHeader, "", "ZEMLO=D"}) + "last";
  const std::string list = crlf_lines(
      {over(kClose, 53, "x")});  // e is " 0.95x": not a number
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  EXPECT_EQ(0, program.run.exit_status);
  EXPECT_EQ(prompts(2), program.run.console);
  EXPECT_EQ(crlf_lines({"showers of 2018", kHeader, "", "ZEMLO=D", "last"}),
            program.output);
}

TEST(TwoFileEndToEnd, EmptyOrbitList) {
  const std::string parents = crlf_lines({kParent, "text", kClose});
  const std::string list;
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  EXPECT_EQ(crlf_lines({kGeneratedHeader, "", "", kParent, "text", "", "",
                        over(kClose, 1, "P06")}),
            program.output);
  expect_as_model(parents, list, program);
}

TEST(TwoFileEndToEnd, TwiceInOneExecution) {
  std::string parents, list;
  for (int k = 0; k < 60; ++k) parents += kParent + "\r\n";  // a progress line
  list = crlf_lines({kHeader, kClose, kFar, "note", kParent});
  const TwoFileProgramRun once = run_two_file_program(&parents, &list);
  const TwoFileProgramRun twice =
      run_two_file_program(&parents, &list, "1\r\n1\r\n\r\n");
  EXPECT_EQ(0, twice.run.exit_status);
  EXPECT_EQ(once.output, twice.output);
  const TwoFileOutcome model = model_run(parents, list);
  EXPECT_EQ(kPromptBytes + model.console + kPromptBytes + model.console +
                kPromptBytes,
            twice.run.console);
  expect_as_model(parents, list, once);
}

TEST(TwoFileEndToEnd, DirectiveInTheMiddleOfTheList) {
  // From "ZEMLO=D" on, for the rest of the run, D alone; the next orbit line
  // of the list is a reference with two empty records before it (its ID
  // rewritten by rule 2, as its own parent), and the lines after it in that
  // pass are compared with it.
  const std::string parents = crlf_lines({kParent, kParent});
  const std::string list =
      crlf_lines({kClose, "ZEMLO=D", kFar, kHeader, kClose, kParent});
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  expect_as_model(parents, list, program);
  const std::string& out = program.output;
  EXPECT_NE(std::string::npos,
            out.find("ZEMLO=D\r\n\r\n\r\nP05P05 19890502 185906 221.5 -30.1  .1 "
                     "33.4 4.57"));
}

TEST(TwoFileEndToEnd, Failures) {
  const std::string parents = crlf_lines({kParent});
  const std::string list = crlf_lines({kClose, kFar});
  {
    const TwoFileProgramRun program = run_two_file_program(nullptr, &list);
    EXPECT_EQ(1, program.run.exit_status);
    EXPECT_EQ(kPromptBytes + report(FailureKind::InputOpen,
                                    FailureWhere::TwoFileOpenParents),
              program.run.console);
    EXPECT_FALSE(program.output_exists);
  }
  {
    const TwoFileProgramRun program = run_two_file_program(&parents, nullptr);
    EXPECT_EQ(1, program.run.exit_status);
    EXPECT_EQ(kPromptBytes + report(FailureKind::InputOpen,
                                    FailureWhere::TwoFileOpenOrbitList),
              program.run.console);
    EXPECT_FALSE(program.output_exists);
  }
  {
    // An output that cannot be replaced: a directory of that name.
    TempDir dir;
    write_file(dir.file(kParentFileName), parents);
    write_file(dir.file(kOrbitListFileName), list);
    ASSERT_EQ(0, mkdir(dir.file(kMatchFileName).c_str(), 0755));
    const ProgramRun run = run_program(dir.path(), "1\r\n\r\n");
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + report(FailureKind::OutputReplace,
                                    FailureWhere::TwoFileDeleteOutput),
              run.console);
  }
  if (geteuid() != 0) {
    // An output that cannot be created: a directory without write access.
    TempDir dir;
    write_file(dir.file(kParentFileName), parents);
    write_file(dir.file(kOrbitListFileName), list);
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0555));
    const ProgramRun run = run_program(dir.path(), "1\r\n\r\n");
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + report(FailureKind::OutputCreate,
                                    FailureWhere::TwoFileCreateOutput),
              run.console);
  }
}

TEST(TwoFileEndToEnd, UnreadableElementInTheList) {
  // The first pass writes what comes before the line, then the report.
  const std::string bad = over(kFar, 53, "x");
  const std::string parents = crlf_lines({kHeader, kParent, kParent});
  const std::string list = crlf_lines({kClose, "text", bad, kClose});
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  EXPECT_EQ(1, program.run.exit_status);
  EXPECT_EQ(kPromptBytes + report(FailureKind::ElementUnreadable,
                                  FailureWhere::TwoFileRun,
                                  report_text::in_orbit_list(3)),
            program.run.console);
  EXPECT_EQ(crlf_lines({kHeader, "", "", kParent,
                        with_values(over(kClose, 1, "862"), "0.05", "0.03"),
                        "text"}),
            program.output);
  const TwoFileOutcome model = model_run(parents, list);
  EXPECT_FALSE(model.ok);
  EXPECT_EQ(model.output, program.output);
}

TEST(TwoFileEndToEnd, RealShowersAgainstRealMeteors) {
  // 104 IAU shower orbits against 1,034 GMN orbits.
  const std::string parents =
      read_file(DCR_SOURCE_DIR "/examples/twofile/KIDO-OYA.out");
  const std::string list =
      read_file(DCR_SOURCE_DIR "/examples/twofile/KIDO-ALL.out");
  ASSERT_EQ(8399u, parents.size());
  ASSERT_EQ(82799u, list.size());
  const TwoFileProgramRun program = run_two_file_program(&parents, &list);
  expect_as_model(parents, list, program);
  // Two progress lines (the 50th and the 100th parent), and blocks that
  // hold more than their parents.
  const std::string progress = "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=";
  std::size_t lines = 0, progress_lines = 0;
  for (std::size_t at = 0; (at = program.output.find("\r\n", at)) !=
                           std::string::npos; at += 2)
    ++lines;
  for (std::size_t at = 0;
       (at = program.run.console.find(progress, at)) != std::string::npos; ++at)
    ++progress_lines;
  EXPECT_EQ(2u, progress_lines);
  EXPECT_GT(lines, 1u + 3u * 104u + 100u);
}

}  // namespace
