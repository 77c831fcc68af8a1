// The lower bounds of the matching never skip an orbit that the criteria
// would let pass: on millions of pairs near the limits and beyond, in every
// mode that uses them, with degenerate elements among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "criteria/criteria.h"
#include "matching/match_bounds.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

TEST(TwoFileBounds, LargestSquareWithinIsTheEdgeOfTheRoot) {
  for (float limit : {0.1f, 0.15f, 0.2f, 0.3f}) {
    const float f = largest_square_within(limit);
    EXPECT_LE(guarded_sqrt(f), limit);
    EXPECT_GT(guarded_sqrt(std::nextafter(f, HUGE_VALF)), limit);
    // Every float around it, and far from it, on the right side.
    float x = f;
    for (int k = 0; k < 100000; ++k) x = std::nextafter(x, 0.0f);
    for (int k = 0; k < 200000; ++k, x = std::nextafter(x, HUGE_VALF))
      ASSERT_EQ(guarded_sqrt(x) > limit, x > f) << x;
    for (float y : {0.0f, -1.0f, 1e-30f, 1.0f, 1e30f, HUGE_VALF,
                    std::numeric_limits<float>::quiet_NaN()})
      EXPECT_EQ(guarded_sqrt(y) > limit, y > f) << y;
  }
}

class Pairs {
 public:
  explicit Pairs(std::uint64_t rng_start) : random_(rng_start) {}

  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  int pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
  }

  OrbitElements reference() {
    OrbitElements o = {float(uniform(0, 1.05)), float(uniform(0.01, 1.1)),
                       radians(uniform(0, 360)), radians(uniform(0, 360)),
                       radians(uniform(0, 180))};
    degenerate(o);
    return o;
  }

  // An orbit near the reference, at a random scale; sometimes only its
  // plane differs, where the bound of the planes is tight.
  OrbitElements near(const OrbitElements& r) {
    const double scale = std::pow(10.0, uniform(-3, 0.3));
    OrbitElements o = r;
    const int kind = pick(4);
    if (kind != 0) {
      o.e = float(r.e + uniform(-1, 1) * scale * 0.3);
      o.q = float(r.q + uniform(-1, 1) * scale * 0.3);
    }
    if (kind != 1) o.arg_peri = float(r.arg_peri + uniform(-1, 1) * scale);
    o.node = float(r.node + uniform(-1, 1) * scale);
    o.incl = float(r.incl + uniform(-1, 1) * scale);
    degenerate(o);
    return o;
  }

 private:
  static float radians(double degrees) {
    return float(double(float(degrees)) * double(kAngles.rad));
  }
  void degenerate(OrbitElements& o) {
    if (uniform(0, 1) > 0.03) return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    switch (pick(8)) {
      case 0:
        o.e = 0;
        o.q = 0;
        break;
      case 1:
        o.incl = float(o.incl + kAngles.pi);
        break;  // sin i < 0
      case 2:
        o.incl = -o.incl;
        break;
      case 3:
        o.node = 2000;
        break;  // beyond the poles' range
      case 4:
        o.e = nan;
        break;
      case 5:
        o.q = inf;
        break;
      case 6:
        o.arg_peri = radians(90);
        break;
      case 7:
        o.e = -o.e;
        break;
    }
  }

  std::mt19937_64 random_;
};

TEST(TwoFileBounds, NeverSkipAnOrbitThatPasses) {
  // Every way the matching skips an orbit without its criteria: the exact
  // bounds, the window of q, and the float screen of eight plain orbits.
  Pairs pairs(31);
  const CriterionMode modes[] = {CriterionMode::DAndDPrime,
                                 CriterionMode::DAndDPrime10,
                                 CriterionMode::DAndS};
  long skipped = 0, close_calls = 0, pairs_seen = 0;
  long outside_window = 0, screened_out = 0;
  constexpr int kEight = 8;
  for (int k = 0; k < 300000; ++k) {
    const OrbitElements r = pairs.reference();
    const OrbitTerms rt = orbit_terms(r, kAngles);
    const Screen rs = screen_of(rt);
    OrbitTerms ct[kEight];
    Screen cs[kEight];
    float e[kEight], q[kEight], x[kEight], y[kEight], z[kEight];
    for (int j = 0; j < kEight; ++j) {
      ct[j] = orbit_terms(pairs.near(r), kAngles);
      cs[j] = screen_of(ct[j]);
      e[j] = cs[j].e;
      q[j] = cs[j].q;
      x[j] = cs[j].x;
      y[j] = cs[j].y;
      z[j] = cs[j].z;
    }
    for (CriterionMode mode : modes) {
      for (const Limits& limits : {kQznLimits, kOtherLimits}) {
        const Bounds bounds = bounds_for(mode, limits, kAngles);
        const QWindow window = q_window(bounds, rs);
        const PlainScreen plain = plain_screen_for(mode, limits, kAngles, rs);
        const unsigned pass =
            plain.used ? screen_eight(plain, e, q, x, y, z) : 0xffu;
        for (int j = 0; j < kEight; ++j) {
          ++pairs_seen;
          // What the matching takes as plain (orbit_list.h).
          const bool plain_orbit = cs[j].usable != 0 && cs[j].sin_sign >= 0;
          const bool by_bounds = surely_rejected(bounds, rs, cs[j]);
          const bool by_window =
              plain_orbit && (cs[j].q <= window.below || cs[j].q >= window.above);
          const bool by_screen = plain_orbit && (pass >> j & 1) == 0;
          if (!by_bounds && !by_window && !by_screen) continue;
          skipped += by_bounds;
          outside_window += by_window;
          screened_out += by_screen;
          const float d = criterion_d(rt, ct[j], kAngles);
          const float dp =
              mode == CriterionMode::DAndS
                  ? criterion_s(rt, ct[j], kAngles)
                  : criterion_d_prime(
                        rt, ct[j], mode == CriterionMode::DAndDPrime10 ? 10 : 1,
                        kAngles);
          // As accept_child compares them.
          ASSERT_FALSE(d <= limits.first || dp <= limits.second)
              << "pair " << k << " mode " << int(mode) << ": D " << d << " D' "
              << dp << (by_bounds ? " bounds" : "")
              << (by_window ? " window" : "") << (by_screen ? " screen" : "");
          if (d < limits.first * 1.02f || dp < limits.second * 1.02f)
            ++close_calls;
        }
      }
    }
  }
  std::printf(
      "%ld pairs, %ld skipped by the bounds, %ld outside the window of q, "
      "%ld screened out in float; %ld of them within 2%% of a limit\n",
      pairs_seen, skipped, outside_window, screened_out, close_calls);
  EXPECT_GT(skipped, pairs_seen / 10);
  EXPECT_GT(outside_window, pairs_seen / 100);
  EXPECT_GT(screened_out, pairs_seen / 10);
  EXPECT_GT(close_calls, 1000);
}

TEST(TwoFileBounds, ModesOneAndTwoSkipNothing) {
  Pairs pairs(5);
  for (int k = 0; k < 1000; ++k) {
    const OrbitElements r = pairs.reference();
    const Screen rs = screen_of(orbit_terms(r, kAngles));
    const Screen cs = screen_of(orbit_terms(pairs.near(r), kAngles));
    for (CriterionMode mode : {CriterionMode::DOnly, CriterionMode::DPrimeOnly})
      EXPECT_FALSE(
          surely_rejected(bounds_for(mode, kOtherLimits, kAngles), rs, cs));
  }
}

}  // namespace
