#include "table/line_format.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/plain_rules.h"

namespace {

LineBuffer line_of(const std::string& text) {
  LineBuffer line;
  fill_line(line, text);
  return line;
}

const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
const std::string kOrbit =
    "QZNI11 19921230 180111 193.0  14.5 2.3 58.0 1.05 0.119 0.921 246.3 279.4 143.4";

TEST(ClassifyLine, Kinds) {
  const struct { std::string text; LineKind kind; } cases[] = {
      {kHeader, LineKind::Header},
      // Each of the two header tests alone.
      {"  ID     DATE", LineKind::Header},
      {std::string(43, 'x') + kHeader.substr(43), LineKind::Header},
      {kOrbit, LineKind::Orbit},
      {" " + kOrbit, LineKind::Other},  // shifted by one column
      {"", LineKind::Other},
      {std::string(50, ' ') + ".     .       .     .     .", LineKind::Orbit},
      {"zemlo", LineKind::Other},
      {"ZEMLO\t", LineKind::Other},
      {"ZEMLOX", LineKind::Other},
      {"ZEMLO=D'1", LineKind::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kind, classify_line(line_of(c.text), nullptr))
        << "line \"" << c.text << "\"";
  }
}

TEST(ClassifyLine, DirectivesByTheirFirstTenColumns) {
  const struct { std::string text; int directive; } cases[] = {
      {"ZEMLO", 0},
      {"ZEMLO     ", 0},
      {"ZEMLO=D", 1},
      {"ZEMLO=D'", 2},
      {"ZEMLO=D'10 and more text", 3},
      {"ZEMLO=S   " + kOrbit.substr(10), 4},
  };
  for (const auto& c : cases) {
    int directive = 3;
    EXPECT_EQ(LineKind::Directive, classify_line(line_of(c.text), &directive))
        << c.text;
    EXPECT_EQ(c.directive, directive) << c.text;
  }
}

TEST(ReadIntegerField, Syntax) {
  const struct { const char* field; bool ok; int value; } cases[] = {
      {"12", true, 12}, {" 5", true, 5}, {"5 ", true, 5}, {"  ", true, 0},
      {"-3", true, -3}, {"+7", true, 7}, {"0 ", true, 0},
      {"+ ", false, 0}, {"1a", false, 0}, {"1.", false, 0}, {"\t1", false, 0},
      {"--", false, 0}, {"1-", false, 0},
  };
  for (const auto& c : cases) {
    int value = -99;
    EXPECT_EQ(c.ok, read_integer_field(c.field, &value)) << c.field;
    EXPECT_EQ(c.ok ? c.value : -99, value) << c.field;
  }
}

TEST(ReadRealField, Syntax) {
  const struct { const char* field; bool ok; float value; } cases[] = {
      {" 0.958", true, 0.958f}, {"163.5 ", true, 163.5f}, {"      ", true, 0},
      {"-1.25 ", true, -1.25f}, {"+2.   ", true, 2}, {" .5   ", true, 0.5f},
      {"1 2.5 ", true, 12.5f},  // blanks are ignored inside the field
      {"1.5E2 ", true, 150},    {"1.5d-1", true, 0.15f}, {"2Q+1  ", true, 20},
      {"1.5+3 ", true, 1500},   {"1.5-1 ", true, 0.15f}, {"1e2   ", true, 100},
      {"9E99  ", true, std::numeric_limits<float>::infinity()},
      {"  .   ", false, 0},     {"1.2.3 ", false, 0},    {"1.5E  ", false, 0},
      {"E5    ", false, 0},     {"1.5x  ", false, 0},    {"-     ", false, 0},
      {"1.5E+ ", false, 0},     {"inf   ", false, 0},    {"nan   ", false, 0},
      {"0x1p3 ", false, 0},     {"1,5   ", false, 0},    {"1.5++3", false, 0},
  };
  for (const auto& c : cases) {
    float value = -99;
    EXPECT_EQ(c.ok, read_real_field(c.field, &value)) << c.field;
    EXPECT_EQ(c.ok ? c.value : -99.0f, value) << c.field;
  }
}

TEST(ReadRealField, RoundsOnceToTheNearestFloat) {
  // 0.1000000014901161 and 0.1000000089406967 are neighbouring floats; the
  // decimal between them must go to the nearer one, as strtof does.
  const char* fields[] = {"0.1   ", "0.119 ", "0.921 ", "246.3 ", "279.4 ",
                          "143.4 ", "0.0001", "99999."};
  for (const char* field : fields) {
    float value = 0;
    ASSERT_TRUE(read_real_field(field, &value)) << field;
    EXPECT_EQ(std::strtof(field, nullptr), value) << field;
  }
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Reads the field as read_real_field and as its plain rules (strtof); both
// must read it or both refuse it, and give the same float to the bit. Every
// seventh field is read once more as each element of an orbit line.
void expect_as_plain(const char* field, long n) {
  const std::string_view text(field, 6);
  float plain = 0, value = 0;
  const bool plain_ok = plain_real_field(text, &plain);
  ASSERT_EQ(plain_ok, read_real_field(text, &value)) << "\"" << field << "\"";
  if (plain_ok) {
    ASSERT_EQ(bits(plain), bits(value)) << "\"" << field << "\"";
  }
  if (n % 7 != 0) return;
  const int k = int(n / 7 % 5);
  LineBuffer line = line_of(kOrbit);
  std::memcpy(column_ptr(line, kElementColumn + k * kElementWidth), field, 6);
  const float rad = 0.0174532923847436905f;
  OrbitElements o;
  ASSERT_EQ(plain_ok, read_elements(line, rad, &o)) << "\"" << field << "\"";
  if (!plain_ok) return;
  const float got[] = {o.e, o.q, o.arg_peri, o.node, o.incl};
  ASSERT_EQ(bits(k < 2 ? plain : float(double(plain) * double(rad))),
            bits(got[k]))
      << "\"" << field << "\" as element " << k;
}

TEST(ReadRealField, EveryFieldOfDigitsSignsPointsAndBlanks) {
  // All 14^6 fields over " +-.0123456789": the quick path's plain decimals
  // among them, and the signs that are exponents ("1.5-1").
  const char alphabet[] = " +-.0123456789";
  char field[7] = {};
  for (long n = 0; n < 7529536; ++n) {  // 14^6
    long m = n;
    for (int k = 0; k < 6; ++k, m /= 14) field[k] = alphabet[m % 14];
    expect_as_plain(field, n);
    if (HasFatalFailure()) return;
  }
}

TEST(ReadRealField, ExponentLettersAndOtherBytes) {
  std::mt19937_64 random(99);
  const char alphabet[] = " +-.0123456789eEdDqQx\t";
  char field[7] = {};
  for (long n = 0; n < 300000; ++n) {
    for (int k = 0; k < 6; ++k) field[k] = alphabet[random() % 22];
    expect_as_plain(field, n);
    if (HasFatalFailure()) return;
  }
}

TEST(ReadMonthDay, DeliversWhatIsReadable) {
  const struct { std::string date; DateRead read; int month, day; } cases[] = {
      {"19921230", DateRead::Both, 12, 30},
      {"1992 1 5", DateRead::Both, 1, 5},
      {"1992    ", DateRead::Both, 0, 0},
      {"199212xx", DateRead::MonthOnly, 12, -1},
      {"1992xx30", DateRead::Neither, -1, -1},
  };
  for (const auto& c : cases) {
    int month = -1, day = -1;
    EXPECT_EQ(c.read,
              read_month_day(line_of("QZNI11 " + c.date), &month, &day))
        << c.date;
    EXPECT_EQ(c.month, month) << c.date;
    EXPECT_EQ(c.day, day) << c.date;
  }
}

TEST(ReadElements, AnglesInRadians) {
  OrbitElements o;
  ASSERT_TRUE(read_elements(line_of(kOrbit), 0.0174532923847436905f, &o));
  EXPECT_EQ(0.119f, o.e);
  EXPECT_EQ(0.921f, o.q);
  EXPECT_EQ(float(double(246.3f) * double(0.0174532923847436905f)),
            o.arg_peri);
  EXPECT_EQ(float(double(279.4f) * double(0.0174532923847436905f)), o.node);
  EXPECT_EQ(float(double(143.4f) * double(0.0174532923847436905f)), o.incl);
}

TEST(ReadElements, AnyUnreadableFieldFails) {
  for (int field = 0; field < 5; ++field) {
    std::string text = kOrbit;
    // A letter beside the decimal point of that field.
    text[std::size_t(kDecimalPointColumns[field] - 2)] = 'x';
    OrbitElements o;
    EXPECT_FALSE(read_elements(line_of(text), 1.0f, &o)) << "field " << field;
  }
}

TEST(PutValue, RoundsTheStoredFloatHalfUp) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct { float value; const char* text; } cases[] = {
      {0.049f, "0.05"}, {0, "0.00"}, {2.734f, "2.73"}, {0.996f, "1.00"},
      {0.125f, "0.13"},  // exact in binary: the half rounds up
      {0.015f, "0.01"},  // stored just below 0.015
      {0.005f, "0.00"},  // stored just below 0.005
      {9.994f, "9.99"}, {9.996f, "****"}, {12.3f, "****"},
      {9.995f, "9.99"},  // stored just below 9.995
      {1e-30f, "0.00"}, {inf, "****"},
      {std::numeric_limits<float>::quiet_NaN(), "****"},
  };
  for (const auto& c : cases) {
    LineBuffer line = line_of(kOrbit);
    put_value(line, kFirstValueColumn, c.value);
    EXPECT_EQ(c.text, std::string(columns(line, kFirstValueColumn, 4)))
        << "value " << c.value;
    EXPECT_EQ(kOrbit.substr(0, 39), std::string(columns(line, 1, 39)));
    EXPECT_EQ(kOrbit.substr(43), std::string(columns(line, 44, 35)));
  }
}

TEST(TrimmedLength, TrailingBlanksOnly) {
  EXPECT_EQ(0, trimmed_length(line_of("")));
  EXPECT_EQ(0, trimmed_length(line_of("      ")));
  EXPECT_EQ(3, trimmed_length(line_of(" a\t  ")));
  EXPECT_EQ(89, trimmed_length(line_of(std::string(88, ' ') + "x" + "cut")));
}

}  // namespace
