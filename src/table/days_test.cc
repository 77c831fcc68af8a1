#include "table/days.h"

#include <gtest/gtest.h>

namespace {

TEST(DayNumber, DayOfTheYearOfACommonYear) {
  const struct { int month, day, number; } cases[] = {
      {1, 1, 1},     {1, 31, 31},   {2, 28, 59},   {2, 29, 60},  {3, 1, 60},
      {4, 1, 91},    {5, 3, 123},   {7, 1, 182},   {10, 1, 274}, {12, 1, 335},
      {12, 31, 365}, {0, 0, -31},   {13, 1, 366},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.number, day_number(0, c.month, c.day))
        << c.month << "/" << c.day;
  }
}

TEST(YearWrap, OnlyAcrossTheTurnOfTheYear) {
  const struct { int reference_month, line_month, days; } cases[] = {
      {1, 12, -366}, {12, 1, 366},  // 366, not 365
      {1, 1, 0},     {12, 12, 0},   {1, 11, 0}, {2, 12, 0},
      {11, 1, 0},    {0, 12, 0},    {-1, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.days, year_wrap(c.reference_month, c.line_month))
        << c.reference_month << " -> " << c.line_month;
  }
}

}  // namespace
