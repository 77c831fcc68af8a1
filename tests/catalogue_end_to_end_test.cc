// dcr import and dcr export, run as a user runs them: on the real
// catalogues of examples/catalogues and the example tables, through the
// built program (and again through dcr.exe under wine).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "almanac_sun.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(DCR_SOURCE_DIR) / "examples";
const fs::path kCatalogues = kExamples / "catalogues";

void copy_into(const std::string& dir, const fs::path& file,
               const std::string& name = "") {
  fs::copy_file(file, fs::path(dir) / (name.empty() ? file.filename().string() : name));
}

// The lines of a table without their CR LF.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool is_orbit_line(const std::string& line) {
  if (line.size() < 77) return false;
  for (const int column : {51, 57, 65, 71, 77})
    if (line[std::size_t(column - 1)] != '.') return false;
  return true;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Columns first ... last (1-based) of a line, blank-padded.
std::string columns(const std::string& line, int first, int last) {
  std::string padded = line;
  padded.resize(89, ' ');
  return padded.substr(std::size_t(first - 1), std::size_t(last - first + 1));
}

// 読込 N 件、書出 N 件、除外 0 件
std::string summary_without_skips(int read, int written) {
  return "\x93\xc7\x8d\x9e " + std::to_string(read) +
         " \x8c\x8f\x81" "A\x8f\x91\x8fo " + std::to_string(written) +
         " \x8c\x8f\x81" "A\x8f\x9c\x8aO 0 \x8c\x8f\r\n";
}

// The fields of the Geminids' solution 0 in the MDC list (established,
// every element), as the file has them.
std::vector<std::string> geminid_fields() {
  std::string geminids;
  std::istringstream rows(read_file((kCatalogues / "streamfulldata.csv").string()));
  std::string row;
  while (std::getline(rows, row))
    if (row.starts_with("22|4|0|GEM|")) geminids = row;
  std::vector<std::string> fields;
  std::istringstream cells(geminids);
  std::string field;
  while (std::getline(cells, field, '|')) fields.push_back(field);
  return fields;
}

// The fields as a row of the MDC list, its line end included.
std::string mdc_row(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t k = 0; k < fields.size(); ++k)
    row += (k > 0 ? "|" : "") + fields[k];
  return row + "\n";
}

// The GMN identifiers of the sample's Geminids (IAU code GEM), read here
// with a split of our own.
std::set<std::string> gmn_geminids() {
  std::set<std::string> ids;
  std::istringstream lines(read_file((kCatalogues / "traj_summary_monthly_201812.txt").string()));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    std::string field;
    while (std::getline(row, field, ';')) fields.push_back(trimmed(field));
    if (fields.size() > 4 && fields[4] == "GEM") {
      std::string id = fields[0];
      id.erase(0, id.find_first_not_of('\r'));
      ids.insert(id);
    }
  }
  return ids;
}

// Each orbit line of the sample reads as the orbit list of the examples,
// whose first 497 lines a converter of our own made from it: the same bytes.
TEST(CatalogueEndToEnd, GmnSummaryGivesTheOrbitListOfTheExamples) {
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "traj_summary_monthly_201812.txt");
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"import", "gmn", "--qzn", "-o", "list.txt",
                   "traj_summary_monthly_201812.txt"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(summary_without_skips(497, 497), run.error);
  const std::vector<std::string> expected =
      lines_of(read_file((kExamples / "twofile/KIDO-ALL.out").string()));
  const std::vector<std::string> imported = lines_of(read_file(dir.file("list.txt")));
  ASSERT_EQ(498u, imported.size());
  for (std::size_t i = 0; i < imported.size(); ++i)
    EXPECT_EQ(expected[i], imported[i]) << "line " << i + 1;
  const std::vector<std::string> map = lines_of(read_file(dir.file("list.txt.map")));
  ASSERT_EQ(497u, map.size());
  // line, ID, trajectory, file, IAU code
  EXPECT_EQ("2\tQZN000\t20181210010656_eBlUM\ttraj_summary_monthly_201812.txt\t",
            map.front());
  EXPECT_EQ("5\tQZN003\t20181210030753_Pprt1\ttraj_summary_monthly_201812.txt\tGEM",
            map[3]);
  EXPECT_EQ("498\tQZN0DS\t20181231131806_tqkAH\ttraj_summary_monthly_201812.txt\tACV",
            map.back());
}

// The Lyrids of the CAMS list as the example table has them, but for a =
// 999 (a hyperbolic orbit), which the import writes "-".
TEST(CatalogueEndToEnd, CamsListGivesTheLyridsOfTheExamples) {
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "lyrid.csv");
  const ProgramRun run =
      run_program_with_arguments(dir.path(), {"import", "cams", "lyrid.csv"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(summary_without_skips(257, 257), run.error);
  const std::vector<std::string> imported = lines_of(run.console);
  std::vector<std::string> expected =
      lines_of(read_file((kExamples / "lyrids.txt").string()));
  expected.erase(expected.begin() + 1);  // the IAU MDC mean orbit
  ASSERT_EQ(expected.size(), imported.size());
  int hyperbolic = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (columns(expected[i], 44, 48) == "  999") {
      expected[i].replace(43, 5, "    -");
      ++hyperbolic;
    }
    EXPECT_EQ(expected[i], imported[i]) << "line " << i + 1;
  }
  EXPECT_EQ(60, hyperbolic);
}

// Every line of every sample's import: 78 bytes, the decimal points in
// their columns, a real date and time.
TEST(CatalogueEndToEnd, EveryImportedLineKeepsTheColumns) {
  TempDir dir;
  const struct {
    const char* format;
    const char* file;
    std::size_t lines;
  } samples[] = {
      {"gmn", "traj_summary_monthly_201812.txt", 497},
      {"cams", "lyrid.csv", 257},
      {"mdc", "streamfulldata.csv", 109},
      {"mdc", "streamfulldata_header.txt", 3},
      {"jpl", "ELEMENTS.COMET", 3788},
  };
  for (const auto& sample : samples) {
    if (!fs::exists(fs::path(dir.path()) / sample.file))
      copy_into(dir.path(), kCatalogues / sample.file);
    const ProgramRun run = run_program_with_arguments(
        dir.path(), {"import", sample.format, "-o", "out.txt", sample.file});
    EXPECT_EQ(0, run.exit_status) << sample.file << ": " << run.error;
    const std::vector<std::string> lines = lines_of(read_file(dir.file("out.txt")));
    ASSERT_EQ(sample.lines + 1, lines.size()) << sample.file;
    EXPECT_EQ(kHeaderLine, lines[0]) << sample.file;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      EXPECT_EQ(78u, line.size()) << sample.file << ": " << line;
      EXPECT_TRUE(is_orbit_line(line)) << sample.file << ": " << line;
      const int month = std::atoi(columns(line, 12, 13).c_str());
      const int day = std::atoi(columns(line, 14, 15).c_str());
      const int hour = std::atoi(columns(line, 17, 18).c_str());
      EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24)
          << sample.file << ": " << line;
      EXPECT_EQ(std::string::npos,
                (columns(line, 8, 15) + columns(line, 17, 22)).find_first_not_of("0123456789"))
          << sample.file << ": " << line;
    }
  }
}

// One line per established shower that has a solution with complete
// elements, by a reading of the list of our own.
TEST(CatalogueEndToEnd, MdcListGivesOneLinePerEstablishedShower) {
  std::set<std::string> expected;
  std::istringstream rows(read_file((kCatalogues / "streamfulldata.csv").string()));
  std::string row;
  auto plain = [](const std::string& field) {
    const std::string text = trimmed(field);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && text.find_first_of("(InfN") == std::string::npos;
  };
  while (std::getline(rows, row)) {
    std::vector<std::string> f;
    std::istringstream fields(row);
    std::string field;
    while (std::getline(fields, field, '|')) f.push_back(field);
    if (f.size() != 26 || trimmed(f[6]) != "1") continue;
    const bool e = plain(f[15]) || (plain(f[13]) && plain(f[14]));
    if (e && plain(f[14]) && plain(f[16]) && plain(f[17]) && plain(f[18]) && plain(f[7])) {
      char id[8];
      std::snprintf(id, sizeof id, "%03d", std::atoi(f[1].c_str()) % 1000);
      expected.insert(id + trimmed(f[3]));
    }
  }
  ASSERT_EQ(109u, expected.size());

  TempDir dir;
  copy_into(dir.path(), kCatalogues / "streamfulldata.csv");
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"import", "mdc", "--year", "2018", "streamfulldata.csv"});
  EXPECT_EQ(0, run.exit_status);
  std::vector<std::string> lines = lines_of(run.console);
  lines.erase(lines.begin());
  std::set<std::string> ids;
  for (const std::string& line : lines) ids.insert(line.substr(0, 6));
  EXPECT_EQ(lines.size(), ids.size()) << "an ID twice";
  EXPECT_EQ(expected, ids);
  // the Geminids: the solution with the most members (N 9999), dated in
  // 2018 as the mean orbit of the example tables (from the same solution)
  const std::string example_gem =
      lines_of(read_file((kExamples / "geminids.txt").string()))[1];
  for (const std::string& line : lines) {
    if (!line.starts_with("004GEM")) continue;
    EXPECT_EQ(example_gem.substr(0, 15), line.substr(0, 15));
    EXPECT_EQ(example_gem.substr(22), line.substr(22));
  }
}

// The dates of named comets: the Sun's longitude then, by the Almanac's
// formulae, is the longitude of the node the Earth passes: Ω at the
// descending node, Ω + 180° at the ascending node. The dates are those of
// the showers these comets feed, but for Halley's, whose η Aquariids peak
// near 6 May (λ 45.5°): the stream has moved from the comet's orbit.
TEST(CatalogueEndToEnd, CometDatesAreTheirNodePassages) {
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "ELEMENTS.COMET");
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"import", "jpl", "--year", "2018", "--map", "-o",
                   "comets.txt", "ELEMENTS.COMET"});
  ASSERT_EQ(0, run.exit_status);
  const std::vector<std::string> lines = lines_of(read_file(dir.file("comets.txt")));
  std::map<std::string, std::string> line_of_comet;
  for (const std::string& entry : lines_of(read_file(dir.file("comets.txt.map")))) {
    const std::size_t tab = entry.find('\t'), second = entry.find('\t', tab + 1);
    line_of_comet[entry.substr(second + 1, entry.find('\t', second + 1) - second - 1)] =
        lines[std::size_t(std::atoi(entry.c_str()) - 1)];
  }
  const struct {
    const char* designation;
    const char* id_and_date;
    double node;      // Ω, degrees
    bool ascending;   // the Earth passes the ascending node
  } comets[] = {
      {"1P/Halley", "00001P 20180519", 58.42008, false},
      {"109P/Swift-Tuttle", "00109P 20180812", 139.38119, false},  // Perseids
      {"55P/Tempel-Tuttle", "00055P 20181117", 235.27099, false},  // Leonids
      {"C/1861 G1 (Thatcher)", "C61G01 20180422", 31.8674, false},  // Lyrids
      {"21P/Giacobini-Zinner", "00021P 20181009", 195.40514, false},  // Draconids
      {"26P/Grigg-Skjellerup", "00026P 20180422", 211.6455, true},  // π Puppids
  };
  for (const auto& comet : comets) {
    ASSERT_EQ(1u, line_of_comet.count(comet.designation)) << comet.designation;
    const std::string& line = line_of_comet[comet.designation];
    EXPECT_EQ(comet.id_and_date, line.substr(0, 15));
    const double moment = almanac_julian_day(
        std::atoi(columns(line, 8, 11).c_str()), std::atoi(columns(line, 12, 13).c_str()),
        std::atoi(columns(line, 14, 15).c_str()), std::atoi(columns(line, 17, 18).c_str()),
        std::atoi(columns(line, 19, 20).c_str()), std::atoi(columns(line, 21, 22).c_str()));
    const double sun = comet.node + (comet.ascending ? 180.0 : 0.0);
    EXPECT_NEAR(0.0, std::remainder(almanac_sun_longitude(moment) - sun, 360.0), 0.005)
        << comet.designation << ": " << line;
  }
}

// From the raw files to showers: the MDC list as parents, the GMN summary
// as the orbit list, the two-file run; the Geminids of the summary come out
// named after 004GEM.
TEST(CatalogueEndToEnd, RawCataloguesToShowersInATwoFileRun) {
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "streamfulldata.csv");
  copy_into(dir.path(), kCatalogues / "traj_summary_monthly_201812.txt");
  EXPECT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "mdc", "--year", "2018", "-o",
                                "KIDO-OYA.out", "streamfulldata.csv"})
                   .exit_status);
  EXPECT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "gmn", "--qzn", "-o", "KIDO-ALL.out",
                                "traj_summary_monthly_201812.txt"})
                   .exit_status);
  const ProgramRun match = run_program_with_arguments(
      dir.path(), {"match", "KIDO-OYA.out", "KIDO-ALL.out"});
  EXPECT_EQ(0, match.exit_status);

  std::map<std::string, std::string> identifier_of;  // QZN ID -> GMN
  for (const std::string& entry : lines_of(read_file(dir.file("KIDO-ALL.out.map")))) {
    const std::size_t tab = entry.find('\t'), second = entry.find('\t', tab + 1);
    identifier_of[entry.substr(tab + 1, second - tab - 1)] =
        entry.substr(second + 1, entry.find('\t', second + 1) - second - 1);
  }
  const std::set<std::string> geminids = gmn_geminids();
  ASSERT_EQ(200u, geminids.size());
  std::set<std::string> kept;
  std::string parent;
  const std::vector<std::string> output = lines_of(read_file(dir.file("KIDO-DCR.out")));
  for (std::size_t i = 0; i < output.size(); ++i) {
    const std::string& line = output[i];
    if (!is_orbit_line(line)) continue;
    if (i >= 2 && output[i - 1].empty() && output[i - 2].empty()) {
      parent = line.substr(0, 6);
    } else if (parent == "004GEM" && line.starts_with("GEM")) {
      const auto found = identifier_of.find("QZN" + line.substr(3, 3));
      ASSERT_NE(identifier_of.end(), found) << line;
      if (geminids.count(found->second)) kept.insert(found->second);
    }
  }
  // all but 7, whose inclinations (37-41°) lie too far from the mean
  // orbit's 23° for D <= 0.2 or D' <= 0.1
  EXPECT_EQ(193u, kept.size());
}

// The proof of the readers: a few records of each sample, imported, give in
// a single-file run the D and D' of the same records written by hand.
TEST(CatalogueEndToEnd, ImportedRecordsGiveTheCriteriaOfHandWrittenOnes) {
  TempDir dir;
  // three Geminids of the GMN summary, with its header
  const std::vector<std::string> summary = [] {
    std::vector<std::string> lines;
    std::istringstream in(read_file((kCatalogues / "traj_summary_monthly_201812.txt").string()));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }();
  std::string gmn;
  for (const std::string& line : summary)
    if (line.find_first_not_of('\r') == line.find('#') ||
        line.find("20181210030753_Pprt1") != std::string::npos ||
        line.find("20181210031550_ZaQh2") != std::string::npos ||
        line.find("20181210040233_CbJAi") != std::string::npos)
      gmn += line + "\n";
  write_file(dir.file("gmn.txt"), gmn);
  write_file(dir.file("lyrids.csv"),
             "CAMS v1.3,Date,Time (UT),Max Mv (mag),F-skew,Sol long,q,1/a,a,e,i,w,Node\n"
             "6184,4/11/2011,10:36:20.82,1.6,0.38,21.04976,0.88770,0.051,19.649,0.95482,80.00,219.97,21.049\n"
             "6203,4/22/2011,5:46:49.96,0.9,0.45,31.61625,0.93390,0.174,5.760,0.83786,68.40,212.35,31.611\n"
             "6204,4/22/2011,5:49:41.59,-2.1,0.66,31.61819,0.90340,0.118,8.481,0.89348,79.03,218.22,31.612\n");
  // the same records in the table layout, typed from the catalogues
  write_file(dir.file("hand1.txt"), crlf_lines({
      kHeaderLine,
      "GPprt1 20181210 030753 110.1  31.2  .8 32.7 1.15 0.884 0.134 327.3 257.7  19.5",
      "GZaQh2 20181210 031550 107.9  35.8 2.0 35.8 1.61 0.902 0.158 320.4 257.7  29.8",
      "GCbJAi 20181210 040233 109.4  31.8  .7 32.1 1.15 0.873 0.147 325.7 257.8  19.4",
  }));
  write_file(dir.file("hand2.txt"), crlf_lines({
      kHeaderLine,
      "C06184 20110411 103620     -     -   -    - 19.6 0.955 0.888 220.0  21.0  80.0",
      "C06203 20110422 054649     -     -   -    - 5.76 0.838 0.934 212.3  31.6  68.4",
      "C06204 20110422 054941     -     -   -    - 8.48 0.893 0.903 218.2  31.6  79.0",
  }));
  EXPECT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "gmn", "-o", "gmn1.txt", "gmn.txt"})
                   .exit_status);
  EXPECT_EQ(0,
            run_program_with_arguments(
                dir.path(), {"import", "cams", "-o", "cams2.txt", "lyrids.csv"})
                .exit_status);
  const ProgramRun annotate =
      run_program(dir.path(), "gmn1.txt\r\nhand1.txt\r\ncams2.txt\r\nhand2.txt\r\n\r\n");
  EXPECT_EQ(0, annotate.exit_status);
  for (const auto& [imported, hand] : {std::pair{"gmn1.DCR", "hand1.DCR"},
                                       std::pair{"cams2.DCR", "hand2.DCR"}}) {
    const std::vector<std::string> a = lines_of(read_file(dir.file(imported)));
    const std::vector<std::string> b = lines_of(read_file(dir.file(hand)));
    ASSERT_EQ(5u, a.size()) << imported;
    ASSERT_EQ(b.size(), a.size()) << imported;
    for (const std::size_t i : {3u, 4u}) {  // the two compared lines
      EXPECT_EQ(columns(b[i], 40, 48), columns(a[i], 40, 48)) << imported;
      EXPECT_NE("    ", columns(a[i], 40, 43)) << imported;
    }
  }
}

// RFC 4180 read back: records end with CR LF; quoted fields may hold
// commas, quotes ("") and line ends.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = records.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.emplace_back(1);
      ++i;
    } else {
      field.push_back(c);
    }
  }
  if (records.back().size() == 1 && records.back()[0].empty()) records.pop_back();
  return records;
}

// A cell as the table line has it: trimmed, "-" and asterisks empty, a
// leading point with its 0.
std::string cell_of(const std::string& line, int first, int last) {
  std::string text = trimmed(columns(line, first, last));
  if (text == "-" || (!text.empty() && text.find_first_not_of('*') == std::string::npos))
    return "";
  if (text.starts_with(".")) text.insert(0, "0");
  return text;
}

using Csv = std::vector<std::vector<std::string>>;

// Checks the CSV of a table, row by row against its orbit lines.
//   block_starts: whether an orbit line starts a block, given the lines
//   before it
void expect_rows_of_orbit_lines(
    const std::vector<std::string>& table, const Csv& csv,
    bool (*starts_block)(const std::vector<std::string>&, std::size_t)) {
  ASSERT_FALSE(csv.empty());
  const std::vector<std::string> header = {
      "line", "block", "role",    "id",        "date", "time",
      "ra",   "dec",   "sd",      "vg",        "a",    "d",
      "d_prime", "d_prime10", "s", "d_h", "d_n", "e",
      "q",    "arg_peri", "node", "incl"};
  EXPECT_EQ(header, csv[0]);
  std::size_t row = 1;
  std::string block;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string& line = table[i];
    if (!is_orbit_line(line)) continue;
    ASSERT_LT(row, csv.size()) << "no row for line " << i + 1;
    std::map<std::string, std::string> cells;
    for (std::size_t c = 0; c < header.size() && c < csv[row].size(); ++c)
      cells[header[c]] = csv[row][c];
    ++row;
    const bool first = starts_block(table, i);
    if (first) block = trimmed(columns(line, 1, 6));
    EXPECT_EQ(std::to_string(i + 1), cells["line"]);
    EXPECT_EQ(block, cells["block"]) << line;
    EXPECT_EQ(trimmed(columns(line, 1, 6)), cells["id"]);
    const std::string date = columns(line, 8, 15), time = columns(line, 17, 22);
    EXPECT_EQ(date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2),
              cells["date"]);
    EXPECT_EQ(time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2),
              cells["time"]);
    EXPECT_EQ(cell_of(line, 24, 28), cells["ra"]);
    EXPECT_EQ(cell_of(line, 30, 34), cells["dec"]);
    EXPECT_EQ(cell_of(line, 36, 38), cells["sd"]);
    // the default mode: D and D' over VG and a, but on the first line
    EXPECT_EQ(first ? cell_of(line, 40, 43) : "", cells["vg"]) << line;
    EXPECT_EQ(first ? cell_of(line, 44, 48) : "", cells["a"]) << line;
    EXPECT_EQ(first ? "" : cell_of(line, 40, 43), cells["d"]) << line;
    EXPECT_EQ(first ? "" : cell_of(line, 45, 48), cells["d_prime"]) << line;
    EXPECT_EQ("", cells["s"]);
    EXPECT_EQ(cell_of(line, 49, 54), cells["e"]);
    EXPECT_EQ(cell_of(line, 55, 60), cells["q"]);
    EXPECT_EQ(cell_of(line, 61, 66), cells["arg_peri"]);
    EXPECT_EQ(cell_of(line, 67, 72), cells["node"]);
    EXPECT_EQ(cell_of(line, 73, 78), cells["incl"]);
  }
  EXPECT_EQ(csv.size(), row) << "rows beyond the orbit lines";
}

TEST(CatalogueEndToEnd, ExportOfAnAnnotatedTable) {
  TempDir dir;
  copy_into(dir.path(), kExamples / "lyrids.txt");
  EXPECT_EQ(0, run_program(dir.path(), "lyrids.txt\r\n\r\n").exit_status);
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"export", "-o", "lyrids.csv", "lyrids.DCR"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.console + run.error);
  const std::string csv = read_file(dir.file("lyrids.csv"));
  EXPECT_TRUE(csv.starts_with("line,block,"));  // no byte-order mark
  const Csv rows = parse_csv(csv);
  EXPECT_EQ(259u, rows.size());  // the header and 258 orbits
  expect_rows_of_orbit_lines(
      lines_of(read_file(dir.file("lyrids.DCR"))), rows,
      [](const std::vector<std::string>& table, std::size_t i) {
        for (std::size_t j = 0; j < i; ++j)
          if (is_orbit_line(table[j])) return false;
        return true;
      });
}

TEST(CatalogueEndToEnd, ExportOfATwoFileRun) {
  TempDir dir;
  copy_into(dir.path(), kExamples / "twofile/KIDO-OYA.out");
  copy_into(dir.path(), kExamples / "twofile/KIDO-ALL.out");
  EXPECT_EQ(0, run_program(dir.path(), "1\r\n\r\n").exit_status);
  // to standard output
  const ProgramRun run =
      run_program_with_arguments(dir.path(), {"export", "KIDO-DCR.out"});
  EXPECT_EQ(0, run.exit_status);
  const Csv rows = parse_csv(run.console);
  const std::vector<std::string> table = lines_of(read_file(dir.file("KIDO-DCR.out")));
  std::size_t parents = 0;
  for (std::size_t i = 2; i < table.size(); ++i)
    if (is_orbit_line(table[i]) && table[i - 1].empty() && table[i - 2].empty()) ++parents;
  EXPECT_EQ(104u, parents);
  expect_rows_of_orbit_lines(
      table, rows, [](const std::vector<std::string>& lines, std::size_t i) {
        return i >= 2 && lines[i - 1].empty() && lines[i - 2].empty();
      });
  for (std::size_t r = 1; r < rows.size(); ++r)
    EXPECT_EQ(rows[r][1] == rows[r][3] ? "parent" : "compared", rows[r][2]);
}

// IDs in code page 932 come out in UTF-8 on every system.
TEST(CatalogueEndToEnd, ExportConvertsCodePage932) {
  TempDir dir;
  // 流星1 and a pair that code page 932 does not assign (85 40)
  write_file(dir.file("t.txt"), crlf_lines({
      kHeaderLine,
      "\x97\xac\x90\xaf" "1  19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
      "\x85\x40,\"x\" 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1",
  }));
  EXPECT_EQ(0, run_program(dir.path(), "t.txt\r\n\r\n").exit_status);
  const ProgramRun run =
      run_program_with_arguments(dir.path(), {"export", "t.DCR"});
  EXPECT_EQ(0, run.exit_status);
  const Csv rows = parse_csv(run.console);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("\xe6\xb5\x81\xe6\x98\x9f" "1", rows[1][3]);  // 流星1
  EXPECT_EQ("\xe6\xb5\x81\xe6\x98\x9f" "1", rows[2][1]);
  EXPECT_EQ("\xef\xbf\xbd,\"x\"", rows[2][3]);  // U+FFFD, and the quotes kept
  EXPECT_NE(std::string::npos,
            run.console.find(",\"\xef\xbf\xbd,\"\"x\"\"\","));
}

TEST(CatalogueEndToEnd, WrongCommandLinesAndInputs) {
  static constexpr char kBadValue[] =
      "\x83G\x83\x89\x81[\x81" "F\x83I\x83v\x83V\x83\x87\x83\x93\x82\xcc\x92l";
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "lyrid.csv");
  copy_into(dir.path(), kExamples / "lyrids.txt");
  const struct {
    std::initializer_list<std::string> arguments;
    int exit_status;
    const char* first_error;  // the start of the first message
  } cases[] = {
      // エラー：知らないコマンドです：
      {{"bogus"}, 2, "\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7\x82\xc8\x82\xa2\x83R"},
      // エラー：形式の指定がありません。
      {{"import"}, 2, "\x83G\x83\x89\x81[\x81" "F\x8c`\x8e\xae"},
      // エラー：ファイルの指定がありません。
      {{"import", "gmn"}, 2, "\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xcc"},
      {{"export", "-x", "lyrids.txt"}, 2, "\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7"},
      // エラー：gmn の形式ではありません：lyrid.csv
      {{"import", "gmn", "-o", "out.txt", "lyrid.csv"}, 1, "\x83G\x83\x89\x81[\x81" "Fgmn "},
      // エラー：ファイルを開けません：absent.csv
      {{"import", "cams", "absent.csv"}, 1, "\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ"},
      // エラー：dcr の書いた軌道表ではありません：lyrids.txt
      {{"export", "-o", "out.csv", "lyrids.txt"}, 1, "\x83G\x83\x89\x81[\x81" "Fdcr "},
      // エラー：出力ファイルが入力ファイルそのものです：lyrid.csv
      {{"import", "cams", "-o", "lyrid.csv", "lyrid.csv"}, 1,
       "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd"},
      // エラー：オプションの値が正しくありません：--year; years 1 to 9999,
      // digits alone, as every number of the command line
      {{"import", "mdc", "--year", " 2018", "lyrid.csv"}, 2, kBadValue},
      {{"import", "mdc", "--year", "+2018", "lyrid.csv"}, 2, kBadValue},
      {{"import", "mdc", "--year", "0", "lyrid.csv"}, 2, kBadValue},
      {{"import", "jpl", "--year", "10000", "lyrid.csv"}, 2, kBadValue},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(c.exit_status, run.exit_status) << *c.arguments.begin();
    EXPECT_TRUE(run.error.starts_with(c.first_error)) << run.error;
    EXPECT_EQ("", run.console);
  }
  // nothing left behind by the failures, nothing replaced
  EXPECT_EQ((std::map<std::string, std::string>{
                {"lyrid.csv", read_file((kCatalogues / "lyrid.csv").string())},
                {"lyrids.txt", read_file((kExamples / "lyrids.txt").string())}}),
            files_in(dir.path()));
  const ProgramRun help =
      run_program_with_arguments(dir.path(), {"export", "--help"});
  EXPECT_EQ(0, help.exit_status);
  EXPECT_TRUE(help.console.starts_with("usage: dcr export")) << help.console;
  if (program_is_windows()) return;  // its console is always code page 932
  // Where standard error speaks UTF-8, a file's name shows as it was given.
  const ProgramRun japanese = run_program_with_arguments(
      dir.path(), {"import", "cams", "流星.csv"}, "DCR_CONSOLE=utf-8");
  EXPECT_EQ(1, japanese.exit_status);
  EXPECT_EQ("エラー：ファイルを開けません：流星.csv\r\n", japanese.error);
}

// MDC showers of every Sun's longitude, 0.01 degree apart, imported for
// years of either length and the first and last years taken, and the JPL
// comets: every date lies in the year asked for. A longitude that
// the Sun reaches only after the year's end (the last hours before a
// common year's start) is dated on the year's last second.
TEST(CatalogueEndToEnd, DatesStayInTheYearAskedFor) {
  TempDir dir;
  copy_into(dir.path(), kCatalogues / "ELEMENTS.COMET");
  std::vector<std::string> fields = geminid_fields();
  ASSERT_EQ(26u, fields.size());
  constexpr int kShowers = 36000;
  std::string list;
  for (int n = 0; n < kShowers; ++n) {
    // one shower each: IAU number n % 1000, code Z and two letters of n / 1000
    fields[1] = std::to_string(n % 1000);
    fields[3] = std::string("Z") + char('A' + n / 1000 / 26) + char('A' + n / 1000 % 26);
    char longitude[16];
    std::snprintf(longitude, sizeof longitude, "%d.%02d", n / 100, n % 100);
    fields[7] = longitude;
    list += mdc_row(fields);
  }
  write_file(dir.file("showers.csv"), list);

  for (const int year : {1, 2019, 2020, 9999}) {
    char asked[8];
    std::snprintf(asked, sizeof asked, "%04d", year);
    SCOPED_TRACE(asked);
    for (const char* format : {"mdc", "jpl"}) {
      const bool mdc = std::string(format) == "mdc";
      if (!mdc && year != 2019 && year != 9999) continue;
      const ProgramRun run = run_program_with_arguments(
          dir.path(), {"import", format, "--year", std::to_string(year), "-o",
                       "t.txt", mdc ? "showers.csv" : "ELEMENTS.COMET"});
      ASSERT_EQ(0, run.exit_status) << run.error;
      std::vector<std::string> lines = lines_of(read_file(dir.file("t.txt")));
      lines.erase(lines.begin());
      if (mdc) {
        EXPECT_EQ(std::size_t(kShowers), lines.size());
      }
      std::size_t last_second = 0, outside = 0;
      for (const std::string& line : lines) {
        if (columns(line, 8, 11) != asked) {
          if (++outside <= 3) ADD_FAILURE() << format << ": " << line;
        }
        if (columns(line, 12, 22) == "1231 235959") ++last_second;
      }
      EXPECT_EQ(0u, outside);
      // 2019 misses the longitudes of its last hours, just below the Sun's
      // on 1 January
      if (mdc && year == 2019) {
        EXPECT_GT(last_second, 0u);
      }
    }
  }
}

// Writes `head`, `count` bytes `fill` and `tail` to the file.
void write_with_run(const std::string& path, const std::string& head,
                    char fill, std::size_t count, const std::string& tail) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  const std::string chunk(std::size_t(1) << 20, fill);
  std::size_t written = std::fwrite(head.data(), 1, head.size(), file);
  for (std::size_t left = count; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    written += std::fwrite(chunk.data(), 1, n, file);
    left -= n;
  }
  written += std::fwrite(tail.data(), 1, tail.size(), file);
  ASSERT_EQ(head.size() + count + tail.size(), written);
  ASSERT_EQ(0, std::fclose(file));
}

// A catalogue line longer than 1 MiB is refused with its file and line,
// before it is held whole: under an address space of 200 MB, where a 20 MB
// line of commas once took 1.09 GB to split, the import ends with the
// message and exit status 1, the old table and map as they were and no
// temporary file. A line of 1 MiB is read.
TEST(CatalogueEndToEnd, LinesBeyondOneMebibyteAreRefused) {
  const std::string gmn =
      read_file((kCatalogues / "traj_summary_monthly_201812.txt").string());
  const std::string cams = read_file((kCatalogues / "lyrid.csv").string());
  const std::string cams_header = cams.substr(0, cams.find('\n') + 1);
  const std::string mdc = read_file((kCatalogues / "streamfulldata.csv").string());
  constexpr std::size_t kBound = std::size_t(1) << 20;
  const struct {
    const char* format;
    const char* file;
    std::string head;  // before the long line
    char fill;
    std::size_t length;
    std::string tail;
    const char* place;  // in the message
  } cases[] = {
      {"cams", "lyrid.csv", cams_header, ',', 20000000, "\n" + cams, "lyrid.csv:2"},
      {"gmn", "gmn.txt", gmn, ';', 50000000, "\n", "gmn.txt:502"},
      // before the input has shown its format
      {"jpl", "ELEMENTS.COMET", "", ' ', 2000000, "\n", "ELEMENTS.COMET:1"},
      // one byte beyond, in the last line, without a line end
      {"mdc", "showers.csv", mdc + "\n", '|', kBound + 1, "", "showers.csv:1784"},
  };
  // 200 MB of address space, where a sanitizer's own needs leave room
  ProgramLimits limits;
  if (!program_is_windows() && threads_can_be_refused())
    limits.address_space = 200000LL * 1024;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    TempDir dir;  // up to 52 MB, gone after each case
    write_with_run(dir.file(c.file), c.head, c.fill, c.length, c.tail);
    write_file(dir.file("t.txt"), "old table\r\n");
    write_file(dir.file("t.txt.map"), "old map\r\n");
    const auto before = files_in(dir.path());
    const ProgramRun run = run_program_with_limits(
        dir.path(), {"import", c.format, "--map", "-o", "t.txt", c.file},
        limits, "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=cp932");
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(0, run.signal);
    // エラー：行が長すぎます（上限 1048576 バイト）：PLACE
    EXPECT_EQ("\x83G\x83\x89\x81[\x81" "F\x8ds\x82\xaa\x92\xb7\x82\xb7\x82\xac"
              "\x82\xdc\x82\xb7\x81i\x8f\xe3\x8c\xc0 1048576 \x83o\x83" "C\x83g"
              "\x81j\x81" "F" + std::string(c.place) + "\r\n",
              run.error);
    EXPECT_EQ("", run.console);
    EXPECT_TRUE(before == files_in(dir.path()));
  }
  // The longest line taken, 1 MiB of "|", is a line of another format.
  TempDir dir;
  write_with_run(dir.file("showers.csv"), mdc + "\n", '|', kBound, "\n");
  const ProgramRun run = run_program_with_limits(
      dir.path(), {"import", "mdc", "-o", "t.txt", "showers.csv"}, limits,
      "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=cp932");
  EXPECT_EQ(0, run.exit_status);
  // 形式の違う行 1 件：showers.csv:1784
  EXPECT_NE(std::string::npos,
            run.error.find("\x8c`\x8e\xae\x82\xcc\x88\xe1\x82\xa4\x8ds 1 "
                           "\x8c\x8f\x81" "Fshowers.csv:1784"))
      << run.error;
}

// The MDC reader holds every solution until the file's end, where it
// chooses: a list of 300,000 showers (25 MB) in an address space of 20 MB
// ends with the memory report, exit status 1, the old table kept and no
// temporary file; never an abort.
TEST(CatalogueEndToEnd, MdcListBeyondTheMemoryEndsWithTheReport) {
  if (program_is_windows() || !threads_can_be_refused())
    GTEST_SKIP() << "address-space limits of the Linux program without a "
                    "sanitizer";
  std::vector<std::string> fields = geminid_fields();
  for (std::string& field : fields) field = trimmed(field);
  ASSERT_EQ(26u, fields.size());
  for (const std::size_t name_and_notes : {4u, 5u, 22u, 23u, 24u, 25u})
    fields[name_and_notes].clear();
  TempDir dir;
  {
    std::FILE* file = std::fopen(dir.file("showers.csv").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    for (int n = 0; n < 300000; ++n) {
      fields[1] = std::to_string(n % 1000);
      fields[3] = std::string("Z") + char('A' + n / 1000 / 26) +
                  char('A' + n / 1000 % 26);
      const std::string row = mdc_row(fields);
      ASSERT_EQ(row.size(), std::fwrite(row.data(), 1, row.size(), file));
    }
    ASSERT_EQ(0, std::fclose(file));
  }
  write_file(dir.file("t.txt"), "old table\r\n");
  const auto before = files_in(dir.path());
  ProgramLimits limits;
  limits.address_space = 20000LL * 1024;
  const ProgramRun run = run_program_with_limits(
      dir.path(), {"import", "mdc", "-o", "t.txt", "showers.csv"}, limits,
      "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=utf-8");
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ("エラー：メモリが足りません。\r\n", run.error);
  EXPECT_TRUE(before == files_in(dir.path()));
}

}  // namespace
