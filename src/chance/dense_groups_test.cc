#include "chance/dense_groups.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "chance/sun_longitude.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

// An orbit of elements in degrees, its node at the Sun's longitude of its
// day (plus `node_offset`).
struct Orbit {
  OrbitElements elements;
  float node_degrees;
  int day;
};
Orbit orbit(double e, double q, double peri, double incl, int day,
            double node_offset = 0) {
  Orbit o{};
  o.elements.e = float(e);
  o.elements.q = float(q);
  o.elements.arg_peri = float(peri) * kAngles.rad;
  o.elements.incl = float(incl) * kAngles.rad;
  o.day = day;
  o.node_degrees =
      is_day_of_year(day)
          ? float(std::fmod(sun_longitude(day) + node_offset, 360.0))
          : 0.0F;
  o.elements.node = o.node_degrees * kAngles.rad;
  return o;
}

std::uint64_t cell(const Orbit& o, int grid) {
  return dense_cell(o.elements, o.node_degrees, o.day, kAngles, grid);
}

TEST(DenseCell, NoneWithoutADayOrAFiniteElement) {
  Orbit nan = orbit(0.9, 0.14, 325, 23, 347);
  nan.elements.q = NAN;
  for (int grid = 0; grid < 2; ++grid) {
    EXPECT_EQ(0u, cell(orbit(0.9, 0.14, 325, 23, 0), grid));
    EXPECT_EQ(0u, cell(orbit(0.9, 0.14, 325, 23, 366), grid));
    EXPECT_EQ(0u, cell(nan, grid));
    EXPECT_NE(0u, cell(orbit(0.9, 0.14, 325, 23, 347), grid));
  }
}

// Which pairs share a cell in grid 0 and in grid 1.
TEST(DenseCell, NeighboursShareACellInOneGridAtLeast) {
  const struct {
    Orbit a, b;
    bool grid0, grid1;
  } cases[] = {
      // ω across 0°: apart in grid 0, together in grid 1 (cells about 0°).
      {orbit(0.9, 0.5, 359.9, 23, 100), orbit(0.9, 0.5, 0.1, 23, 100), false,
       true},
      // ω 14.9° and 15.1°: together only in grid 1.
      {orbit(0.9, 0.5, 14.9, 23, 100), orbit(0.9, 0.5, 15.1, 23, 100), false,
       true},
      // Days 5 and 6: together in grid 0 (days 1-10), apart in grid 1.
      {orbit(0.9, 0.5, 100, 23, 5), orbit(0.9, 0.5, 100, 23, 6), true, false},
      // q 0.14 and 0.16: apart in grid 1 only.
      {orbit(0.9, 0.14, 100, 23, 100), orbit(0.9, 0.16, 100, 23, 100), true,
       false},
      // The same shape at the other node: apart in both.
      {orbit(0.9, 0.5, 100, 23, 100), orbit(0.9, 0.5, 100, 23, 100, 180),
       false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.grid0, cell(c.a, 0) == cell(c.b, 0)) << c.a.day;
    EXPECT_EQ(c.grid1, cell(c.a, 1) == cell(c.b, 1)) << c.a.day;
  }
}

// A year of sporadic orbits, two a day, of varied shapes, and three groups
// of one shape each: 12 orbits within 3 days (a shower), 12 spread over the
// year, 4 on one day (too few).
TEST(MarkDenseCells, AShowerIsDenseItsShapesSpreadOverTheYearAreNot) {
  std::vector<Orbit> orbits;
  orbits.reserve(730 + 12 + 12 + 4);
  for (int k = 0; k < 730; ++k)
    orbits.push_back(orbit(0.2 + 0.001 * k, 0.05 + 0.0013 * k,
                           std::fmod(47.0 * k, 360.0), std::fmod(11.0 * k, 180.0),
                           1 + k / 2));
  const std::size_t shower = orbits.size();
  for (int k = 0; k < 12; ++k)
    orbits.push_back(orbit(0.9, 0.14, 325, 23, 200 + k % 3));
  const std::size_t spread = orbits.size();
  for (int k = 0; k < 12; ++k)
    orbits.push_back(orbit(0.7, 0.55, 90, 60, 5 + 30 * k));
  for (int k = 0; k < 4; ++k) orbits.push_back(orbit(0.6, 0.85, 200, 140, 50));

  std::vector<std::uint8_t> dense(orbits.size(), 0);
  std::vector<std::uint64_t> cells(orbits.size());
  for (int grid = 0; grid < 2; ++grid) {
    for (std::size_t o = 0; o < orbits.size(); ++o) cells[o] = cell(orbits[o], grid);
    ASSERT_TRUE(mark_dense_cells(cells.data(), cells.size(), dense.data()));
  }
  for (std::size_t o = 0; o < orbits.size(); ++o)
    EXPECT_EQ(o >= shower && o < spread ? 1 : 0, dense[o]) << o;
}

}  // namespace
