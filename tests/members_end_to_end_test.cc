// The membership table and the maps it reads, run as a user runs them: the
// README's walkthrough from the raw GMN summary and the IAU MDC list to a
// CSV that joins to the GMN file by source_id, imports of several formats,
// --qzn past its last ID, and the errors; through the built program (and
// again through dcr.exe under wine).
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCatalogues = fs::path(DCR_SOURCE_DIR) / "examples" / "catalogues";
constexpr char kGmnSummary[] = "traj_summary_monthly_201812.txt";

void copy_into(const std::string& dir, const char* name) {
  fs::copy_file(kCatalogues / name, fs::path(dir) / name);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, separator)) fields.push_back(field);
  if (!text.empty() && text.back() == separator) fields.emplace_back();
  return fields;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \r") - first + 1);
}

// The records of a CSV file or a map whose cells hold no quotes, each a map
// from its column name (a map: the field number) to its cell.
using Row = std::map<std::string, std::string>;
std::vector<Row> csv_rows(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    EXPECT_NE(std::string::npos, end) << "every row ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  std::vector<Row> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> names = split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = split(lines[i], ',');
    EXPECT_EQ(names.size(), cells.size()) << lines[i];
    Row row;
    for (std::size_t c = 0; c < names.size() && c < cells.size(); ++c)
      row[names[c]] = cells[c];
    rows.push_back(row);
  }
  return rows;
}

// The GMN summary's trajectories: identifier -> IAU code, by a split of
// our own.
std::map<std::string, std::string> gmn_showers() {
  std::map<std::string, std::string> showers;
  std::istringstream lines(read_file((kCatalogues / kGmnSummary).string()));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = split(line, ';');
    showers[trimmed(fields[0])] = trimmed(fields[4]);
  }
  return showers;
}

ProgramRun dcr(const TempDir& dir, const std::vector<std::string>& arguments) {
  return run_program_with_arguments(dir.path(), arguments);
}

const char kHeader[] =
    "parent,parent_source,orbit,source_id,source_shower,line,date,days,d,"
    "d_prime,d_prime10,s,d_h,d_n,nearest,parents";

// The README's walkthrough: the rows join to the GMN file by source_id as
// it stands, the Geminids come with GEM, and the rows are those of the
// two-file output.
TEST(MembersEndToEnd, GmnWalkthroughJoinsByTheSourceId) {
  TempDir dir;
  copy_into(dir.path(), "streamfulldata.csv");
  copy_into(dir.path(), kGmnSummary);
  ASSERT_EQ(0, dcr(dir, {"import", "mdc", "--year", "2018", "--map", "-o",
                         "KIDO-OYA.out", "streamfulldata.csv"})
                   .exit_status);
  ASSERT_EQ(0, dcr(dir, {"import", "gmn", "--map", "-o", "KIDO-ALL.out",
                         kGmnSummary})
                   .exit_status);
  const ProgramRun match =
      dcr(dir, {"match", "--members", "members.csv", "--threads", "1",
                "KIDO-OYA.out", "KIDO-ALL.out"});
  ASSERT_EQ(0, match.exit_status) << match.error;
  // " に書きました：所属 218 行"
  EXPECT_NE(std::string::npos,
            match.error.find("members.csv \x82\xc9\x8f\x91\x82\xab\x82\xdc\x82"
                             "\xb5\x82\xbd\x81" "F\x8f\x8a\x91\xae 218 \x8ds\r\n"));
  const std::string bytes = read_file(dir.file("members.csv"));
  ASSERT_TRUE(bytes.starts_with(std::string(kHeader) + "\r\n"));
  const std::vector<Row> rows = csv_rows(bytes);
  ASSERT_EQ(218u, rows.size());  // the orbit lines the output keeps

  const std::map<std::string, std::string> showers = gmn_showers();
  const std::vector<std::string> table = split(read_file(dir.file("KIDO-ALL.out")), '\n');
  std::size_t geminids = 0;
  std::map<std::string, int> pairs_of;
  for (const Row& row : rows) {
    const auto found = showers.find(row.at("source_id"));
    ASSERT_NE(showers.end(), found) << row.at("source_id");
    EXPECT_EQ(found->second == "..." ? "" : found->second,
              row.at("source_shower"));
    // the line of LIST, its ID and its date
    const std::string& line = table.at(std::stoul(row.at("line")) - 1);
    EXPECT_EQ(line.substr(0, 6), row.at("orbit"));
    EXPECT_EQ(line.substr(7, 4) + "-" + line.substr(11, 2) + "-" +
                  line.substr(13, 2),
              row.at("date"));
    if (row.at("parent") == "004GEM" && row.at("source_shower") == "GEM")
      ++geminids;
    ++pairs_of[row.at("orbit")];
    EXPECT_LE(std::stoi(row.at("days")), 5);
    EXPECT_TRUE(std::stof(row.at("d")) <= 0.2f ||
                std::stof(row.at("d_prime")) <= 0.1f);
    EXPECT_EQ("", row.at("s"));
  }
  EXPECT_EQ(193u, geminids);  // as the README says: 7 are too steep
  std::map<std::string, int> nearest_of;
  for (const Row& row : rows) {
    EXPECT_EQ(std::to_string(pairs_of[row.at("orbit")]), row.at("parents"));
    nearest_of[row.at("orbit")] += std::stoi(row.at("nearest"));
  }
  for (const auto& [orbit, n] : nearest_of) EXPECT_EQ(1, n) << orbit;
  EXPECT_EQ(rows[0].at("parent"), "004GEM");
  EXPECT_EQ("26", rows[0].at("parent_source"));  // the MDC's LP

  // The same bytes on every thread; and with every orbit line.
  ASSERT_EQ(0, dcr(dir, {"match", "--members", "all-threads.csv",
                         "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  EXPECT_EQ(bytes, read_file(dir.file("all-threads.csv")));
  ASSERT_EQ(0, dcr(dir, {"match", "--members", "every.csv", "--all-orbits",
                         "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  const std::string every = read_file(dir.file("every.csv"));
  ASSERT_TRUE(every.starts_with(bytes));
  const std::vector<Row> all = csv_rows(every);
  ASSERT_EQ(rows.size() + 497 - pairs_of.size(), all.size());
  std::set<std::string> lines;
  for (const Row& row : all) lines.insert(row.at("line"));
  EXPECT_EQ(497u, lines.size());  // every orbit line of the list once
  for (std::size_t i = rows.size(); i < all.size(); ++i) {
    EXPECT_EQ("", all[i].at("parent"));
    EXPECT_EQ("0", all[i].at("parents"));
  }
}

// Linux and dcr.exe write the same membership table, byte for byte.
TEST(MembersEndToEnd, TheSameTableFromEitherProgram) {
  TempDir dir;
  for (const char* name : {"KIDO-OYA.out", "KIDO-ALL.out"})
    fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples" / "twofile" / name,
                  fs::path(dir.path()) / name);
  ASSERT_EQ(0, dcr(dir, {"match", "--members", "m.csv", "--all-orbits",
                         "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  ASSERT_EQ(0, run_linux_program_with_arguments(
                   dir.path(), {"match", "--members", "linux.csv",
                                "--all-orbits", "-o", "linux.out",
                                "KIDO-OYA.out", "KIDO-ALL.out"})
                   .exit_status);
  const std::string bytes = read_file(dir.file("m.csv"));
  EXPECT_EQ(read_file(dir.file("linux.csv")), bytes);
  // QZN orbits rewritten in the output keep their own IDs here
  EXPECT_NE(std::string::npos, bytes.find("\r\n004GEM,,QZN003,,,"));
}

// One import of three formats numbers its lines once, and its map names
// the file and the shower of each.
TEST(MembersEndToEnd, OneImportOfSeveralFormats) {
  TempDir dir;
  copy_into(dir.path(), kGmnSummary);
  copy_into(dir.path(), "lyrid.csv");
  copy_into(dir.path(), "streamfulldata.csv");
  const ProgramRun import =
      dcr(dir, {"import", "gmn", "--map", "-o", "all.txt", "--year", "2018",
                kGmnSummary, "cams:lyrid.csv", "mdc:streamfulldata.csv"});
  ASSERT_EQ(0, import.exit_status) << import.error;
  const std::string map = read_file(dir.file("all.txt.map"));
  std::istringstream records(map);
  std::string record;
  std::map<std::string, int> files;
  unsigned expected_line = 2;
  while (std::getline(records, record)) {
    const std::vector<std::string> fields = split(trimmed(record), '\t');
    ASSERT_EQ(5u, fields.size()) << record;
    EXPECT_EQ(std::to_string(expected_line++), fields[0]);
    ++files[fields[3]];
    if (fields[3] == "lyrid.csv") {
      EXPECT_EQ('C', fields[1][0]);
    }
  }
  EXPECT_EQ(497, files[kGmnSummary]);
  EXPECT_EQ(257, files["lyrid.csv"]);
  EXPECT_EQ(109, files["streamfulldata.csv"]);
  EXPECT_EQ(expected_line,
            unsigned(split(read_file(dir.file("all.txt")), '\n').size()));
  // the same, every file with its format
  ASSERT_EQ(0, dcr(dir, {"import", "--map", "-o", "again.txt", "--year",
                         "2018", std::string("gmn:") + kGmnSummary,
                         "cams:lyrid.csv", "mdc:streamfulldata.csv"})
                   .exit_status);
  EXPECT_EQ(read_file(dir.file("all.txt")), read_file(dir.file("again.txt")));
  EXPECT_EQ(map, read_file(dir.file("again.txt.map")));
}

// --qzn gives every one of its 46,656 IDs once; one orbit more is refused
// with a message that points to --map and --members, and nothing is left.
TEST(MembersEndToEnd, QznPastItsLastIdIsRefused) {
  TempDir dir;
  const std::string summary = read_file((kCatalogues / kGmnSummary).string());
  std::string header, rows;
  std::istringstream lines(summary);
  // (the summary's lines end in LF CR: a CR begins every line but the first)
  for (std::string line; std::getline(lines, line);) {
    const std::size_t text = line.find_first_not_of('\r');
    if (text != std::string::npos)
      (line[text] == '#' ? header : rows) += line + "\n";
  }
  const auto summary_of = [&](long records) {
    std::string bytes = header;
    for (long n = 0; n < records;) {
      std::istringstream in(rows);
      for (std::string line; n < records && std::getline(in, line); ++n)
        bytes += line + "\n";
    }
    return bytes;
  };
  write_file(dir.file("full.txt"), summary_of(46656));
  write_file(dir.file("over.txt"), summary_of(46657));
  ASSERT_EQ(0, dcr(dir, {"import", "gmn", "--qzn", "-o", "full.out",
                         "full.txt"})
                   .exit_status);
  std::set<std::string> ids;
  std::istringstream table(read_file(dir.file("full.out")));
  for (std::string line; std::getline(table, line);) ids.insert(line.substr(0, 6));
  EXPECT_EQ(46656u + 1, ids.size());  // and the header
  EXPECT_EQ(1u, ids.count("QZNZZZ"));

  const ProgramRun over =
      dcr(dir, {"import", "gmn", "--qzn", "-o", "over.out", "over.txt"});
  EXPECT_EQ(1, over.exit_status) << over.error;
  EXPECT_NE(std::string::npos, over.error.find("46656"));
  EXPECT_NE(std::string::npos, over.error.find("--map"));
  EXPECT_NE(std::string::npos, over.error.find("--members"));
  EXPECT_FALSE(fs::exists(dir.file("over.out")));
  EXPECT_FALSE(fs::exists(dir.file("over.out.map")));
}

// Maps that do not belong, options without --members, names a map option
// gives that do not exist: refused, and no CSV is left.
TEST(MembersEndToEnd, WrongMapsAndOptions) {
  TempDir dir;
  for (const char* name : {"KIDO-OYA.out", "KIDO-ALL.out"})
    fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples" / "twofile" / name,
                  fs::path(dir.path()) / name);
  write_file(dir.file("other.map"), "5\tGXXXXX\tx\tf\t\r\n");  // QZN003
  write_file(dir.file("broken.map"), "2\tQZN000\r\n");
  fs::copy_file(dir.file("KIDO-OYA.out"), dir.file("P.out"));
  write_file(dir.file("P.out.map"), "3\t001CAP\tx\tf\t\r\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // a part of it
    std::string parents = "KIDO-OYA.out";
  } cases[] = {
      {{"--all-orbits"}, 2, "--members"},
      {{"--members", "m.csv", "--list-map", "other.map"}, 1, "other.map"},
      {{"--members", "m.csv", "--list-map", "broken.map"}, 1, "broken.map:1"},
      {{"--members", "m.csv", "--parents-map", "none.map"}, 1, "none.map"},
      // beside PARENTS, of another table: its line 3 is 002STA
      {{"--members", "m.csv"}, 1, "P.out.map", "P.out"},
      {{"--members", "KIDO-ALL.out"}, 1, "KIDO-ALL.out"},
      {{"--members"}, 2, "dcr match --help"},  // took KIDO-OYA.out
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"match"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back(c.parents);
    arguments.push_back("KIDO-ALL.out");
    const ProgramRun run = dcr(dir, arguments);
    EXPECT_EQ(c.status, run.exit_status) << c.arguments[0];
    EXPECT_NE(std::string::npos, run.error.find(c.message)) << run.error;
    EXPECT_FALSE(fs::exists(dir.file("m.csv")));
  }
}

}  // namespace
