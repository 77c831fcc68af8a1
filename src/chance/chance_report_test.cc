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

// Four parents: a shower at the floor with an FDR threshold, one of
// chance, one outside the list's dates, and one under ZEMLO's D' alone whose
// window holds the whole list.
Rows four_parents() {
  Rows rows;
  rows.heading = {199, 1, 1034, 4, 3, 189};
  rows.jobs = {job_named("004GEM"), job_named("529EHY"), job_named("001CAP"),
               // ｶ (half-width katakana B6) and a comma: quoted in the CSV
               job_named("1\xb6,\"Z ")};
  rows.jobs[3].mode = kDirectives[2].mode;
  // Decimal halves as doubles: 3.4245 is stored above the half, 1.6735 and
  // 2.0925 below it; the exact rounding goes by what is stored.
  const ParentEstimate gem{.kept = 195,
                           .window_share = 289.0 / 1034,
                           .expected = 3.4245,
                           .spread = 1.6735,
                           .p = 1.0 / 200,
                           .floor = true,
                           .short_list = true,
                           .fdr = true,
                           .fdr_r = 0.95886,
                           .kept_at_fdr = 194};
  const ParentEstimate ehy{.kept = 1,
                           .window_share = 262.0 / 1034,
                           .expected = 2.0925,
                           .spread = 1.428,
                           .p = 177.0 / 200,
                           .short_list = true};
  const ParentEstimate cap;  // k = expected = spread = 0, p = 1
  const ParentEstimate all{.kept = 12345,
                           .window_share = 1,
                           .expected = 12000,
                           .spread = 20,
                           .p = 0.5,
                           .short_list = true,
                           .fdr = true,
                           .fdr_r = 0.5,
                           .kept_at_fdr = 3};
  rows.estimates = {gem, ehy, cap, all};
  return rows;
}

TEST(ChanceReport, TableLinesUpItsColumns) {
  const Rows rows = four_parents();
  EXPECT_EQ(
      "dcr chance: 199 realisations, seed 1, 1034 orbit lines in the list\r\n"
      "4 parents, 3 with list dates in their window: 0.15 false alarms "
      "expected at p <= 0.05\r\n"
      "background: the list less 189 orbit lines in groups dense at their own "
      "dates, on shuffled dates\r\n"
      "p: how often the background alone keeps k or more; a small p says "
      "over-dense here, not which orbits are members\r\n"
      "parent   kept  window   expected  spread       p  flags         fdr_r"
      "   fdr_d  fdr_d'  kept_fdr\r\n"
      "004GEM    195  0.2795      3.425   1.673  0.0050  floor short  0.9589"
      "  0.1918  0.0959       194\r\n"
      "529EHY      1  0.2534      2.092   1.428  0.8850  short             -"
      "       -       -         0\r\n"
      "001CAP      0  0.0000      0.000   0.000  1.0000                    -"
      "       -       -         0\r\n"
      "1\xb6,\"Z   12345  1.0000  12000.000  20.000  0.5000  short        0.5000"
      "       -  0.0500         3\r\n",
      report_table(rows.heading, rows.jobs, rows.estimates));
}

TEST(ChanceReport, CsvInUtf8) {
  const Rows rows = four_parents();
  EXPECT_EQ(
      "parent,kept,window_share,expected,spread,p,flags,fdr_threshold,fdr_d,"
      "fdr_d_prime,kept_at_fdr\r\n"
      "004GEM,195,0.2795,3.425,1.673,0.0050,floor short,0.9589,0.1918,0.0959,"
      "194\r\n"
      "529EHY,1,0.2534,2.092,1.428,0.8850,short,,,,0\r\n"
      "001CAP,0,0.0000,0.000,0.000,1.0000,,,,,0\r\n"
      "\"1\xef\xbd\xb6,\"\"Z\",12345,1.0000,12000.000,20.000,0.5000,short,"
      "0.5000,,0.0500,3\r\n",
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
    rows.heading = {c.realisations, 1, 10, 1, 1, 0};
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
  ReportHeading heading{199, 1, 1034, 4, 4, 0};
  std::vector<ParentEstimate> estimates(4);
  estimates[0].at_least_kept = 0;   // p = 1/200
  estimates[1].at_least_kept = 9;   // p = 10/200 = 0.05
  estimates[2].at_least_kept = 10;  // p = 11/200
  estimates[3].at_least_kept = 199;
  EXPECT_EQ(2u, significant_parents(heading, estimates));
  EXPECT_EQ("0.20", false_alarms(heading));
}

}  // namespace
