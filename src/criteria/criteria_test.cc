#include "criteria/criteria.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "table/line_format.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

// Elements from table degrees, converted as the orbit table reader does.
OrbitElements orbit(float e, float q, float arg_peri, float node, float incl) {
  const double rad = kAngles.rad;
  return {e, q, float(arg_peri * rad), float(node * rad), float(incl * rad)};
}

// The value as the tables show it.
std::string shown(float value) {
  LineBuffer line = blank_line();
  put_value(line, 1, value);
  return std::string(columns(line, 1, 4));
}

// The reference orbit of the worked example (H11862, the eta Aquariids) and
// three orbits compared with it there.
const OrbitElements kEtaAquariid = orbit(0.958f, 0.560f, 95.2f, 43.1f, 163.5f);
const OrbitElements kSamples[] = {
    orbit(0.899f, 0.458f, 98.8f, 222.5f, 14.5f),
    orbit(0.958f, 0.590f, 98.7f, 44.4f, 163.1f),
    orbit(0.988f, 0.118f, 321.0f, 44.4f, 39.4f),
};

TEST(Criteria, SampleValuesOfTheWorkedExample) {
  const struct { const char* d; const char* dp; const char* dp10; const char* s; }
      expected[] = {
          {"2.73", "1.00", "3.14", "1.87"},
          {"0.05", "0.03", "0.05", "0.04"},
          {"2.56", "1.03", "2.61", "1.81"},
      };
  for (int k = 0; k < 3; ++k) {
    const OrbitElements& c = kSamples[k];
    EXPECT_EQ(expected[k].d, shown(criterion_d(kEtaAquariid, c, kAngles)))
        << "sample " << k;
    EXPECT_EQ(expected[k].dp,
              shown(criterion_d_prime(kEtaAquariid, c, 1, kAngles)))
        << "sample " << k;
    EXPECT_EQ(expected[k].dp10,
              shown(criterion_d_prime(kEtaAquariid, c, 10, kAngles)))
        << "sample " << k;
    EXPECT_EQ(expected[k].s, shown(criterion_s(kEtaAquariid, c, kAngles)))
        << "sample " << k;
  }
}

TEST(Criteria, IdenticalOrbits) {
  const OrbitElements orbits[] = {kEtaAquariid, kSamples[0], kSamples[2],
                                  orbit(0.5f, 1.0f, 90.0f, 0.0f, 0.0f)};
  for (const OrbitElements& o : orbits) {
    EXPECT_EQ(0.0f, criterion_d(o, o, kAngles));
    EXPECT_EQ(0.0f, criterion_s(o, o, kAngles));
    EXPECT_LT(criterion_d_prime(o, o, 1, kAngles), 2e-4f);
    EXPECT_EQ("0.00", shown(criterion_d_prime(o, o, 10, kAngles)));
  }
}

TEST(Criteria, TenfoldWeightsNeverGiveLess) {
  for (const OrbitElements& c : kSamples) {
    EXPECT_GE(criterion_d_prime(kEtaAquariid, c, 10, kAngles),
              criterion_d_prime(kEtaAquariid, c, 1, kAngles));
  }
}

TEST(CriterionD, NodesMoreThanHalfATurnApartTakeTheOtherBranch) {
  // Ω0 = 10°, Ω = 200°: without the sign change the crossing term would add
  // to the perihelion difference instead of taking it away.
  const OrbitElements a = orbit(0.5f, 0.5f, 30.0f, 10.0f, 20.0f);
  const OrbitElements b = orbit(0.5f, 0.5f, 30.0f, 200.0f, 20.0f);
  const OrbitElements b_mirror = orbit(0.5f, 0.5f, 30.0f, -160.0f, 20.0f);
  // 200° and -160° are the same node; only the branch makes them agree.
  EXPECT_NEAR(criterion_d(a, b, kAngles), criterion_d(a, b_mirror, kAngles),
              1e-5f);
}

TEST(CriterionDPrime, ArgumentOfPerihelionAtRightAngleStaysFinite) {
  const OrbitElements a = orbit(0.7f, 0.9f, 90.0f, 40.0f, 60.0f);
  const OrbitElements b = orbit(0.7f, 0.9f, 270.0f, 40.0f, 60.0f);
  EXPECT_TRUE(std::isfinite(criterion_d_prime(a, b, 1, kAngles)));
  EXPECT_TRUE(std::isfinite(criterion_d_prime(a, a, 1, kAngles)));
}

TEST(CriterionDPrime, DegenerateOrbitsShowAsStars) {
  // e0 + e = 0 and q0 + q = 0: both divisions are 0/0.
  const OrbitElements degenerate = orbit(0, 0, 10, 20, 30);
  EXPECT_EQ("****",
            shown(criterion_d_prime(degenerate, degenerate, 1, kAngles)));
}

TEST(CriterionS, AngularTermsReachFourAtHalfATurn) {
  const OrbitElements base = orbit(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
  // Inclinations 180° apart: SI = 2; 90° apart: SI = 1. ω = 0, Ω = 0 puts
  // both perihelia at longitude 0, so only SI counts.
  EXPECT_NEAR(2.0f, criterion_s(base, orbit(0.5f, 0.5f, 0, 0, 180), kAngles),
              1e-6f);
  EXPECT_NEAR(1.0f, criterion_s(base, orbit(0.5f, 0.5f, 0, 0, 90), kAngles),
              1e-6f);
  // Perihelion longitudes 180° apart: SL = 2; 300° apart: SL² = 0.75.
  EXPECT_NEAR(2.0f, criterion_s(base, orbit(0.5f, 0.5f, 0, 180, 0), kAngles),
              1e-6f);
  EXPECT_NEAR(std::sqrt(0.75f),
              criterion_s(base, orbit(0.5f, 0.5f, 0, 300, 0), kAngles), 1e-6f);
  EXPECT_NEAR(std::sqrt(0.75f),
              criterion_s(base, orbit(0.5f, 0.5f, 0, 60, 0), kAngles), 1e-6f);
}

TEST(PerihelionLongitude, ReducedToOneTurn) {
  const float rad = kAngles.rad;
  const struct { float arg_peri, node, incl, degrees; } cases[] = {
      {0, 0, 0, 0},     {90, 0, 0, 90},     {180, 0, 0, 180},
      {270, 0, 0, 270}, {30, 350, 0, 20},   {90, 10, 180, 280},
  };
  for (const auto& c : cases) {
    const float l = perihelion_longitude(c.arg_peri * rad, c.node * rad,
                                         c.incl * rad, kAngles);
    EXPECT_GE(l, 0.0f);
    EXPECT_LT(l, kAngles.two_pi);
    EXPECT_NEAR(c.degrees * rad, l, 1e-5f)
        << "ω " << c.arg_peri << " Ω " << c.node << " i " << c.incl;
  }
}

TEST(Guarded, ClampsAndPropagatesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(0.0f, guarded_sqrt(-1.0f));
  EXPECT_EQ(0.0f, guarded_sqrt(0.0f));
  EXPECT_EQ(2.0f, guarded_sqrt(4.0f));
  EXPECT_EQ(float(std::asin(1.0)), guarded_asin(1.5f));
  EXPECT_EQ(float(std::asin(-1.0)), guarded_asin(-1.5f));
  EXPECT_EQ(0.0f, guarded_acos(1.2f));
  EXPECT_EQ(float(std::acos(-1.0)), guarded_acos(-1.2f));
  EXPECT_TRUE(std::isnan(guarded_sqrt(nan)));
  EXPECT_TRUE(std::isnan(guarded_asin(nan)));
  EXPECT_TRUE(std::isnan(guarded_acos(nan)));
}

TEST(AngleConstants, RoundedAsStored) {
  EXPECT_EQ(3.14159274101257324f, kAngles.pi);  // acos(-1) rounded to float
  EXPECT_EQ(kAngles.pi * 2, kAngles.two_pi);
  EXPECT_EQ(float(double(kAngles.pi) / 180.0), kAngles.rad);
  EXPECT_EQ(0.0174532923847436905f, kAngles.rad);
}

}  // namespace
