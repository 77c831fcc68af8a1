// The terms of an orbit: what each criterion fills for itself is what
// orbit_terms fills for all, to the bit, for every input: random,
// degenerate, NaN. (The values of the criteria are held by the golden bits
// of criteria_test.cc.)
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "criteria/criteria.h"


namespace {

const AngleConstants kAngles = make_angle_constants();

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Elements of every sort: as the tables give them, anywhere, and the
// degenerate values (zeros, right angles, infinities, NaN).
class Orbits {
 public:
  explicit Orbits(std::uint64_t rng_start) : random_(rng_start) {}

  OrbitElements next() {
    const int kind = pick(10);
    if (kind < 5) return table_orbit();
    OrbitElements o = kind < 8 ? any_orbit() : table_orbit();
    if (kind >= 8) {
      float* fields[] = {&o.e, &o.q, &o.arg_peri, &o.node, &o.incl};
      *fields[pick(5)] = special();
    }
    return o;
  }

 private:
  int pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
  }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  // Three decimals for e and q, one for the angles, as read from a table.
  float decimals(double lo, double hi, double step) {
    return float(std::round(uniform(lo, hi) / step) * step);
  }
  float degrees(double lo, double hi) {
    return float(double(decimals(lo, hi, 0.1)) * double(kAngles.rad));
  }
  OrbitElements table_orbit() {
    return {decimals(0, 1.2, 0.001), decimals(0, 1.1, 0.001),
            degrees(0, 360), degrees(0, 360), degrees(0, 180)};
  }
  OrbitElements any_orbit() {
    return {float(uniform(-2, 3)), float(uniform(-2, 3)),
            float(uniform(-7, 14)), float(uniform(-7, 14)),
            float(uniform(-7, 14))};
  }
  float special() {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,
                            -0.0f,
                            float(90 * double(kAngles.rad)),
                            float(180 * double(kAngles.rad)),
                            float(270 * double(kAngles.rad)),
                            kAngles.pi,
                            kAngles.two_pi,
                            1e-30f,
                            1e30f,
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    return values[pick(13)];
  }

  std::mt19937_64 random_;
};

// Both NaN, or the same bits.
::testing::AssertionResult same(float expected, float actual) {
  if (bits(expected) == bits(actual) ||
      (std::isnan(expected) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << expected << " (" << bits(expected) << ") vs " << actual << " ("
         << bits(actual) << ")";
}

TEST(OrbitTerms, HoldWhatEachCriterionFills) {
  Orbits orbits(7);
  for (int k = 0; k < 100000; ++k) {
    const OrbitElements o = orbits.next();
    const OrbitTerms all = orbit_terms(o, kAngles);
    OrbitTerms d, dp, s;
    d.elements = dp.elements = s.elements = o;
    fill_d_terms(d);
    fill_d_prime_terms(dp, kAngles);
    OrbitTerms plane{};
    plane.elements = o;
    fill_plane_terms(plane);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plane.sin_incl),
              std::bit_cast<std::uint64_t>(d.sin_incl));
    fill_s_terms(s, kAngles);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(all.sin_incl),
              std::bit_cast<std::uint64_t>(d.sin_incl));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(all.cos_incl),
              std::bit_cast<std::uint64_t>(dp.cos_incl));
    EXPECT_TRUE(same(all.lambda, dp.lambda));
    EXPECT_TRUE(same(all.peri_longitude, s.peri_longitude));
    OrbitTerms n;
    n.elements = o;
    fill_d_n_terms(n, kAngles);
    EXPECT_EQ(all.meets_earth, n.meets_earth);
    EXPECT_TRUE(same(all.u, n.u));
    EXPECT_TRUE(same(all.cos_theta, n.cos_theta));
    EXPECT_TRUE(same(all.phi, n.phi));
    EXPECT_TRUE(same(all.earth_longitude, n.earth_longitude));
    // Defined exactly when the orbit meets the Earth.
    EXPECT_EQ(n.meets_earth, !std::isnan(n.u) && !std::isnan(n.cos_theta) &&
                                 !std::isnan(n.phi) &&
                                 !std::isnan(n.earth_longitude));
  }
}

#if defined(__GLIBC__)
TEST(OrbitTerms, SinAndCosOfTheLibraryAreThoseOfSincos) {
  // The D' formula as first written computed sin(i) beside cos(i), which
  // the compiler turns into one sincos call; D computed sin(i) alone. The
  // terms hold one sin(i), that of sin, for both: D' gives the floats of its
  // first form only when sincos gives the sines of sin, as here.
  double (*volatile sine)(double) = std::sin;
  double (*volatile cosine)(double) = std::cos;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> angle(-20, 20);
  const double rad = kAngles.rad;
  for (int k = 0; k < 3000000; ++k) {
    // Table angles (0.1 degree steps, as floats) and any others.
    const double x = k < 36000 ? double(float((k * 0.1 - 1800) * rad))
                               : double(float(angle(random)));
    double s, c;
    sincos(x, &s, &c);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(sine(x)),
              std::bit_cast<std::uint64_t>(s))
        << x;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(cosine(x)),
              std::bit_cast<std::uint64_t>(c))
        << x;
  }
}
#endif

}  // namespace
