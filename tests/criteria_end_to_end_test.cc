// The criteria chosen on the command line, through the built program:
// --criterion, --max and --days of annotate, match and chance, what they
// keep and write, and the wrong values they refuse. Without them the
// outputs keep their bytes (the other end-to-end tests hold those).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/field_text.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A parent of the GMN Geminids and five orbits around it: A its twin, B
// the twin 4 days earlier, C its twin with q 0.200 (D 0.06, D_H 0.19), E
// with q 0.900 (far by every criterion).
const std::string kParent =
    "004GEM 20181213 080826 112.5  32.1   - 34.5 1.35 0.898 0.137 324.9 261.0  23.2";
const std::string kList = crlf_lines({
    "AAAAAA 20181213 080826 112.5  32.1   - 34.5 1.35 0.898 0.137 324.9 261.0  23.2",
    "BBBBBB 20181209 080826 112.5  32.1   - 34.5 1.35 0.898 0.137 324.9 261.0  23.2",
    "CCCCCC 20181213 080826 112.5  32.1   - 34.5 1.35 0.898 0.200 324.9 261.0  23.2",
    "EEEEEE 20181213 080826 112.5  32.1   - 34.5 1.35 0.898 0.900 324.9 261.0  23.2",
});

// The IDs of the lines after the parent in a two-file output.
std::string kept_ids(const std::string& output) {
  std::string ids;
  std::size_t at = output.find(kParent);
  if (at == std::string::npos) return "no parent";
  for (at = output.find('\n', at); at != std::string::npos && at + 7 < output.size();
       at = output.find('\n', at + 1))
    ids += output.substr(at + 1, 6) + " ";
  return ids;
}

// The line of the output that starts with `id`.
std::string line_of(const std::string& output, const std::string& id) {
  const std::size_t at = output.find(id);
  if (at == std::string::npos) return "";
  return output.substr(at, output.find('\r', at) - at);
}

TEST(CriteriaEndToEnd, MatchKeepsByTheChosenCriteriaAndLimits) {
  const struct {
    std::vector<std::string> options;
    std::string kept;
  } cases[] = {
      {{}, "AAAAAA BBBBBB CCCCCC "},  // D <= 0.2 or D' <= 0.1, 5 days
      {{"--criterion", "d_h"}, "AAAAAA BBBBBB CCCCCC "},  // D_H <= 0.2
      {{"--criterion", "d_h", "--max", "d_h=0.15"}, "AAAAAA BBBBBB "},
      {{"--criterion=d_h", "--max=d_h=0.15", "--days", "3"}, "AAAAAA "},
      // Either criterion: C by its D.
      {{"--criterion", "d,d_h", "--max", "d_h=0.15", "--days", "3"},
       "AAAAAA CCCCCC "},
      {{"--criterion", "d_h,d", "--max", "d=0.05", "--max", "d_h=0.1"},
       "AAAAAA BBBBBB "},
      {{"--days", "0"}, "AAAAAA CCCCCC "},
      {{"--criterion", "d_n"}, "AAAAAA BBBBBB "},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.options);
    TempDir dir;
    write_file(dir.file("p.txt"), crlf_lines({kParent}));
    write_file(dir.file("l.txt"), kList);
    std::vector<std::string> arguments = {"match", "--quiet"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"-o", "out.txt", "p.txt", "l.txt"});
    const ProgramRun run = run_program_with_arguments(dir.path(), arguments);
    ASSERT_EQ(0, run.exit_status) << what << run.error;
    EXPECT_EQ(c.kept, kept_ids(read_file(dir.file("out.txt")))) << what;
  }
}

TEST(CriteriaEndToEnd, MatchWritesEachCriterionInItsColumnsAndNamesTheLimits) {
  TempDir dir;
  write_file(dir.file("p.txt"), crlf_lines({kParent}));
  write_file(dir.file("l.txt"), kList);
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"match", "--quiet", "--criterion", "d,d_h", "--max",
                   "d_h=0.15", "--days", "3", "-o", "out.txt", "p.txt",
                   "l.txt"});
  ASSERT_EQ(0, run.exit_status) << run.error;
  const std::string output = read_file(dir.file("out.txt"));
  // D in columns 40-43, D_H in 45-48.
  EXPECT_EQ("0.06 0.19", line_of(output, "CCCCCC").substr(39, 9));
  // After the summary: 基準値：3 日以内、d <= 0.2 または d_h <= 0.15
  const std::string limits =
      "\x8a\xee\x8f\x80\x92l\x81" "F3 \x93\xfa\x88\xc8\x93\xe0\x81" "Ad <= 0.2 \x82\xdc\x82\xbd\x82\xcd d_h <= 0.15\r\n";
  EXPECT_NE(std::string::npos, run.error.find(limits)) << run.error;
  // A lone criterion keeps columns 45-48 (the a of the list).
  const ProgramRun alone = run_program_with_arguments(
      dir.path(), {"match", "--quiet", "--criterion", "d_h", "-o", "alone.txt",
                   "p.txt", "l.txt"});
  ASSERT_EQ(0, alone.exit_status) << alone.error;
  EXPECT_EQ("0.19 1.35",
            line_of(read_file(dir.file("alone.txt")), "CCCCCC").substr(39, 9));
}

TEST(CriteriaEndToEnd, MatchOfTheExamplesKeepsTheGeminidsByDH) {
  TempDir dir;
  const fs::path examples = fs::path(DCR_SOURCE_DIR) / "examples" / "twofile";
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"match", "--quiet", "--criterion", "d_h", "-o", "out.txt",
                   (examples / "KIDO-OYA.out").string(),
                   (examples / "KIDO-ALL.out").string()});
  ASSERT_EQ(0, run.exit_status) << run.error;
  const std::string output = read_file(dir.file("out.txt"));
  // The Geminids' block: their orbits renamed GEM... below 004GEM.
  const std::size_t from = output.find("004GEM 20181213");
  ASSERT_NE(std::string::npos, from);
  const std::size_t to = output.find("\r\n\r\n", from);
  const std::string block = output.substr(from, to - from);
  std::size_t geminids = 0;
  for (std::size_t at = block.find("\nGEM"); at != std::string::npos;
       at = block.find("\nGEM", at + 1))
    ++geminids;
  EXPECT_GT(geminids, 180u);  // of 195 by D or D'
}

TEST(CriteriaEndToEnd, AnnotateAndExportNameTheChosenCriteria) {
  TempDir dir;
  write_file(dir.file("t.txt"),
             crlf_lines({kParent, line_of(kList, "CCCCCC")}));
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"annotate", "--criterion", "d_h,d", "t.txt"});
  ASSERT_EQ(0, run.exit_status) << run.error;
  const std::string annotated = read_file(dir.file("t.DCR"));
  EXPECT_EQ("0.19 0.06", line_of(annotated, "CCCCCC").substr(39, 9));
  // The label line after the reference:  D_H and  D.
  EXPECT_NE(std::string::npos,
            annotated.find(std::string(39, ' ') + " D_H   D \r\n"));
  const ProgramRun exported = run_program_with_arguments(
      dir.path(), {"export", "t.DCR"});
  ASSERT_EQ(0, exported.exit_status) << exported.error;
  const std::vector<std::string_view> rows =
      split_fields(exported.console, '\n');
  ASSERT_GE(rows.size(), 3u);
  const std::vector<std::string_view> header = split_fields(rows[0], ',');
  const std::vector<std::string_view> compared =
      split_fields(rows[2].substr(0, rows[2].find('\r')), ',');
  ASSERT_EQ(header.size(), compared.size());
  std::map<std::string_view, std::string_view> cells;
  for (std::size_t k = 0; k < header.size(); ++k) cells[header[k]] = compared[k];
  EXPECT_EQ("0.19", cells["d_h"]);
  EXPECT_EQ("0.06", cells["d"]);
  EXPECT_EQ("", cells["d_prime"]);
}

TEST(CriteriaEndToEnd, ChanceNamesTheLimitsInItsHeading) {
  TempDir dir;
  const fs::path examples = fs::path(DCR_SOURCE_DIR) / "examples" / "twofile";
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"chance", "--quiet", "--realisations", "9", "--criterion",
                   "d_h", "--max", "d_h=0.15", "--days", "4",
                   (examples / "KIDO-OYA.out").string(),
                   (examples / "KIDO-ALL.out").string()});
  ASSERT_EQ(0, run.exit_status) << run.error;
  EXPECT_NE(std::string::npos,
            run.console.find("\r\nlimits: within 4 days, d_h <= 0.15\r\n"))
      << run.console.substr(0, 400);
}

TEST(CriteriaEndToEnd, WrongCriteriaAndLimitsAreRefused) {
  // エラー：オプションの値が正しくありません：
  const std::string bad_value =
      "\x83G\x83\x89\x81[\x81" "F\x83I\x83v\x83V\x83\x87\x83\x93\x82\xcc\x92l\x82\xaa\x90\xb3\x82\xb5\x82\xad\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "F";
  // エラー：--max の基準は使われていません：
  const std::string not_in_use =
      "\x83G\x83\x89\x81[\x81" "F--max \x82\xcc\x8a\xee\x8f\x80\x82\xcd\x8eg\x82\xed\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x81" "F";
  const struct {
    std::vector<std::string> arguments;
    std::string error;  // its first line
  } cases[] = {
      {{"match", "--criterion", "dh"}, bad_value + "--criterion"},
      {{"match", "--criterion", "d,d_h,s"}, bad_value + "--criterion"},
      {{"match", "--criterion", "d,d"}, bad_value + "--criterion"},
      {{"match", "--criterion", "d,"}, bad_value + "--criterion"},
      {{"match", "--criterion", "d_h", "--max", "d=0.1"}, not_in_use + "d"},
      {{"match", "--max", "d_n=0.1"}, not_in_use + "d_n"},
      {{"match", "--max", "d=x"}, bad_value + "--max"},
      {{"match", "--max", "d=-0.1"}, bad_value + "--max"},
      {{"match", "--max", "d=0"}, bad_value + "--max"},
      {{"match", "--max", "d"}, bad_value + "--max"},
      {{"match", "--max", "q=0.1"}, bad_value + "--max"},
      {{"match", "--days", "367"}, bad_value + "--days"},
      {{"match", "--days", "-1"}, bad_value + "--days"},
      {{"chance", "--criterion", "d_x"}, bad_value + "--criterion"},
      {{"chance", "--criterion", "s", "--max", "d_prime=0.1"},
       not_in_use + "d_prime"},
      {{"annotate", "--criterion", "d,d_prime10,s"}, bad_value + "--criterion"},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    TempDir dir;
    write_file(dir.file("p.txt"), crlf_lines({kParent}));
    write_file(dir.file("l.txt"), kList);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("p.txt");
    if (arguments[0] != "annotate") arguments.push_back("l.txt");
    const ProgramRun run = run_program_with_arguments(dir.path(), arguments);
    EXPECT_EQ(2, run.exit_status) << what;
    EXPECT_EQ(c.error + "\r\n", run.error.substr(0, run.error.find('\n') + 1))
        << what;
    EXPECT_EQ(2u, files_in(dir.path()).size()) << what;
  }
}

}  // namespace
