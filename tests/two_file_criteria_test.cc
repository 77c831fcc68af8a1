// The criteria as split into per-orbit terms and per-pair evaluation must
// give the very floats of the formulas as first written (kept below,
// verbatim, as `original::`), for every input: random, degenerate, NaN.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "criteria/criteria.h"

namespace original {

// Verbatim from src/criteria/criterion_d.cc before the split.
float criterion_d(const OrbitElements& reference, const OrbitElements& current,
                  const AngleConstants& angles) {
  const double e0 = reference.e, q0 = reference.q, w0 = reference.arg_peri,
               node0 = reference.node, i0 = reference.incl;
  const double e = current.e, q = current.q, w = current.arg_peri,
               node = current.node, i = current.incl;
  const double sin_half_dnode = std::sin((node - node0) * 0.5);
  const double sin_half_dincl = std::sin((i - i0) * 0.5);

  // Chords of the node and inclination differences.
  const double chord_node = 2.0 * sin_half_dnode;
  const float a = float(chord_node * chord_node);
  const double chord_incl = 2.0 * sin_half_dincl;
  const float b = float(chord_incl * chord_incl);
  const float t = float(std::sin(i0) * std::sin(i) * double(a) + double(b));

  // Angle between the two orbital planes.
  const float i21 =
      float(2.0 * double(guarded_asin(float(double(guarded_sqrt(t)) * 0.5))));

  // Crossing term; its sign flips past 180 degrees of node difference, with
  // the bound taken as the unrounded rad*180 rather than the stored pi.
  float x = float(std::cos((i0 + i) * 0.5) * sin_half_dnode /
                  std::cos(double(i21) * 0.5));
  if (std::fabs(node - node0) > double(angles.rad) * 180.0) x = -x;

  // Difference of the longitudes of perihelion measured from the
  // intersection of the two planes.
  const float pi21 = float((w - w0) + 2.0 * double(guarded_asin(x)));

  // The plane terms are computed afresh from the elements, not from I21.
  const double de = e - e0, dq = q - q0;
  const double perihelion_chord =
      (e0 + e) * 0.5 * 2.0 * std::sin(double(pi21) * 0.5);
  const float d2 = float(de * de + dq * dq + chord_incl * chord_incl +
                         std::sin(i0) * std::sin(i) * (chord_node * chord_node) +
                         perihelion_chord * perihelion_chord);
  return guarded_sqrt(d2);
}

// Verbatim from src/criteria/criterion_d_prime.cc before the split.
namespace {

// Ecliptic longitude of the perihelion, not reduced to a range.
float perihelion_direction_longitude(double arg_peri, double node, double incl,
                                     const AngleConstants& angles) {
  float lambda = float(std::atan(std::cos(incl) * std::tan(arg_peri)) + node);
  if (std::cos(arg_peri) < 0) lambda = float(double(lambda) + double(angles.pi));
  return lambda;
}

}  // namespace

float criterion_d_prime(const OrbitElements& reference,
                        const OrbitElements& current, int weight,
                        const AngleConstants& angles) {
  const double e0 = reference.e, q0 = reference.q, w0 = reference.arg_peri,
               node0 = reference.node, i0 = reference.incl;
  const double e = current.e, q = current.q, w = current.arg_peri,
               node = current.node, i = current.incl;

  // Angle between the orbital planes.
  const float k = float(std::sin(i0) * std::sin(i) * std::cos(node0 - node) +
                        std::cos(i0) * std::cos(i));
  const float i21 = guarded_acos(k);

  // Ecliptic latitudes and longitudes of the perihelia.
  const float beta0 = guarded_asin(float(std::sin(i0) * std::sin(w0)));
  const float beta = guarded_asin(float(std::sin(i) * std::sin(w)));
  const float lambda0 = perihelion_direction_longitude(w0, node0, i0, angles);
  const float lambda = perihelion_direction_longitude(w, node, i, angles);

  // Angle between the perihelion directions.
  const float c_theta =
      float(std::cos(double(beta0)) * std::cos(double(beta)) *
                std::cos(double(lambda0) - double(lambda)) +
            std::sin(double(beta0)) * std::sin(double(beta)));
  const float theta = guarded_acos(c_theta);

  // Four terms, each weighted into [0, 1]; e0 + e = 0 or q0 + q = 0 divides
  // by zero and gives an infinity or a NaN.
  const float s = float(e0 + e);
  const double pi = angles.pi;
  const double w_ = weight;
  const double t_e = (e0 - e) / double(s);
  const double t_q = (q0 - q) / (q0 + q);
  const double t_plane = double(i21) / pi;
  const double t_peri = double(s) * 0.5 * double(theta) / pi;
  const float d2 = float(t_e * t_e + t_q * t_q + w_ * (t_plane * t_plane) +
                         w_ * (t_peri * t_peri));
  return guarded_sqrt(d2);
}

// Verbatim from src/criteria/criterion_s.cc before the split.
float criterion_s(const OrbitElements& reference, const OrbitElements& current,
                  const AngleConstants& angles) {
  const float l0 = perihelion_longitude(reference.arg_peri, reference.node,
                                        reference.incl, angles);
  const float l = perihelion_longitude(current.arg_peri, current.node,
                                       current.incl, angles);
  // rad*90 is rounded to float before it is compared; rad*270 is not.
  const float rad90 = float(double(angles.rad) * 90.0);
  const double rad270 = double(angles.rad) * 270.0;

  // Inclination term; |i - i0| is compared unrounded.
  const double di = double(current.incl) - double(reference.incl);
  const float si = std::fabs(di) >= double(rad90)
                       ? float(std::sin(std::fabs(di) - double(rad90)) + 1.0)
                       : float(std::sin(di));

  // Perihelion term; ΔL is stored before it is compared.
  const float dl = float(std::fabs(double(l) - double(l0)));
  const float sl = double(dl) >= double(rad90) && double(dl) <= rad270
                       ? float(std::sin(double(dl) - double(rad90)) + 1.0)
                       : float(std::sin(double(l) - double(l0)));

  const double de = double(current.e) - double(reference.e);
  const double dq = double(current.q) - double(reference.q);
  const double tenth = 0.1f;
  const float s2 = float(tenth * (de * de) + tenth * (dq * dq) +
                         double(si) * double(si) + double(sl) * double(sl));
  return guarded_sqrt(s2);
}

}  // namespace original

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

TEST(TwoFileCriteria, TermsGiveTheFloatsOfTheFormulas) {
  Orbits orbits(20240611);
  for (int k = 0; k < 200000; ++k) {
    const OrbitElements a = orbits.next(), b = orbits.next();
    const OrbitTerms ta = orbit_terms(a, kAngles), tb = orbit_terms(b, kAngles);
    const float d = original::criterion_d(a, b, kAngles);
    ASSERT_TRUE(same(d, criterion_d(a, b, kAngles))) << k;
    ASSERT_TRUE(same(d, criterion_d(ta, tb, kAngles))) << k;
    for (int weight : {1, 10}) {
      const float dp = original::criterion_d_prime(a, b, weight, kAngles);
      ASSERT_TRUE(same(dp, criterion_d_prime(a, b, weight, kAngles))) << k;
      ASSERT_TRUE(same(dp, criterion_d_prime(ta, tb, weight, kAngles))) << k;
    }
    const float s = original::criterion_s(a, b, kAngles);
    ASSERT_TRUE(same(s, criterion_s(a, b, kAngles))) << k;
    ASSERT_TRUE(same(s, criterion_s(ta, tb, kAngles))) << k;
  }
}

TEST(TwoFileCriteria, OrbitTermsHoldWhatEachCriterionFills) {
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
  }
}

#if defined(__GLIBC__)
TEST(TwoFileCriteria, SinAndCosOfTheLibraryAreThoseOfSincos) {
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
