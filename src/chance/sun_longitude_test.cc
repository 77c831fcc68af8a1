#include "chance/sun_longitude.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "almanac_sun.h"

namespace {

// The apparent longitude of the Almanac's formula at noon of day `day` of
// 2000, by the tests' own route (tests/almanac_sun.h), which gives the
// geometric longitude referred to J2000: its aberration and precession
// taken back out.
double almanac_apparent(int day) {
  const double jd = almanac_julian_day(2000, 1, 1, 12, 0, 0) + (day - 1);
  const double n = jd - 2451545.0;
  const double apparent = almanac_sun_longitude(jd) - 20.5 / 3600.0 +
                          50.29 / 3600.0 * (n / 365.25);
  return std::fmod(apparent + 360.0, 360.0);
}

TEST(SunLongitude, TableHoldsTheAlmanacFormula) {
  for (int day = 1; day <= 365; ++day)
    EXPECT_NEAR(almanac_apparent(day), sun_longitude(day), 1e-9)
        << "day " << day;
}

// How far the Sun moves between two days, by the tests' own route.
double sun_motion(int from, int to) {
  return almanac_apparent(to) - almanac_apparent(from);
}

TEST(TurnedNode, TurnsWithTheSunIntoZeroTo360) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float node;
    int from, to;
    double want;  // before the reduction
  } cases[] = {
      // 10 December 2018 (day 344) to 5 March (64): a Geminid's node
      {257.6f, 344, 64, 257.6 + sun_motion(344, 64)},
      // across 360 forwards and backwards
      {350.0f, 1, 21, 350.0 + sun_motion(1, 21)},
      {5.0f, 21, 1, 5.0 + sun_motion(21, 1)},
      // the whole year: 1 January to 31 December
      {100.0f, 1, 365, 100.0 + sun_motion(1, 365)},
      // a node outside [0, 360) as a table may hold it
      {-30.0f, 100, 100, 330.0},
      {725.0f, 100, 100, 5.0},
  };
  for (const auto& c : cases) {
    const double want = std::fmod(c.want + 720.0, 360.0);
    EXPECT_NEAR(want, turned_node(c.node, c.from, c.to), 1e-4)
        << c.node << " from " << c.from << " to " << c.to;
  }
  // The same day: the same float.
  EXPECT_EQ(123.4f, turned_node(123.4f, 200, 200));
  // Just below 0 the sum lies just below 360 and rounds to the float 360:
  // that is 0.
  EXPECT_EQ(0.0f, turned_node(-1e-6f, 50, 50));
  EXPECT_TRUE(std::isnan(turned_node(inf, 50, 60)));
}

}  // namespace
