#include "criteria/criteria.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "table/line_format.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

// Elements from table degrees, converted as the orbit table reader does.
OrbitElements orbit(float e, float q, float arg_peri, float node, float incl) {
  const double rad = kAngles.rad;
  return {e, q, float(arg_peri * rad), float(node * rad), float(incl * rad)};
}

// The criteria of two orbits, through their terms as every run computes them.
float d_of(const OrbitElements& reference, const OrbitElements& current) {
  return criterion_d(orbit_terms(reference, kAngles),
                     orbit_terms(current, kAngles), kAngles);
}
float dp_of(const OrbitElements& reference, const OrbitElements& current,
            int weight) {
  return criterion_d_prime(orbit_terms(reference, kAngles),
                           orbit_terms(current, kAngles), weight, kAngles);
}
float s_of(const OrbitElements& reference, const OrbitElements& current) {
  return criterion_s(orbit_terms(reference, kAngles),
                     orbit_terms(current, kAngles), kAngles);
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
    EXPECT_EQ(expected[k].d, shown(d_of(kEtaAquariid, c)))
        << "sample " << k;
    EXPECT_EQ(expected[k].dp,
              shown(dp_of(kEtaAquariid, c, 1)))
        << "sample " << k;
    EXPECT_EQ(expected[k].dp10,
              shown(dp_of(kEtaAquariid, c, 10)))
        << "sample " << k;
    EXPECT_EQ(expected[k].s, shown(s_of(kEtaAquariid, c)))
        << "sample " << k;
  }
}

TEST(Criteria, IdenticalOrbits) {
  const OrbitElements orbits[] = {kEtaAquariid, kSamples[0], kSamples[2],
                                  orbit(0.5f, 1.0f, 90.0f, 0.0f, 0.0f)};
  for (const OrbitElements& o : orbits) {
    EXPECT_EQ(0.0f, d_of(o, o));
    EXPECT_EQ(0.0f, s_of(o, o));
    EXPECT_LT(dp_of(o, o, 1), 2e-4f);
    EXPECT_EQ("0.00", shown(dp_of(o, o, 10)));
  }
}

// The bits of D, D'(1), D'(10) and S for pairs of every sort: the worked
// example, the branches of each criterion on both sides of their bounds,
// divisions by zero, values no table holds, infinities and NaN. Written down
// from the code at commit eacae8f by a program that printed the bits of the
// four floats of each pair as computed there (glibc's libm, x86-64); any
// change of a formula, of the order of its roundings or of the library's
// functions shows here. Elements in table units:
// e, q, then ω, Ω, i in degrees, read as read_elements converts them.
struct TableOrbit {
  float e, q, arg_peri, node, incl;
};
OrbitElements from_table(const TableOrbit& t) {
  return orbit(t.e, t.q, t.arg_peri, t.node, t.incl);
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Both NaN (of either sign), or the same bits.
::testing::AssertionResult same_float(std::uint32_t expected, float actual) {
  const float want = std::bit_cast<float>(expected);
  if (expected == bits(actual) || (std::isnan(want) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want << " (0x" << std::hex
                                       << expected << ") got " << actual
                                       << " (0x" << bits(actual) << ")";
}

TEST(Criteria, GoldenBits) {
  const struct {
    TableOrbit reference, current;
    std::uint32_t bits[4];  // D, D'(1), D'(10), S
  } cases[] = {
      // The worked example: H11862 against three of its orbits, and itself.
      {{0.958f, 0.560f, 95.2f, 43.1f, 163.5f}, {0.899f, 0.458f, 98.8f, 222.5f, 14.5f},
       {0x402eb796, 0x3f7f33d5, 0x4048be4b, 0x3fefbf4b}},
      {{0.958f, 0.560f, 95.2f, 43.1f, 163.5f}, {0.958f, 0.590f, 98.7f, 44.4f, 163.1f},
       {0x3d492e69, 0x3ced0afd, 0x3d423577, 0x3d2fb878}},
      {{0.958f, 0.560f, 95.2f, 43.1f, 163.5f}, {0.988f, 0.118f, 321.0f, 44.4f, 39.4f},
       {0x4023b8b9, 0x3f84063e, 0x402708a4, 0x3fe78c88}},
      {{0.958f, 0.560f, 95.2f, 43.1f, 163.5f}, {0.958f, 0.560f, 95.2f, 43.1f, 163.5f},
       {0x00000000, 0x00000000, 0x00000000, 0x00000000}},
      // Nodes more than, exactly and less than half a turn apart.
      {{0.5f, 0.5f, 30.0f, 10.0f, 20.0f}, {0.5f, 0.5f, 30.0f, 200.0f, 20.0f},
       {0x3f9a703c, 0x3efb96b9, 0x3fc6e5fc, 0x3ffe0e2e}},
      {{0.5f, 0.5f, 30.0f, 10.0f, 20.0f}, {0.5f, 0.5f, 30.0f, 190.0f, 20.0f},
       {0x3f9b14da, 0x3efece28, 0x3fc970f7, 0x40000000}},
      {{0.5f, 0.5f, 30.0f, 10.0f, 20.0f}, {0.5f, 0.5f, 30.0f, 189.9f, 20.0f},
       {0x3f9b14d6, 0x3efece12, 0x3fc970e6, 0x3ffffff3}},
      {{0.5f, 0.5f, 30.0f, 350.0f, 20.0f}, {0.5f, 0.5f, 30.0f, 5.0f, 20.0f},
       {0x3e1b73e4, 0x3d4c86b0, 0x3e21b12e, 0x3e848400}},
      // Planes half a turn apart; a plane at right angles.
      {{0.7f, 0.9f, 40.0f, 0.0f, 0.0f}, {0.7f, 0.9f, 40.0f, 0.0f, 180.0f},
       {0x40000000, 0x3f860d30, 0x4053f43d, 0x400ead1a}},
      {{0.7f, 0.9f, 40.0f, 0.0f, 90.0f}, {0.7f, 0.9f, 40.0f, 180.0f, 90.0f},
       {0x401c3e71, 0x3f89569f, 0x405926a9, 0x40000000}},
      {{0.7f, 0.9f, 40.0f, 60.0f, 90.0f}, {0.7f, 0.9f, 40.0f, 60.0f, 0.0f},
       {0x3fb504f3, 0x3f0adb8a, 0x3fdb8d98, 0x3f9829a3}},
      // Arguments of perihelion at right angles: tan(ω) is huge.
      {{0.7f, 0.9f, 90.0f, 40.0f, 60.0f}, {0.7f, 0.9f, 270.0f, 40.0f, 60.0f},
       {0x3fb33333, 0x3f333333, 0x400dab87, 0x40000000}},
      {{0.7f, 0.9f, 90.0f, 40.0f, 60.0f}, {0.7f, 0.9f, 90.0f, 40.0f, 60.0f},
       {0x00000000, 0x00000000, 0x00000000, 0x00000000}},
      // Inclinations beyond half a turn (sin i < 0) and negative.
      {{0.8f, 0.3f, 120.0f, 250.0f, 200.0f}, {0.8f, 0.35f, 125.0f, 251.0f, 30.0f},
       {0x3fff1ac8, 0x3f8960dd, 0x4058b62a, 0x401872e7}},
      {{0.8f, 0.3f, 120.0f, 250.0f, -20.0f}, {0.8f, 0.35f, 125.0f, 251.0f, 20.0f},
       {0x3f30e815, 0x3e8f2952, 0x3f5a834e, 0x3f26daab}},
      // S: inclinations and perihelion longitudes at 90, 180, 270 and 300
      // degrees apart, on both sides of each bound.
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f, 90.0f},
       {0x3fb504f3, 0x3f000000, 0x3fca62c2, 0x3f800000}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f, 89.9f},
       {0x3fb4dc7e, 0x3effb72f, 0x3fca2930, 0x3f7fffe6}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f, 180.0f},
       {0x40000000, 0x3f800000, 0x404a62c2, 0x40000000}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 90.0f, 0.0f},
       {0x3f3504f3, 0x3e800000, 0x3f4a62c2, 0x3f800001}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 180.0f, 0.0f},
       {0x3f800000, 0x3f000000, 0x3fca62c2, 0x40000000}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 270.0f, 0.0f},
       {0x3f3504f3, 0x3e800000, 0x3f4a62c2, 0x3f800000}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 270.1f, 0.0f},
       {0x3f34dc7f, 0x3e7fb730, 0x3f4a2932, 0x3f7fffe6}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 300.0f, 0.0f},
       {0x3f000001, 0x3e2aaaac, 0x3f06ec82, 0x3f5db3dc}},
      {{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
       {0x00000000, 0x00000000, 0x00000000, 0x00000000}},
      // e0 + e = 0 and q0 + q = 0: D' divides by zero.
      {{0.0f, 0.0f, 10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 10.0f, 20.0f, 30.0f},
       {0x00000000, 0xffc00000, 0xffc00000, 0x00000000}},
      {{0.5f, 0.4f, 10.0f, 20.0f, 30.0f}, {-0.5f, 0.6f, 10.0f, 20.0f, 30.0f},
       {0x3f8288ef, 0x7f800000, 0x7f800000, 0x3ea51d73}},
      {{0.5f, 0.4f, 10.0f, 20.0f, 30.0f}, {0.6f, -0.4f, 10.0f, 20.0f, 30.0f},
       {0x3f4e64d0, 0x7f800000, 0x7f800000, 0x3e8288f0}},
      // Values no table holds: beyond one turn, huge, tiny, signed zeros.
      {{9.999f, 9.999f, 359.9f, 359.9f, 359.9f}, {-0.999f, -0.999f, 0.1f, 0.1f, 0.1f},
       {0x4178db38, 0x3fdd359a, 0x3fdd3e3d, 0x409d6406}},
      {{0.5f, 0.5f, 1e30f, 20.0f, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, 30.0f},
       {0x3f665595, 0x3ec49ed3, 0x3f9b712c, 0x3fe376bb}},
      {{1e-30f, 1e-30f, -0.0f, -0.0f, -0.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
       {0x00000000, 0x3fb504f3, 0x3fb504f3, 0x00000000}},
      {{0.5f, 0.5f, 1e-40f, 20.0f, 1e-40f}, {0.5f, 0.5f, 0.0f, 20.0f, 0.0f},
       {0x00000000, 0x00000000, 0x00000000, 0x33800000}},
      // Infinities and NaN in each element.
      {{kNaN, 0.5f, 10.0f, 20.0f, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, 30.0f},
       {0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000}},
      {{0.5f, kInf, 10.0f, 20.0f, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, 30.0f},
       {0x7f800000, 0xffc00000, 0xffc00000, 0x7f800000}},
      {{0.5f, 0.5f, kNaN, 20.0f, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, 30.0f},
       {0x7fc00000, 0x7fc00000, 0x7fc00000, 0x7fc00000}},
      {{0.5f, 0.5f, 10.0f, -kInf, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, 30.0f},
       {0xffc00000, 0xffc00000, 0xffc00000, 0xffc00000}},
      {{0.5f, 0.5f, 10.0f, 20.0f, 30.0f}, {0.5f, 0.5f, 10.0f, 20.0f, kInf},
       {0xffc00000, 0xffc00000, 0xffc00000, 0xffc00000}},
      // Real orbits of the examples: Geminids and Lyrids against members.
      {{0.896f, 0.140f, 324.3f, 261.5f, 23.6f}, {0.877f, 0.981f, 187.3f, 257.6f, 23.7f},
       {0x3fef44cb, 0x3f82ab76, 0x401419da, 0x3fe9d808}},
      {{0.896f, 0.140f, 324.3f, 261.5f, 23.6f}, {0.900f, 0.141f, 324.0f, 261.9f, 23.1f},
       {0x3c2567eb, 0x3ba9f79a, 0x3c2c2b59, 0x3c10969b}},
      {{0.968f, 0.921f, 214.1f, 32.3f, 79.5f}, {0.975f, 0.920f, 213.5f, 32.2f, 79.9f},
       {0x3c6e3ebb, 0x3bba5385, 0x3c69ee5b, 0x3c3d9262}},
      {{0.968f, 0.921f, 214.1f, 32.3f, 79.5f}, {0.778f, 0.396f, 291.6f, 257.6f, 1.5f},
       {0x3fd0d9b1, 0x3f24b4c9, 0x3fce7ff4, 0x3f8e86f3}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const OrbitElements r = from_table(c.reference), o = from_table(c.current);
    EXPECT_TRUE(same_float(c.bits[0], d_of(r, o))) << "D, pair " << n;
    EXPECT_TRUE(same_float(c.bits[1], dp_of(r, o, 1))) << "D', pair " << n;
    EXPECT_TRUE(same_float(c.bits[2], dp_of(r, o, 10))) << "D'10, pair " << n;
    EXPECT_TRUE(same_float(c.bits[3], s_of(r, o))) << "S, pair " << n;
    ++n;
  }
}

// A digest (FNV-1a over the bytes of each float, D, D'(1), D'(10), S in
// turn) of 100,000 pairs of table orbits drawn by a fixed linear congruential
// generator: e and q in thousandths, the angles in tenths of a degree.
// Printed by the same program at eacae8f.
TEST(Criteria, GoldenDigestOfTableOrbits) {
  std::uint64_t digest = 0xcbf29ce484222325u;
  const auto add = [&](float value) {
    const std::uint32_t x = bits(value);
    for (int k = 0; k < 4; ++k) {
      digest ^= (x >> (8 * k)) & 0xff;
      digest *= 0x100000001b3u;
    }
  };
  std::uint64_t state = 1;
  const auto next = [&](std::uint32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return float(std::uint32_t(state >> 33) % n);
  };
  for (int k = 0; k < 100000; ++k) {
    TableOrbit t[2];
    for (TableOrbit& o : t)
      o = {next(1200) / 1000.0f, next(1100) / 1000.0f, next(3600) / 10.0f,
           next(3600) / 10.0f, next(1800) / 10.0f};
    const OrbitElements r = from_table(t[0]), o = from_table(t[1]);
    add(d_of(r, o));
    add(dp_of(r, o, 1));
    add(dp_of(r, o, 10));
    add(s_of(r, o));
  }
  EXPECT_EQ(0x9ec08a5caa93301fu, digest);
}

// Values published with their elements, to the digits published: half a
// unit of the last digit, and 2^-22 of the value more for the elements and
// the value rounded to float. Elements: q, e, i, Ω, ω (degrees, as
// published); the values D, D' and D_H, "" where none is published.
//   Jopek (1993), Icarus 106, 603, Table 1: one reference orbit against
//     three with the same D or the same D'.
//   252P/LINEAR, P/2016 BA14 (PANSTARRS) and 1P/Halley.
//   The node-sign pair: Ω 350° and -10° are one node; D_H is the same only
//     when the crossing term changes sign past 180° of node difference.
TEST(Criteria, PublishedValues) {
  struct Elements {
    double q, e, incl, node, arg_peri;
  };
  const Elements jopek{0.95, 0.7457, 30, 45, 152};
  const Elements p252{1.00097003, 0.671813410097529, 10.41045416,
                      190.93492189, 343.32963355};
  const Elements ba14{1.01345464, 0.6650394891797625, 18.89502003,
                      180.51874455, 351.92333244};
  const Elements halley{0.60100362, 0.9663712597171566, 162.21355489,
                        59.06301115, 111.98929651};
  const Elements node_sign{0.5, 0.7, 15, 10, 150};
  const struct {
    Elements reference, current;
    const char* d;
    const char* d_prime;
    const char* d_h;
  } cases[] = {
      {jopek, {0.95, 0.9335, 32, 42, 153.694}, "0.193", "0.113", ""},
      {jopek, {0.95, 0.5954, 32, 46, 150.000}, "0.155", "0.113", ""},
      {jopek, {0.95, 0.5568, 32, 46, 149.339}, "0.193", "0.146", ""},
      {p252, ba14, "0.15598291", "0.0502142", "0.15560596"},
      {halley, p252, "2.24077662", "1.14268444", "2.21888313"},
      {halley, ba14, "2.50705989", "1.1268579", "2.48606116"},
      {node_sign, {0.5, 0.7, 15, 350, 190}, "", "", "0.26675"},
      {node_sign, {0.5, 0.7, 15, -10, 190}, "", "", "0.26675"},
  };
  const auto terms = [](const Elements& o) {
    const double rad = kAngles.rad;
    return orbit_terms({float(o.e), float(o.q), float(o.arg_peri * rad),
                        float(o.node * rad), float(o.incl * rad)},
                       kAngles);
  };
  const auto near = [](const char* published, float value) {
    if (*published == 0) return ::testing::AssertionSuccess();
    const std::string text = published;
    const int digits = int(text.size() - text.find('.') - 1);
    const double want = std::stod(text);
    const double tolerance =
        0.5 * std::pow(10.0, -digits) + std::ldexp(std::fabs(want), -22);
    if (std::fabs(double(value) - want) <= tolerance)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "want " << published << " got " << std::setprecision(9)
           << value;
  };
  int n = 0;
  for (const auto& c : cases) {
    const OrbitTerms r = terms(c.reference), o = terms(c.current);
    EXPECT_TRUE(near(c.d, criterion_d(r, o, kAngles))) << "D, pair " << n;
    EXPECT_TRUE(near(c.d_prime, criterion_d_prime(r, o, 1, kAngles)))
        << "D', pair " << n;
    EXPECT_TRUE(near(c.d_h, criterion_d_h(r, o, kAngles))) << "D_H, pair " << n;
    EXPECT_TRUE(near(c.d_h, criterion_d_h(o, r, kAngles)))
        << "D_H reversed, pair " << n;
    ++n;
  }
}

TEST(CriterionDH, EqualPerihelionDistancesGiveD) {
  // The q term is the only difference: 0 in both when q0 = q.
  for (const OrbitElements& c : kSamples) {
    OrbitElements same_q = c;
    same_q.q = kEtaAquariid.q;
    const OrbitTerms r = orbit_terms(kEtaAquariid, kAngles);
    const OrbitTerms o = orbit_terms(same_q, kAngles);
    EXPECT_EQ(criterion_d(r, o, kAngles), criterion_d_h(r, o, kAngles));
  }
  const OrbitTerms r = orbit_terms(kEtaAquariid, kAngles);
  EXPECT_EQ(0.0f, criterion_d_h(r, r, kAngles));
  // q0 + q = 0: no value.
  const OrbitTerms zero = orbit_terms(orbit(0.5f, 0, 10, 20, 30), kAngles);
  EXPECT_EQ("****", shown(criterion_d_h(zero, zero, kAngles)));
}

TEST(Criteria, TenfoldWeightsNeverGiveLess) {
  for (const OrbitElements& c : kSamples) {
    EXPECT_GE(dp_of(kEtaAquariid, c, 10),
              dp_of(kEtaAquariid, c, 1));
  }
}

TEST(CriterionD, NodesMoreThanHalfATurnApartTakeTheOtherBranch) {
  // Ω0 = 10°, Ω = 200°: without the sign change the crossing term would add
  // to the perihelion difference instead of taking it away.
  const OrbitElements a = orbit(0.5f, 0.5f, 30.0f, 10.0f, 20.0f);
  const OrbitElements b = orbit(0.5f, 0.5f, 30.0f, 200.0f, 20.0f);
  const OrbitElements b_mirror = orbit(0.5f, 0.5f, 30.0f, -160.0f, 20.0f);
  // 200° and -160° are the same node; only the branch makes them agree.
  EXPECT_NEAR(d_of(a, b), d_of(a, b_mirror),
              1e-5f);
}

TEST(CriterionDPrime, ArgumentOfPerihelionAtRightAngleStaysFinite) {
  const OrbitElements a = orbit(0.7f, 0.9f, 90.0f, 40.0f, 60.0f);
  const OrbitElements b = orbit(0.7f, 0.9f, 270.0f, 40.0f, 60.0f);
  EXPECT_TRUE(std::isfinite(dp_of(a, b, 1)));
  EXPECT_TRUE(std::isfinite(dp_of(a, a, 1)));
}

TEST(CriterionDPrime, DegenerateOrbitsShowAsStars) {
  // e0 + e = 0 and q0 + q = 0: both divisions are 0/0.
  const OrbitElements degenerate = orbit(0, 0, 10, 20, 30);
  EXPECT_EQ("****",
            shown(dp_of(degenerate, degenerate, 1)));
}

TEST(CriterionS, AngularTermsReachFourAtHalfATurn) {
  const OrbitElements base = orbit(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
  // Inclinations 180° apart: SI = 2; 90° apart: SI = 1. ω = 0, Ω = 0 puts
  // both perihelia at longitude 0, so only SI counts.
  EXPECT_NEAR(2.0f, s_of(base, orbit(0.5f, 0.5f, 0, 0, 180)),
              1e-6f);
  EXPECT_NEAR(1.0f, s_of(base, orbit(0.5f, 0.5f, 0, 0, 90)),
              1e-6f);
  // Perihelion longitudes 180° apart: SL = 2; 300° apart: SL² = 0.75.
  EXPECT_NEAR(2.0f, s_of(base, orbit(0.5f, 0.5f, 0, 180, 0)),
              1e-6f);
  EXPECT_NEAR(std::sqrt(0.75f),
              s_of(base, orbit(0.5f, 0.5f, 0, 300, 0)), 1e-6f);
  EXPECT_NEAR(std::sqrt(0.75f),
              s_of(base, orbit(0.5f, 0.5f, 0, 60, 0)), 1e-6f);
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
