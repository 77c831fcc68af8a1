#include "catalogue/sun_position.h"

#include <cmath>

#include <gtest/gtest.h>

#include "almanac_sun.h"

namespace {

// Where the Almanac's Sun reaches the longitude, by bisection from the
// start of the year on.
double almanac_moment(int year, double longitude) {
  const double start = julian_day(year, 1, 1);
  const double at_start = almanac_sun_longitude(start);
  auto ahead = [&](double jd) {
    return std::fmod(almanac_sun_longitude(jd) - at_start + 360.0, 360.0) <
           std::fmod(longitude - at_start + 360.0, 360.0);
  };
  double low = start, high = start + 366;
  for (int step = 0; step < 60; ++step) {
    const double middle = (low + high) / 2;
    (ahead(middle) ? low : high) = middle;
  }
  return low;
}

TEST(SunPosition, MeeusWorkedExample) {
  // Meeus (1998), example 25.a: 1992 October 13.0 TD, the true geometric
  // longitude of the date 199.90988 degrees, R = 0.99766 AU; taken to
  // J2000 by 0.01397 degree a year for the 7.2 years before 2000.
  const double jd = 2448908.5;
  const SunPosition sun = sun_position(jd);
  const double years = (jd - 2451545.0) / 365.25;
  EXPECT_NEAR(199.90988 - 0.01397 * years, sun.longitude, 0.00002);
  EXPECT_NEAR(0.99766, sun.distance, 0.000005);
}

TEST(CalendarAndJulianDay, MeeusExamples) {
  // Meeus (1998), examples 7.a, 7.b and the table on p. 62
  EXPECT_EQ(2436115.5, julian_day(1957, 10, 4));
  EXPECT_EQ(2451544.5, julian_day(2000, 1, 1));
  EXPECT_EQ(2446822.5, julian_day(1987, 1, 27));
  EXPECT_EQ(2447331.5, julian_day(1988, 6, 19));
  EXPECT_EQ(2305447.5, julian_day(1600, 1, 1));
  // 1957 October 4.81 = 19:26:24; half a second before, still 19:26:23
  const double half_second = 0.5 / 86400;
  const Moment m = moment_of(2436116.31 + half_second);
  EXPECT_EQ(1957, m.year);
  EXPECT_EQ(10, m.month);
  EXPECT_EQ(4, m.day);
  EXPECT_EQ(19, m.hour);
  EXPECT_EQ(26, m.minute);
  EXPECT_EQ(24, m.second);
  EXPECT_EQ(23, moment_of(2436116.31 - half_second).second);
  const Moment new_year = moment_of(julian_day(2019, 1, 1) - 0.1 / 86400);
  EXPECT_EQ(2018, new_year.year);
  EXPECT_EQ(12, new_year.month);
  EXPECT_EQ(31, new_year.day);
  EXPECT_EQ(23, new_year.hour);
  EXPECT_EQ(59, new_year.minute);
  EXPECT_EQ(59, new_year.second);
}

TEST(MomentOfSolarLongitude, AgreesWithTheAlmanac) {
  // the maxima of a few showers (IAU MDC LaSun), a node of a comet, and
  // longitudes in the first and the last days of a year
  const struct {
    int year;
    double longitude;
  } cases[] = {
      {2018, 262.1},   // Geminids
      {2018, 139.4},   // Perseids
      {2000, 283.16},  // Quadrantids, early January
      {2012, 32.0},    // Lyrids
      {2018, 279.0},   // late December
      {2040, 45.5},
      {1960, 208.0},
  };
  for (const auto& c : cases) {
    const double moment = moment_of_solar_longitude(c.year, c.longitude);
    EXPECT_NEAR(almanac_moment(c.year, c.longitude), moment, 0.005)
        << c.year << " " << c.longitude;
    EXPECT_EQ(c.year, moment_of(moment).year) << c.longitude;
  }
}

TEST(MomentOfSolarLongitude, TakesTheFirstMomentOfTheYear) {
  // 2000 is a leap year: 366 days, more than the Sun's tour, so its first
  // longitudes come again on 31 December; the first moment is taken.
  const double start = julian_day(2000, 1, 1);
  const double early = sun_position(start + 0.25).longitude;
  EXPECT_NEAR(start + 0.25, moment_of_solar_longitude(2000, early), 1e-7);
  // 2001 is a common year: the longitude the Sun had an hour before it
  // began does not come in it; it gets the year's last second, in the year
  // asked for, also in the last year a date can hold.
  for (const int year : {2001, 2019, 9999}) {
    const double late =
        sun_position(julian_day(year, 1, 1) - 1.0 / 24).longitude;
    const Moment last = moment_of(moment_of_solar_longitude(year, late));
    EXPECT_EQ(year, last.year);
    EXPECT_EQ(12, last.month);
    EXPECT_EQ(31, last.day);
    EXPECT_EQ(23, last.hour);
    EXPECT_EQ(59, last.minute);
  }
}

}  // namespace
