#include "catalogue/field_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadNumber, TakesDecimalsAndTellsMissingFromGarbage) {
  const struct {
    const char* field;
    NumberRead read;
    double value;
  } cases[] = {
      {" +57.70221", NumberRead::Number, 57.70221},  // GMN's DECgeo
      {"-9.6  ", NumberRead::Number, -9.6},
      {"-09.3", NumberRead::Number, -9.3},  // the MDC pads with zeros
      {".5", NumberRead::Number, 0.5},
      {"5.", NumberRead::Number, 5.0},
      {"7.01e-04", NumberRead::Number, 7.01e-4},
      {"1E3", NumberRead::Number, 1000.0},
      {"", NumberRead::Missing, 0},
      {"   ", NumberRead::Missing, 0},
      {"None", NumberRead::Missing, 0},
      {"nan", NumberRead::Missing, 0},
      {"NaN", NumberRead::Missing, 0},
      {"...", NumberRead::Missing, 0},
      {"inf", NumberRead::NotANumber, 0},
      {"Inf.", NumberRead::NotANumber, 0},
      {"(2.5)", NumberRead::NotANumber, 0},
      {"0x1p3", NumberRead::NotANumber, 0},
      {"1e", NumberRead::NotANumber, 0},
      {".", NumberRead::NotANumber, 0},
      {"1,5", NumberRead::NotANumber, 0},
      {"+-1", NumberRead::NotANumber, 0},
      {"1 2", NumberRead::NotANumber, 0},
      {"1e999", NumberRead::NotANumber, 0},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(c.read, read_number(c.field, &value)) << '"' << c.field << '"';
    if (c.read == NumberRead::Number) {
      EXPECT_EQ(c.value, value) << '"' << c.field << '"';
    }
  }
}

TEST(ReadNumber, RoundsOnceToTheNearestDouble) {
  // 2^53 + 1 lies halfway between two doubles: the even one, 2^53
  double value = 0;
  ASSERT_EQ(NumberRead::Number, read_number("9007199254740993", &value));
  EXPECT_EQ(9007199254740992.0, value);
  // just above the half goes up
  ASSERT_EQ(NumberRead::Number,
            read_number("9007199254740993.00000000001", &value));
  EXPECT_EQ(9007199254740994.0, value);
}

TEST(ReadWholeNumber, SignAndDigitsOnly) {
  const struct {
    const char* field;
    bool ok;
    long long value;
  } cases[] = {
      {" 00221 ", true, 221}, {"+4", true, 4},   {"-1", true, -1},
      {"+-1", false, 0},      {"", false, 0},    {"1.0", false, 0},
      {"1e3", false, 0},      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    long long value = 0;
    EXPECT_EQ(c.ok, read_whole_number(c.field, &value)) << c.field;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.field;
    }
  }
}

TEST(FixedDecimal, RoundsTheBinaryValueHalvesToEven) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.125, 2, "0.12"},  // exact half: to even (MinGW's printf gives 0.13)
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.15, 1, "0.1"},   // stored as 0.1499999999999999944...
      {0.45, 1, "0.5"},   // stored as 0.4500000000000000111...
      {-0.04, 1, "-0.0"},
      {9.9995, 3, "9.999"},  // stored below the half
      {1e21, 1, "1000000000000000000000.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, fixed_decimal(c.value, c.decimals))
        << c.value << " with " << c.decimals;
}

TEST(SplitCsvRow, QuotesHoldCommasAndQuotes) {
  std::vector<std::string> fields;
  ASSERT_TRUE(split_csv_row(R"(6184,"4/11/2011","a, ""b""",,x)", &fields));
  EXPECT_EQ((std::vector<std::string>{"6184", "4/11/2011", R"(a, "b")", "", "x"}),
            fields);
  EXPECT_FALSE(split_csv_row(R"(1,"open)", &fields));
  EXPECT_FALSE(split_csv_row(R"(1,"a"b,2)", &fields));
}

TEST(ReadDateAndClock, ValidatesEveryPart) {
  const struct {
    const char* text;
    bool (*read)(std::string_view, Moment*);
    bool ok;
  } cases[] = {
      {"2018-12-10", read_iso_date, true},
      {"2020-02-29", read_iso_date, true},
      {"2019-02-29", read_iso_date, false},
      {"2018-13-01", read_iso_date, false},
      {"2018-1-01", read_iso_date, false},
      {"18-12-10", read_iso_date, false},
      {"4/11/2011", read_us_date, true},
      {"12/31/2011", read_us_date, true},
      {"4/31/2011", read_us_date, false},
      {"4/11/11", read_us_date, false},
      {"10:36:20.82", read_clock, true},
      {"1:06:56.588151", read_clock, true},
      {"23:59:60", read_clock, true},  // a leap second
      {"24:00:00", read_clock, false},
      {"10:60:00", read_clock, false},
      {"10:36", read_clock, false},
      {"10:36:20.8x", read_clock, false},
  };
  for (const auto& c : cases) {
    Moment when;
    EXPECT_EQ(c.ok, c.read(c.text, &when)) << c.text;
  }
}

TEST(ReadClock, TruncatesTheSeconds) {
  Moment when;
  ASSERT_TRUE(read_clock("01:06:56.999999", &when));
  EXPECT_EQ(1, when.hour);
  EXPECT_EQ(6, when.minute);
  EXPECT_EQ(56, when.second);
}

}  // namespace
