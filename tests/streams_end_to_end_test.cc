// dcr streams as a user runs it, through the built program and again
// through dcr.exe under wine: the Geminids of the GMN December 2018 sample
// as one stream named by the IAU MDC list, the same bytes with any number of
// threads, the table of mean orbits taken by dcr match, the members' sources
// from the map of an import, and the errors.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(DCR_SOURCE_DIR) / "examples";

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream fields(line);
  for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
  return cells;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(StreamsEndToEnd, TheGeminidsAreOneStreamWithAnyThreads) {
  TempDir dir;
  for (const char* name : {"KIDO-OYA.out", "KIDO-ALL.out"})
    fs::copy_file(kExamples / "twofile" / name, fs::path(dir.path()) / name);
  const std::vector<std::string> common{
      "streams",      "--max",         "d=0.1",     "--parents",
      "KIDO-OYA.out", "--realisations", "19",       "-o",
      "s.csv",        "--members",     "m.csv",     "--table",
      "t.txt",        "KIDO-ALL.out"};
  std::vector<std::string> one = common, eight = common;
  one.insert(one.begin() + 1, {"--threads", "1"});
  eight.insert(eight.begin() + 1, {"--threads", "8"});
  const ProgramRun a = run_program_with_arguments(dir.path(), one);
  ASSERT_EQ(0, a.exit_status) << a.error;
  const std::string csv = read_file(dir.file("s.csv"));
  const std::string members = read_file(dir.file("m.csv"));
  const std::string table = read_file(dir.file("t.txt"));
  const ProgramRun b = run_program_with_arguments(dir.path(), eight);
  ASSERT_EQ(0, b.exit_status) << b.error;
  EXPECT_EQ(a.console, b.console);
  EXPECT_EQ(csv, read_file(dir.file("s.csv")));
  EXPECT_EQ(members, read_file(dir.file("m.csv")));
  EXPECT_EQ(table, read_file(dir.file("t.txt")));

  // The heading, the largest stream and its parent.
  const std::vector<std::string> report = lines_of(a.console);
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(0u, report[0].find("dcr streams: 1034 orbit lines, D <= 0.10000 "
                               "(given), at least 5 members"));
  EXPECT_NE(std::string::npos, report[1].find("19 realisations, seed 1"));
  const std::vector<std::string> rows = lines_of(csv);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ("stream,members,q,e,incl,arg_peri,node,date_first,date_peak,"
            "date_last,spread,chance,parent,parent_value",
            rows[0]);
  const std::vector<std::string> geminids = cells_of(rows[1]);
  ASSERT_EQ(14u, geminids.size());
  EXPECT_EQ("S00001", geminids[0]);
  EXPECT_GE(std::stoi(geminids[1]), 190);
  EXPECT_EQ("12-14", geminids[8]);
  EXPECT_EQ("0.050", geminids[11]);  // the floor, 1 / 20
  EXPECT_EQ("004GEM", geminids[12]);
  EXPECT_LT(std::stod(geminids[13]), 0.05);
  // Every member of S00001 once, with its line in the list.
  const std::vector<std::string> member_rows = lines_of(members);
  EXPECT_EQ("stream,orbit,source_id,source_shower,line,value", member_rows[0]);
  int in_first = 0;
  for (const std::string& row : member_rows)
    if (row.rfind("S00001,", 0) == 0) ++in_first;
  EXPECT_EQ(std::stoi(geminids[1]), in_first);

  // The table of mean orbits is a parent file for dcr match.
  EXPECT_EQ(0u, table.find("  ID     DATE"));
  const ProgramRun match = run_program_with_arguments(
      dir.path(), {"match", "-o", "k.out", "t.txt", "KIDO-ALL.out"});
  EXPECT_EQ(0, match.exit_status) << match.error;
  EXPECT_NE(std::string::npos, read_file(dir.file("k.out")).find("S00001 2018"));
}

// The other criteria the search takes: the same streams whatever the
// threads, named in the heading; on D_H the Geminids are one stream too.
TEST(StreamsEndToEnd, TheOtherCriteriaWithAnyThreads) {
  TempDir dir;
  fs::copy_file(kExamples / "twofile" / "KIDO-ALL.out", dir.file("l.txt"));
  const struct {
    std::string criterion, max, heading;
  } cases[] = {
      {"d_prime", "d_prime=0.06", "D' <= 0.06000"},
      {"d_h", "d_h=0.1", "D_H <= 0.10000"},
  };
  for (const auto& c : cases) {
    std::string console;
    for (const char* threads : {"1", "8"}) {
      const ProgramRun run = run_program_with_arguments(
          dir.path(), {"streams", "--criterion", c.criterion, "--max", c.max,
                       "--realisations", "9", "--threads", threads, "l.txt"});
      ASSERT_EQ(0, run.exit_status) << c.criterion << run.error;
      if (console.empty()) console = run.console;
      EXPECT_EQ(console, run.console) << c.criterion;
    }
    const std::vector<std::string> report = lines_of(console);
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(0u, report[0].find("dcr streams: 1034 orbit lines, " + c.heading +
                                 " (given)"))
        << report[0];
    if (c.criterion == "d_h") {
      EXPECT_GE(std::stoi(report[3].substr(8, 9)), 190) << report[3];
    }
  }
}

// Without --max the threshold comes from the realisations; on this sample
// of two short stretches of dates it comes out small (README).
TEST(StreamsEndToEnd, AChosenThresholdAndTheSummary) {
  TempDir dir;
  fs::copy_file(kExamples / "twofile" / "KIDO-ALL.out", dir.file("l.txt"));
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"streams", "--realisations", "9", "--seed", "3", "l.txt"});
  ASSERT_EQ(0, run.exit_status) << run.error;
  EXPECT_NE(std::string::npos,
            run.console.find("(chosen: at most 0.05 chance groups per "
                             "realisation)"));
  EXPECT_NE(std::string::npos, run.console.find("9 realisations, seed 3"));
  EXPECT_EQ(0u, run.error.find(message::streams_summary(1034, "D", "", 9, 0, 5)
                                   .substr(0, 10)));
}

// The members' source_id comes from the map of an import (and
// source_shower, where the map gives one).
TEST(StreamsEndToEnd, MembersTakeTheirSourcesFromTheMap) {
  TempDir dir;
  fs::copy_file(kExamples / "catalogues" / "traj_summary_monthly_201812.txt",
                dir.file("gmn.txt"));
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "gmn", "--map", "-o", "l.txt",
                                "gmn.txt"})
                   .exit_status);
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"streams", "--max", "d=0.1", "--realisations", "2",
                   "--members", "m.csv", "l.txt"});
  ASSERT_EQ(0, run.exit_status) << run.error;
  int geminids = 0;
  for (const std::string& row : lines_of(read_file(dir.file("m.csv")))) {
    std::vector<std::string> cells = cells_of(row);
    if (cells.size() == 5) cells.emplace_back();  // an empty last cell
    ASSERT_EQ(6u, cells.size()) << row;
    if (cells[0] != "S00001") continue;
    ++geminids;
    // The GMN identifier ends with the five characters after "G" in the ID.
    EXPECT_EQ(20u, cells[2].size()) << row;
    EXPECT_EQ(cells[1].substr(1), cells[2].substr(15)) << row;
  }
  EXPECT_GE(geminids, 190);
}

TEST(StreamsEndToEnd, ErrorsOnStandardError) {
  TempDir dir;
  fs::copy_file(kExamples / "twofile" / "KIDO-ALL.out", dir.file("l.txt"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"streams", "--max", "s=0.1", "l.txt"},
       2,
       message::bad_value("--max") + "\r\n" + message::see_help("streams")},
      {{"streams", "--criterion", "d_prime", "--max", "d=0.1", "l.txt"},
       2,
       message::bad_value("--max") + "\r\n" + message::see_help("streams")},
      {{"streams", "--min-members", "1", "l.txt"},
       2,
       message::bad_value("--min-members") + "\r\n" +
           message::see_help("streams")},
      {{"streams", "--criterion", "d_n", "l.txt"},
       2,
       message::streams_criterion_refused("d_n") + "\r\n" +
           message::see_help("streams")},
      {{"streams", "--max", "d_n=0.1", "l.txt"},
       2,
       message::streams_criterion_refused("d_n") + "\r\n" +
           message::see_help("streams")},
      {{"streams", "-o", "s.csv", "none.txt"},
       1,
       message::run_failed(FailureKind::InputOpen, "none.txt")},
      {{"streams", "--table", "l.txt", "l.txt"},
       1,
       message::output_is_input("l.txt")},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(c.status, run.exit_status) << c.arguments[1];
    EXPECT_EQ(c.error + "\r\n", run.error) << c.arguments[1];
    EXPECT_EQ("", run.console);
  }
  EXPECT_FALSE(fs::exists(dir.file("s.csv")));
}

}  // namespace
