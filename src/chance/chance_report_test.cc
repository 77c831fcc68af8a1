#include "chance/chance_report.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

ParentJob job_named(const char* id) {
  ParentJob job;
  std::memcpy(job.reference_id.data(), id, 6);
  return job;
}

struct Rows {
  ReportHeading heading;
  std::vector<ParentJob> jobs;
  std::vector<ParentEstimate> estimates;
};

// Four parents: a shower at the floor, one of chance, one outside the list's
// dates, and one whose window holds the whole list.
Rows four_parents() {
  Rows rows;
  rows.heading = {199, 1, 1034, 4, 3};
  rows.jobs = {job_named("004GEM"), job_named("529EHY"), job_named("001CAP"),
               // ｶ (half-width katakana B6) and a comma: quoted in the CSV
               job_named("1\xb6,\"Z ")};
  // Decimal halves as doubles: 3.4245 is stored above the half, 1.6735 and
  // 2.0925 below it; the exact rounding goes by what is stored.
  const ParentEstimate gem{.kept = 195,
                           .window_share = 289.0 / 1034,
                           .expected = 3.4245,
                           .spread = 1.6735,
                           .p = 1.0 / 200,
                           .floor = true,
                           .short_list = true};
  const ParentEstimate ehy{.kept = 1,
                           .window_share = 262.0 / 1034,
                           .expected = 2.0925,
                           .spread = 1.428,
                           .p = 177.0 / 200,
                           .short_list = true};
  const ParentEstimate cap;  // k = expected = spread = 0, p = 1
  const ParentEstimate all{.kept = 12345,
                           .window_share = 1,
                           .defined = false,
                           .p = 0.5,
                           .short_list = true};
  rows.estimates = {gem, ehy, cap, all};
  return rows;
}

TEST(ChanceReport, TableLinesUpItsColumns) {
  const Rows rows = four_parents();
  EXPECT_EQ(
      "dcr chance: 199 realisations, seed 1, 1034 orbit lines in the list\r\n"
      "4 parents, 3 with list dates in their window: 0.15 false alarms "
      "expected at p <= 0.05\r\n"
      "parent   kept  window  expected  spread       p  flags\r\n"
      "004GEM    195  0.2795     3.425   1.673  0.0050  floor short\r\n"
      "529EHY      1  0.2534     2.092   1.428  0.8850  short\r\n"
      "001CAP      0  0.0000     0.000   0.000  1.0000\r\n"
      "1\xb6,\"Z   12345  1.0000         -       -  0.5000  short\r\n",
      report_table(rows.heading, rows.jobs, rows.estimates));
}

TEST(ChanceReport, CsvInUtf8) {
  const Rows rows = four_parents();
  EXPECT_EQ(
      "parent,kept,window_share,expected,spread,p,flags\r\n"
      "004GEM,195,0.2795,3.425,1.673,0.0050,floor short\r\n"
      "529EHY,1,0.2534,2.092,1.428,0.8850,short\r\n"
      "001CAP,0,0.0000,0.000,0.000,1.0000,\r\n"
      "\"1\xef\xbd\xb6,\"\"Z\",12345,1.0000,,,0.5000,short\r\n",
      report_csv(rows.heading, rows.jobs, rows.estimates));
}

TEST(ChanceReport, PShowsTheFloorWithTwoDigits) {
  const struct {
    std::uint64_t realisations;
    const char* floor;
  } cases[] = {{2, "0.33"}, {19, "0.050"}, {199, "0.0050"},
               {999, "0.00100"}, {999999, "0.00000100"}};
  for (const auto& c : cases) {
    Rows rows;
    rows.heading = {c.realisations, 1, 10, 1, 1};
    rows.jobs = {job_named("004GEM")};
    ParentEstimate e;
    e.p = 1.0 / double(c.realisations + 1);
    rows.estimates = {e};
    const std::string csv = report_csv(rows.heading, rows.jobs, rows.estimates);
    EXPECT_NE(std::string::npos, csv.find(std::string(",") + c.floor + ","))
        << csv;
  }
}

TEST(ChanceReport, CountsTheParentsAtOrBelowFivePerCent) {
  ReportHeading heading{199, 1, 1034, 4, 4};
  std::vector<ParentEstimate> estimates(4);
  estimates[0].at_least_kept = 0;   // p = 1/200
  estimates[1].at_least_kept = 9;   // p = 10/200 = 0.05
  estimates[2].at_least_kept = 10;  // p = 11/200
  estimates[3].at_least_kept = 199;
  EXPECT_EQ(2u, significant_parents(heading, estimates));
  EXPECT_EQ("0.20", false_alarms(heading));
}

}  // namespace
