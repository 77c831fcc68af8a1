// The lower bounds of the matching never skip an orbit that the criteria
// would let pass: on millions of pairs near the limits and beyond, in every
// mode of the criteria's table, with degenerate elements among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "criteria/criteria.h"
#include "criteria/criterion_table.h"
#include "matching/acceptance.h"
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

// Every mode the table makes: each criterion alone (as --criterion NAME
// chooses it) and each ordered pair of two, then the directives'.
std::vector<CriterionMode> every_mode() {
  std::vector<CriterionMode> modes;
  for (const CriterionRow& first : kCriteria) {
    modes.push_back(mode_of(first.id));
    for (const CriterionRow& second : kCriteria)
      if (second.id != first.id) modes.push_back(mode_of(first.id, second.id));
  }
  for (const DirectiveRow& directive : kDirectives)
    modes.push_back(directive.mode);
  return modes;
}

// The limits of the fixed rule, and others as --max and --days give them.
std::vector<Limits> every_limits() {
  std::vector<Limits> all = {limits_for({'A', 'B', 'C', 'Q', 'Z', 'N'}, nullptr),
                             limits_for({'A', 'B', 'C', 'D', 'E', 'F'}, nullptr)};
  CriterionChoice choice;
  choice.limits_chosen = true;
  for (float& max : choice.max) max = 0.05f;
  all.push_back(limits_for({}, &choice));
  for (float& max : choice.max) max = 0.6f;
  all.push_back(limits_for({}, &choice));
  return all;
}

TEST(TwoFileBounds, NeverSkipAnOrbitThatPasses) {
  // Every way the matching skips an orbit without its criteria: the exact
  // bounds, the window of q, and the float screen of eight plain orbits;
  // in every mode of the criteria's table, under several limits.
  Pairs pairs(31);
  const std::vector<CriterionMode> modes = every_mode();
  const std::vector<Limits> all_limits = every_limits();
  long skipped = 0, close_calls = 0, pairs_seen = 0, pairs_bounded = 0;
  long outside_window = 0, screened_out = 0;
  constexpr int kEight = 8;
  for (int k = 0; k < 40000; ++k) {
    const OrbitElements r = pairs.reference();
    const OrbitTerms rt = orbit_terms(r, kAngles);
    const Screen rs = screen_of(rt);
    OrbitTerms ct[kEight];
    Screen cs[kEight];
    float e[kEight], q[kEight], x[kEight], y[kEight], z[kEight];
    float values[kEight][kCriterionCount];
    for (int j = 0; j < kEight; ++j) {
      ct[j] = orbit_terms(pairs.near(r), kAngles);
      cs[j] = screen_of(ct[j]);
      e[j] = cs[j].e;
      q[j] = cs[j].q;
      x[j] = cs[j].x;
      y[j] = cs[j].y;
      z[j] = cs[j].z;
      for (const CriterionRow& row : kCriteria)
        values[j][std::size_t(row.id)] = row.value(rt, ct[j], kAngles);
    }
    for (const CriterionMode& mode : modes) {
      for (const Limits& limits : all_limits) {
        const Bounds bounds = bounds_for(mode, limits, kAngles);
        const QWindow window = q_window(bounds, rs);
        const PlainScreen plain = plain_screen_for(mode, limits, kAngles, rs);
        const unsigned pass =
            plain.used ? screen_eight(plain, e, q, x, y, z) : 0xffu;
        for (int j = 0; j < kEight; ++j) {
          ++pairs_seen;
          pairs_bounded += bounds.used;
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
          KeptFields kept;
          kept.first = values[j][std::size_t(mode.first)];
          kept.second =
              mode.has_second() ? values[j][std::size_t(mode.second)] : 0;
          ASSERT_FALSE(child_within_limits(kept, mode, limits))
              << "pair " << k << " mode " << criterion_row(mode.first).name
              << "," << (mode.has_second() ? criterion_row(mode.second_id()).name
                                           : "kept")
              << ": " << kept.first << " " << kept.second
              << (by_bounds ? " bounds" : "") << (by_window ? " window" : "")
              << (by_screen ? " screen" : "");
          bool close = false;
          for (int c = 0; c < mode.criteria_in_test(); ++c)
            close |= values[j][std::size_t(mode.in_test(c))] <
                     limits.of(mode.in_test(c)) * 1.02f;
          close_calls += close;
        }
      }
    }
  }
  std::printf(
      "%ld pairs, %ld skipped by the bounds, %ld outside the window of q, "
      "%ld screened out in float; %ld of them within 2%% of a limit\n",
      pairs_seen, skipped, outside_window, screened_out, close_calls);
  // Of the pairs under a mode whose criteria all have bounds.
  EXPECT_GT(skipped, pairs_bounded / 10);
  EXPECT_GT(outside_window, pairs_bounded / 100);
  EXPECT_GT(screened_out, pairs_bounded / 10);
  EXPECT_GT(close_calls, 1000);
}

TEST(TwoFileBounds, OneCriterionDirectivesSkipNothing) {
  Pairs pairs(5);
  const Limits limits = every_limits()[1];
  for (int k = 0; k < 1000; ++k) {
    const OrbitElements r = pairs.reference();
    const Screen rs = screen_of(orbit_terms(r, kAngles));
    const Screen cs = screen_of(orbit_terms(pairs.near(r), kAngles));
    for (const CriterionMode& mode : {kDirectives[1].mode, kDirectives[2].mode})
      EXPECT_FALSE(surely_rejected(bounds_for(mode, limits, kAngles), rs, cs));
  }
}

}  // namespace
