/*
 * Checks the CSV export against tables built by the tool's own runs: annotate makes a .DCR, and
 * run_engine_on makes a KIDO-DCR.out, from the same reference and close orbit. find_table_kind
 * must tell these two apart from a bare table. The rows that CsvExport::take writes are parsed
 * back with split_csv_row and keyed by the names in kCsvHeader, so each check reads one cell by
 * its column name.
 */
#include "catalogue/table_export.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/field_text.h"
#include "processor_state.h"
#include "support/test_support.h"
#include "support/two_file_support.h"

namespace {

// The worked example of the explanation pages: a reference and an orbit
// close to it (D 0.05, D' 0.03).
const std::string kReference =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 "
    "163.5";
// Its SD columns hold ".1", which the export must write as 0.1, so the sd checks below depend on
// this exact text.
const std::string kClose =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 "
    "163.1";

// Rewinding after the write lets the reader start at the first byte; std::tmpfile's file is
// removed when it is closed.
std::FILE* file_of(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// find_table_kind leaves the reader part way through the table, but nothing reads the file
// afterwards, so it is simply closed.
std::optional<TableKind> kind_of(const std::string& table, bool* has_orbit) {
  std::FILE* file = file_of(table);
  RecordReader reader(file);
  const std::optional<TableKind> kind = find_table_kind(reader, has_orbit);
  std::fclose(file);
  return kind;
}

// The rows of a table, each as column name -> cell.
using Row = std::map<std::string, std::string>;
// Every row must parse as CSV and have one cell per header name. The loop stops at the shorter of
// the two, so a malformed row yields a partial map while the EXPECTs report it. Lines for which
// take returns nothing (header, label, ZEMLO, empty) add no row.
std::vector<Row> rows_of(const std::string& table, TableKind kind) {
  const std::vector<std::string_view> names = split_fields(kCsvHeader, ',');
  std::FILE* file = file_of(table);
  RecordReader reader(file);
  CsvExport csv(kind);
  std::vector<Row> rows;
  LineBuffer line;
  while (reader.read(line)) {
    const std::optional<std::string> text = csv.take(line);
    if (!text) continue;
    std::vector<std::string> cells;
    EXPECT_TRUE(split_csv_row(*text, &cells)) << *text;
    EXPECT_EQ(names.size(), cells.size()) << *text;
    Row row;
    for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i)
      row[std::string(names[i])] = cells[i];
    rows.push_back(row);
  }
  std::fclose(file);
  return rows;
}

// A fresh ProcessorState on each call keeps runs apart; the output is returned even when the run
// fails, so that failure is reported by the EXPECT.
std::string two_file_output(const std::string& parents, const std::string& list) {
  ProcessorState state;
  const TwoFileOutcome outcome = run_engine_on(parents, list, state);
  EXPECT_TRUE(outcome.ok);
  return outcome.output;
}

TEST(FindTableKind, FromTheLinesAroundTheFirstOrbit) {
  const std::string table = crlf_lines({kHeaderLine, kReference, kClose});
  // The bare table has an orbit line, but it has neither a label line after that line nor two
  // empty lines before it, so it gets no kind while has_orbit is still set.
  const struct {
    std::string name, table;
    std::optional<TableKind> kind;
    bool has_orbit;
  } cases[] = {
      {".DCR", annotate(table).output, TableKind::Annotated, true},
      {"KIDO-DCR.out", two_file_output(table, crlf_lines({kClose})),
       TableKind::TwoFile, true},
      {"the table itself", table, std::nullopt, true},
      {"no orbit line", crlf_lines({kHeaderLine, "text"}), std::nullopt, false},
  };
  for (const auto& c : cases) {
    bool has_orbit = false;
    EXPECT_EQ(c.kind, kind_of(c.table, &has_orbit)) << c.name;
    EXPECT_EQ(c.has_orbit, has_orbit) << c.name;
  }
}

TEST(CsvExport, TheCriteriaOfEachModeUnderTheirNames) {
  // one section per mode, each a reference and the close orbit
  const std::string dcr = annotate(crlf_lines({
      kHeaderLine, kReference, kClose,
      "ZEMLO=D   ", kReference, kClose,
      "ZEMLO=D'  ", kReference, kClose,
      "ZEMLO=D'10", kReference, kClose,
      "ZEMLO=S   ", kReference, kClose,
  })).output;
  // Ten rows come from five sections of a reference and a compared line each; the header, label
  // and ZEMLO lines give no row.
  const std::vector<Row> rows = rows_of(dcr, TableKind::Annotated);
  ASSERT_EQ(10u, rows.size());
  // The first section has no ZEMLO line before it, so it gets the default d and d_prime. ZEMLO=D
  // and ZEMLO=D' name one criterion, so the compared line keeps its a of 1.22. D'10 and S fill
  // columns 45-48 with a second criterion, which leaves a empty.
  const struct {
    const char* d;
    const char* d_prime;
    const char* d_prime10;
    const char* s;
    const char* a;
  } modes[] = {  // as the .DCR has them in columns 40-43 and 45-48
      {"0.05", "0.03", "", "", ""},
      {"0.05", "", "", "", "1.22"},  // columns 45-48 keep the table's a
      {"", "0.03", "", "", "1.22"},
      {"0.05", "", "0.05", "", ""},
      {"0.05", "", "", "0.04", ""},
  };
  for (std::size_t m = 0; m < 5; ++m) {
    const Row& reference = rows[2 * m];
    const Row& compared = rows[2 * m + 1];
    EXPECT_EQ("reference", reference.at("role")) << m;
    EXPECT_EQ("H11862", reference.at("block")) << m;
    EXPECT_EQ("66.0", reference.at("vg")) << m;
    EXPECT_EQ("1.50", reference.at("a")) << m;
    EXPECT_EQ("", reference.at("d")) << m;
    EXPECT_EQ("compared", compared.at("role")) << m;
    EXPECT_EQ("H11862", compared.at("block")) << m;
    EXPECT_EQ("QZNP06", compared.at("id")) << m;
    // Columns 40-43 of a compared line hold a criterion, not VG, so its vg cell is empty.
    EXPECT_EQ("", compared.at("vg")) << m;
    EXPECT_EQ(modes[m].d, compared.at("d")) << m;
    EXPECT_EQ(modes[m].d_prime, compared.at("d_prime")) << m;
    EXPECT_EQ(modes[m].d_prime10, compared.at("d_prime10")) << m;
    EXPECT_EQ(modes[m].s, compared.at("s")) << m;
    EXPECT_EQ(modes[m].a, compared.at("a")) << m;
  }
  // the values of every row as the line has them
  const Row& close = rows[1];
  EXPECT_EQ("1989-05-04", close.at("date"));
  EXPECT_EQ("18:35:18", close.at("time"));
  EXPECT_EQ("336.4", close.at("ra"));
  EXPECT_EQ("-1.2", close.at("dec"));
  EXPECT_EQ("0.1", close.at("sd"));  // ".1" in the table
  EXPECT_EQ("0.958", close.at("e"));
  EXPECT_EQ("0.590", close.at("q"));
  EXPECT_EQ("98.7", close.at("arg_peri"));
  EXPECT_EQ("44.4", close.at("node"));
  EXPECT_EQ("163.1", close.at("incl"));
  EXPECT_EQ("", rows[0].at("sd"));  // "-"
  // Lines are counted from 1 over every line of the table: header 1, reference 2, label 3, close
  // orbit 4.
  EXPECT_EQ("4", close.at("line"));  // after the header, reference, label
}

TEST(CsvExport, ParentsOfATwoFileRunOpenTheirBlocks) {
  // two parents, each keeping the close orbit, renamed after the parent
  const std::string output = two_file_output(
      crlf_lines({kReference, "   a text line", kReference}),
      crlf_lines({kHeaderLine, kClose}));
  // Both parents open their own block, and each is followed by its kept orbit, so the rows
  // alternate parent, compared.
  const std::vector<Row> rows = rows_of(output, TableKind::TwoFile);
  ASSERT_EQ(4u, rows.size());
  for (const std::size_t parent : {0u, 2u}) {
    EXPECT_EQ("parent", rows[parent].at("role"));
    EXPECT_EQ("H11862", rows[parent].at("block"));
    EXPECT_EQ("66.0", rows[parent].at("vg"));
    const Row& kept = rows[parent + 1];
    EXPECT_EQ("compared", kept.at("role"));
    EXPECT_EQ("H11862", kept.at("block"));
    // The kept orbit shows the ID the run wrote for it, not kClose's QZNP06.
    EXPECT_EQ("862P06", kept.at("id"));
    // Without a ZEMLO line, the compared lines of a two-file table carry d and d_prime, as in a
    // .DCR's default mode.
    EXPECT_EQ("0.05", kept.at("d"));
    EXPECT_EQ("0.03", kept.at("d_prime"));
  }
}

TEST(CsvExport, CellsOfOddFields) {
  // a code-page-932 ID with a comma, values too large, dashes, text
  const std::string reference =
      std::string("\x83\xd6,1  ") + " 20181213 080826 112.5  32.1   - 34.5 1.35" +
      " 0.898 0.137 324.9 261.0  23.2";
  const std::string compared = std::string("GEM003") + " 2018121 " + "   0807" +
                               "  ab.1  31.2  .8 **** ****" +
                               " 0.884 0.134 327.3 257.7  19.5";
  // The middle line is the label line after the reference: it names D in columns 40-43 and D' in
  // 45-48, so the compared line's asterisks fall under d and d_prime.
  const std::vector<Row> rows = rows_of(
      crlf_lines({reference, "                                       "
                             "  D    D'", compared}),
      TableKind::Annotated);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ("\xcf\x89,1", rows[0].at("id"));  // ω,1 in UTF-8
  EXPECT_EQ("\xcf\x89,1", rows[1].at("block"));
  // Asterisks mark a value too large for its columns, so both criterion cells are empty.
  EXPECT_EQ("", rows[1].at("d"));
  EXPECT_EQ("", rows[1].at("d_prime"));
  // Seven date digits and four time digits do not match the column's form, so the export writes
  // each one trimmed, as it stands, instead of reformatting it.
  EXPECT_EQ("2018121", rows[1].at("date"));  // not a date: as it stands
  EXPECT_EQ("0807", rows[1].at("time"));
  EXPECT_EQ("ab.1", rows[1].at("ra"));
}

}  // namespace
