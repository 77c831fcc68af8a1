// dcr chance as a user runs it: on the example parents and orbit list (the
// IAU MDC showers against 1,034 GMN orbits), through the built program, and
// again through dcr.exe under wine.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTwoFile = fs::path(DCR_SOURCE_DIR) / "examples" / "twofile";

// A directory holding the example parents and orbit list.
struct ExampleDir {
  ExampleDir() {
    for (const char* name : {"KIDO-OYA.out", "KIDO-ALL.out"})
      fs::copy_file(kTwoFile / name, fs::path(dir.path()) / name);
  }
  TempDir dir;
};

constexpr char kGmnSummary[] = "traj_summary_monthly_201812.txt";

// The rows of a CSV whose cells hold no quotes, each row its cells.
std::vector<std::vector<std::string>> csv_cells(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos;
         at = comma + 1)
      cells.push_back(line.substr(at, comma - at));
    cells.push_back(line.substr(at));
    rows.push_back(cells);
  }
  return rows;
}

// A CSV (CR LF) without the last cell of every row.
std::string without_last_column(const std::string& csv) {
  std::string cut;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    if (end == std::string::npos) return cut + csv.substr(at);
    const std::size_t comma = csv.rfind(',', end);
    cut += csv.substr(at, (comma == std::string::npos || comma < at ? end : comma) - at) +
           "\r\n";
    at = end + 2;
  }
  return cut;
}

// One row of the CSV report.
struct Row {
  int kept = 0;
  double share = 0, expected = 0, spread = 0, p = 0;
  std::string flags, fdr_threshold;
  int kept_at_fdr = 0;
  std::string line;  // as written
};

std::map<std::string, Row> rows_of(const std::string& csv) {
  std::map<std::string, Row> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header row
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');)
      cells.push_back(cell);
    EXPECT_EQ(11u, cells.size()) << line;
    if (cells.size() != 11) continue;
    Row row;
    row.line = line;
    row.kept = std::stoi(cells[1]);
    row.share = std::stod(cells[2]);
    row.expected = std::stod(cells[3]);
    row.spread = std::stod(cells[4]);
    row.p = std::stod(cells[5]);
    row.flags = cells[6];
    row.fdr_threshold = cells[7];
    row.kept_at_fdr = std::stoi(cells[10]);
    rows[cells[0]] = row;
  }
  return rows;
}

// The Geminids are kept 195 times, about 4 expected by chance, p at the
// floor, all of them within the FDR threshold; the ε Hydrids once, about 2
// expected: chance; a parent without a list date in its window has p = 1.
// The report is the same byte for byte with 1 and 8 threads, and (under
// wine) as the Linux program writes it.
TEST(ChanceEndToEnd, RealShowersAndTheSameBytesWithAnyThreads) {
  ExampleDir example;
  const std::string& dir = example.dir.path();
  const ProgramRun one = run_program_with_arguments(
      dir, {"chance", "--threads", "1", "-o", "one.csv", "KIDO-OYA.out",
            "KIDO-ALL.out"});
  const ProgramRun eight = run_program_with_arguments(
      dir, {"chance", "--threads", "8", "-o", "eight.csv", "--members",
            "members.csv", "KIDO-OYA.out", "KIDO-ALL.out"});
  ASSERT_EQ(0, one.exit_status) << one.error;
  ASSERT_EQ(0, eight.exit_status) << eight.error;
  const std::string csv = read_file(dir + "/one.csv");
  EXPECT_EQ(one.console, eight.console);
  // and the membership table's line
  EXPECT_EQ(one.error + message::members_written("members.csv", 227) + "\r\n",
            eight.error);
  EXPECT_EQ(csv, read_file(dir + "/eight.csv"));
  const std::string members = read_file(dir + "/members.csv");
  ASSERT_EQ(0, run_program_with_arguments(
                   dir, {"chance", "--threads", "1", "--members", "one.m.csv",
                         "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  EXPECT_EQ(members, read_file(dir + "/one.m.csv"));
  if (program_is_windows()) {
    const ProgramRun linux_run = run_linux_program_with_arguments(
        dir, {"chance", "-o", "linux.csv", "--members", "members.csv",
              "KIDO-OYA.out", "KIDO-ALL.out"});
    EXPECT_EQ(linux_run.console, one.console);
    EXPECT_EQ(linux_run.error, eight.error);
    EXPECT_EQ(read_file(dir + "/linux.csv"), csv);
    EXPECT_EQ(read_file(dir + "/members.csv"), members);
  }

  EXPECT_EQ(0u, one.console.find("dcr chance: 199 realisations, seed 1, 1034 "
                             "orbit lines in the list\r\n"
                             "104 parents, 22 with list dates in their "
                             "window: 1.10 false alarms expected at p <= "
                             "0.05\r\n"
                             "background: the list less 189 orbit lines in "
                             "groups dense at their own dates, on shuffled "
                             "dates\r\n"));
  // 親 104 件、リスト 1034 件、実現 199 回：日付の窓にリストの軌道がある親 22 件、
  // うち p <= 0.05 は 5 件（偶然でも 1.10 件）
  EXPECT_EQ(
      "\x90" "e 104 \x8c\x8f\x81" "A\x83\x8a\x83X\x83g 1034 \x8c\x8f\x81"
      "A\x8e\xc0\x8c\xbb 199 \x89\xf1\x81" "F\x93\xfa\x95t\x82\xcc\x91\x8b"
      "\x82\xc9\x83\x8a\x83X\x83g\x82\xcc\x8bO\x93\xb9\x82\xaa\x82\xa0\x82\xe9"
      "\x90" "e 22 \x8c\x8f\x81" "A\x82\xa4\x82\xbf p <= 0.05 \x82\xcd 5 "
      "\x8c\x8f\x81i\x8b\xf4\x91R\x82\xc5\x82\xe0 1.10 \x8c\x8f\x81j\r\n",
      one.error);

  EXPECT_EQ(0u, csv.find("parent,kept,window_share,expected,spread,p,flags,"
                         "fdr_threshold,fdr_d,fdr_d_prime,kept_at_fdr\r\n"));
  const std::map<std::string, Row> rows = rows_of(csv);
  EXPECT_EQ(104u, rows.size());
  const Row& geminids = rows.at("004GEM");
  EXPECT_EQ(195, geminids.kept);
  EXPECT_NEAR(4.0, geminids.expected, 1.0);
  EXPECT_EQ(0.005, geminids.p);
  EXPECT_EQ("floor short", geminids.flags);
  EXPECT_EQ(195, geminids.kept_at_fdr);
  EXPECT_NE("", geminids.fdr_threshold);
  const Row& epsilon_hydrids = rows.at("529EHY");
  EXPECT_EQ(1, epsilon_hydrids.kept);
  EXPECT_NEAR(2.0, epsilon_hydrids.expected, 0.5);
  EXPECT_GT(epsilon_hydrids.p, 0.5);
  EXPECT_EQ(0, epsilon_hydrids.kept_at_fdr);
  // The membership table: match's rows, and every Geminid a small share.
  ASSERT_EQ(0, run_program_with_arguments(
                   dir, {"match", "-o", "match.out", "--members", "match.csv",
                         "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  EXPECT_EQ(read_file(dir + "/match.csv"), without_last_column(members));
  const std::vector<std::vector<std::string>> member_rows =
      csv_cells(members);
  ASSERT_EQ(228u, member_rows.size());
  EXPECT_EQ("chance_share", member_rows[0].back());
  int geminid_rows = 0;
  for (std::size_t r = 1; r < member_rows.size(); ++r) {
    const double share = std::stod(member_rows[r].back());
    EXPECT_TRUE(share >= 0 && share <= 1) << share;
    if (member_rows[r][0] != "004GEM") continue;
    ++geminid_rows;
    EXPECT_LT(share, 0.02);
  }
  EXPECT_EQ(geminids.kept, geminid_rows);
  // the ε Hydrid: chance
  EXPECT_NE(std::string::npos,
            members.find("\r\n529EHY,,QZN06K,,,238,2018-12-14,5,"));
  EXPECT_GT(std::stod(member_rows.back().back()), 0.2);

  int outside = 0;
  for (const auto& [id, row] : rows) {
    if (row.share != 0) continue;
    ++outside;
    EXPECT_EQ(0, row.kept) << id;
    EXPECT_EQ(0.0, row.expected) << id;
    EXPECT_EQ(1.0, row.p) << id;
  }
  EXPECT_EQ(82, outside);

  // The Geminids and the ε Hydrids alone in the parent file: their rows as
  // among the 104, byte for byte (the same realisations, a background that
  // the other parents do not change).
  const std::string parents = read_file(dir + "/KIDO-OYA.out");
  std::string two = parents.substr(0, parents.find("\r\n") + 2);
  for (const char* id : {"004GEM", "529EHY"}) {
    const std::size_t at = parents.find(std::string("\r\n") + id) + 2;
    two += parents.substr(at, parents.find("\r\n", at) + 2 - at);
  }
  write_file(dir + "/two.out", two);
  const ProgramRun alone = run_program_with_arguments(
      dir, {"chance", "-o", "two.csv", "two.out", "KIDO-ALL.out"});
  ASSERT_EQ(0, alone.exit_status) << alone.error;
  const std::map<std::string, Row> two_rows =
      rows_of(read_file(dir + "/two.csv"));
  ASSERT_EQ(2u, two_rows.size());
  for (const auto& [id, row] : two_rows) EXPECT_EQ(rows.at(id).line, row.line);
}

// The README's walkthrough (the MDC showers against a GMN month, each with
// its map): the membership table of chance is match's with chance_share
// last, with --all-orbits too, the maps named by the options as they are
// found beside the files; a share on every kept pair and on no other row.
TEST(ChanceEndToEnd, MembershipTableOfTheWalkthrough) {
  TempDir dir;
  const fs::path catalogues = fs::path(DCR_SOURCE_DIR) / "examples" / "catalogues";
  for (const char* name : {"streamfulldata.csv", kGmnSummary})
    fs::copy_file(catalogues / name, fs::path(dir.path()) / name);
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "mdc", "--year", "2018", "--map",
                                "-o", "KIDO-OYA.out", "streamfulldata.csv"})
                   .exit_status);
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "gmn", "--map", "-o",
                                "KIDO-ALL.out", kGmnSummary})
                   .exit_status);
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"match", "--members", "match.csv",
                                "--all-orbits", "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  fs::rename(dir.file("KIDO-OYA.out.map"), dir.file("parents.map"));
  fs::rename(dir.file("KIDO-ALL.out.map"), dir.file("list.map"));
  const ProgramRun chance = run_program_with_arguments(
      dir.path(), {"chance", "--members", "chance.csv", "--all-orbits",
                   "--parents-map", "parents.map", "--list-map=list.map",
                   "KIDO-OYA.out", "KIDO-ALL.out"});
  ASSERT_EQ(0, chance.exit_status) << chance.error;
  EXPECT_TRUE(chance.error.ends_with(
      message::members_written("chance.csv", 497) + "\r\n"));
  const std::string members = read_file(dir.file("chance.csv"));
  EXPECT_EQ(read_file(dir.file("match.csv")), without_last_column(members));
  const std::vector<std::vector<std::string>> rows = csv_cells(members);
  ASSERT_EQ(498u, rows.size());
  int kept = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    ASSERT_EQ(17u, row.size());
    if (row[0].empty()) {
      EXPECT_EQ("", row.back());
      continue;
    }
    ++kept;
    const double share = std::stod(row.back());
    EXPECT_TRUE(share >= 0 && share <= 1) << share;
  }
  EXPECT_EQ(218, kept);
  // the source's own IDs, the MDC's LP of the Geminids
  EXPECT_EQ(0u, members.find(
                    "parent,parent_source,orbit,source_id,source_shower,line,"
                    "date,days,d,d_prime,d_prime10,s,d_h,d_n,nearest,parents,"
                    "chance_share\r\n004GEM,26,GPprt1,20181210030753_Pprt1,"
                    "GEM,5,2018-12-10,3,0.07014364,0.029859504,,,,,1,1,0."));
}

TEST(ChanceEndToEnd, ErrorsOnStandardError) {
  ExampleDir example;
  const std::string& dir = example.dir.path();
  const ProgramRun wrong = run_program_with_arguments(
      dir, {"chance", "--realisations", "1", "KIDO-OYA.out", "KIDO-ALL.out"});
  EXPECT_EQ(2, wrong.exit_status);
  EXPECT_EQ(message::bad_value("--realisations") + "\r\n" +
                message::see_help("chance") + "\r\n",
            wrong.error);
  EXPECT_EQ("", wrong.console);
  const ProgramRun missing = run_program_with_arguments(
      dir, {"chance", "-o", "r.csv", "KIDO-OYA.out", "none.out"});
  EXPECT_EQ(1, missing.exit_status);
  EXPECT_EQ(message::run_failed(FailureKind::InputOpen, "none.out") + "\r\n",
            missing.error);
  EXPECT_EQ("", missing.console);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "r.csv"));
}

}  // namespace
