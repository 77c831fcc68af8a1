/*
 * Checks format_orbit_line on a sample Geminid record and on variations of it. The tests cover
 * each column's text and position, dashes for absent optional values, the decimals chosen for SD
 * and a, and asterisks for values too wide. They also cover the reduction of ω and Ω, and the
 * refusal of an e, q or i that would move a decimal point. One test reads the written line back
 * through the table readers, so writer and readers must agree on the columns.
 */
#include "catalogue/table_line.h"

#include <gtest/gtest.h>

#include "orbit_types.h"
#include "table/line_format.h"

namespace {

// The first Geminid of the GMN sample (20181210030753_Pprt1).
CatalogueRecord geminid() {
  // The values carry more decimals than the columns hold, so the expected line also checks
  // rounding: 110.07317 becomes 110.1, 0.8 becomes .8 and 1.151537 becomes 1.15.
  CatalogueRecord r;
  r.id = "GPprt1";
  r.when = {2018, 12, 10, 3, 7, 53};
  r.ra = 110.07317;
  r.dec = 31.19898;
  r.sd = 0.8;
  r.vg = 32.66857;
  r.a = 1.151537;
  r.e = 0.883638;
  r.q = 0.133997;
  r.arg_peri = 327.272906;
  r.node = 257.736346;
  r.incl = 19.503093;
  return r;
}

std::string line_of(const CatalogueRecord& record) {
  std::string line;
  EXPECT_TRUE(format_orbit_line(record, &line)) << record.id;
  return line;
}

TEST(FormatOrbitLine, WritesEveryColumnInPlace) {
  const std::string line = line_of(geminid());
  EXPECT_EQ(
      "GPprt1 20181210 030753 110.1  31.2  .8 32.7 1.15 0.884 0.134 327.3 "
      "257.7  19.5",
      line);
  // what the table readers see: an orbit line with its elements
  LineBuffer buffer;
  // Once the line is loaded into a LineBuffer, the readers must classify it as an orbit line and
  // read month 12 and day 10 from its date columns.
  fill_line(buffer, line);
  EXPECT_EQ(LineKind::Orbit, classify_line(buffer));
  int month = 0, day = 0;
  EXPECT_EQ(DateRead::Both, read_month_day(buffer, &month, &day));
  EXPECT_EQ(12, month);
  EXPECT_EQ(10, day);
}

TEST(FormatOrbitLine, MissingValuesAreDashes) {
  CatalogueRecord r = geminid();
  r.ra.reset();
  r.dec.reset();
  r.sd.reset();
  r.vg.reset();
  r.a.reset();
  // e, q, ω, Ω and i are plain doubles, so only the five optional fields can become dashes, each
  // one at the right of its columns.
  EXPECT_EQ(
      "GPprt1 20181210 030753     -     -   -    -    - 0.884 0.134 327.3 "
      "257.7  19.5",
      line_of(r));
}

TEST(FormatOrbitLine, SdDropsItsLeadingZeroAndGoesWholeFromTen) {
  // 0.04 rounds to 0.0 and keeps only ".0". 9.96 gives 10.0, which is four characters, so the
  // whole-degree " 10" is written instead. 999.5 is exact, rounds to the even 1000 and fills the
  // columns with asterisks.
  const struct {
    double sd;
    const char* columns_36_38;
  } cases[] = {
      {0.397, " .4"}, {0.04, " .0"}, {2.34, "2.3"},  {9.94, "9.9"},
      {9.96, " 10"},  // %3.1f gives 10.0, four columns
      {999.4, "999"}, {999.5, "***"},  // 999.5 rounds to even: 1000
  };
  for (const auto& c : cases) {
    CatalogueRecord r = geminid();
    r.sd = c.sd;
    EXPECT_EQ(c.columns_36_38, line_of(r).substr(35, 3)) << c.sd;
  }
}

TEST(FormatOrbitLine, SemiMajorAxisTakesTheDecimalsThatFit) {
  // Decimals 2, 1 and 0 are tried in turn. 10.84 is five characters, so 10.8 is written. -36.3
  // needs 0 decimals, because -36.30 and -36.3 are both too wide. 10000.0 fits none of them.
  const struct {
    double a;
    const char* columns_45_48;
  } cases[] = {
      {1.372, "1.37"}, {10.84, "10.8"}, {368.0, " 368"}, {-36.3, " -36"},
      {-5.04, "-5.0"}, {9.996, "10.0"},  // 10.00 does not fit, 10.0 does
      {99.96, " 100"}, {9999.4, "9999"}, {10000.0, "****"},
  };
  for (const auto& c : cases) {
    CatalogueRecord r = geminid();
    r.a = c.a;
    EXPECT_EQ(c.columns_45_48, line_of(r).substr(44, 4)) << c.a;
  }
}

TEST(FormatOrbitLine, FieldsTooWideForTheirColumnsAreAsterisks) {
  CatalogueRecord r = geminid();
  // VG allows one decimal only, so its 100.0 cannot fall back to a shorter form. RA -1000.0 takes
  // seven characters for five columns.
  r.vg = 99.96;  // 100.0
  r.ra = -1000.0;
  EXPECT_EQ("*****", line_of(r).substr(23, 5));
  EXPECT_EQ("****", line_of(r).substr(39, 4));
}

TEST(FormatOrbitLine, AnglesAreReducedToOneTurn) {
  const struct {
    double degrees;
    const char* text;
  } cases[] = {
      {-10.0, " 350.0"}, {370.0, "  10.0"}, {720.0, "   0.0"},
      {359.96, "   0.0"},  // rounds to 360.0: the same direction as 0.0
      {-0.01, "   0.0"},
  };
  // -0.01 reduces to 359.99, which rounds to 360.0 and is written as 0.0, just like 359.96.
  for (const auto& c : cases) {
    CatalogueRecord r = geminid();
    r.arg_peri = c.degrees;
    r.node = c.degrees;
    const std::string line = line_of(r);
    EXPECT_EQ(c.text, line.substr(60, 6)) << c.degrees;
    EXPECT_EQ(c.text, line.substr(66, 6)) << c.degrees;
  }
}

TEST(FormatOrbitLine, RefusesElementsThatWouldMoveTheDecimalPoint) {
  const struct {
    double e, q, incl;
    bool ok;
  } cases[] = {
      {9.9994, 0.5, 10.0, true},
      {9.99951, 0.5, 10.0, false},  // 10.000
      {0.5, 10.0, 10.0, false},
      {-0.001, 0.5, 10.0, false},
      {-0.0, 0.5, 10.0, true},
      {0.5, 0.5, 9999.94, true},
      {0.5, 0.5, 9999.96, false},  // 10000.0
  };
  // -0.0 passes because it is not below 0, and it is written 0.000. 9.99951 rounds to 10.000, six
  // characters, and is refused, as is an i of 9999.96, which rounds to 10000.0.
  for (const auto& c : cases) {
    CatalogueRecord r = geminid();
    r.e = c.e;
    r.q = c.q;
    r.incl = c.incl;
    std::string line;
    EXPECT_EQ(c.ok, format_orbit_line(r, &line)) << c.e << " " << c.q << " "
                                                 << c.incl;
    if (c.ok) {
      // Column numbers count from 1, hence the index column - 1.
      for (const int column : kDecimalPointColumns)
        EXPECT_EQ('.', line[std::size_t(column - 1)]) << line;
    }
  }
}

}  // namespace
