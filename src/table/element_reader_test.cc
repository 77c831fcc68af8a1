// The quick reader of element fields gives the very floats of read_elements
// whenever it reads a line, and leaves the rest to it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "table/element_reader.h"
#include "table/line_format.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// An orbit line with `field` (6 bytes) as its element field k.
LineBuffer line_with(int k, const char* field) {
  LineBuffer line = blank_line();
  const std::string base =
      "QZN000 20181210 010656 321.8  57.7  .4 18.2 7.95 0.877 0.981 187.3 "
      "257.6  23.7";
  std::memcpy(line.data(), base.data(), base.size());
  std::memcpy(column_ptr(line, kElementColumn + k * kElementWidth), field,
              kElementWidth);
  return line;
}

// Compares the two readers on the line; counts what the quick one read.
void expect_agree(const LineBuffer& line, long* quick, long* total) {
  OrbitElements fast{}, full{};
  const bool fast_read = read_common_elements(line, kAngles.rad, &fast);
  const bool full_read = read_elements(line, kAngles.rad, &full);
  ++*total;
  if (!fast_read) return;
  ++*quick;
  ASSERT_TRUE(full_read) << std::string(line.data(), line.size());
  const float a[] = {fast.e, fast.q, fast.arg_peri, fast.node, fast.incl};
  const float b[] = {full.e, full.q, full.arg_peri, full.node, full.incl};
  for (int k = 0; k < 5; ++k)
    ASSERT_EQ(bits(b[k]), bits(a[k])) << std::string(line.data(), line.size());
}

TEST(TwoFileElementReader, EveryFieldOfDigitsSignsPointsAndBlanks) {
  // All 14^6 fields over " +-.0123456789", as e and as i.
  const char alphabet[] = " +-.0123456789";
  long quick = 0, total = 0;
  char field[7] = {};
  for (long n = 0; n < 7529536; ++n) {  // 14^6
    long m = n;
    for (int k = 0; k < 6; ++k, m /= 14) field[k] = alphabet[m % 14];
    expect_agree(line_with(n % 2 == 0 ? 0 : 4, field), &quick, &total);
    if (HasFatalFailure()) return;
  }
  // Most of them are not numbers at all; those that are, the quick reader
  // reads.
  EXPECT_GT(quick, 1000000);
}

TEST(TwoFileElementReader, OtherBytesAreLeftToReadElements) {
  // Exponents, letters, tabs: the quick reader reads none of these, and
  // never disagrees when it reads.
  std::mt19937_64 random(99);
  const char alphabet[] = " +-.0123456789eEdDqQx\t";
  long quick = 0, total = 0;
  char field[7] = {};
  for (int n = 0; n < 300000; ++n) {
    for (int k = 0; k < 6; ++k) field[k] = alphabet[random() % 22];
    expect_agree(line_with(int(random() % 5), field), &quick, &total);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(quick, 0);
}

}  // namespace
