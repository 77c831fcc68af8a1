// D_N from the elements, checked against D_N from what a meteor network
// measures, the geocentric radiant and speed, on the Global Meteor Network's
// December 2018 sample (examples/catalogues, the file of
// /work/shared/data/formats/gmn); and by its symmetries and its orbits that
// cannot meet the Earth.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "criteria/criteria.h"
#include "support/test_support.h"
#include "table/line_format.h"

namespace {

const AngleConstants kAngles = make_angle_constants();
const double kPi = std::acos(-1.0);
const double kDegree = kPi / 180;

// Elements in degrees, converted as the orbit table reader does.
OrbitTerms terms(double e, double q, double arg_peri, double node,
                 double incl) {
  const double rad = kAngles.rad;
  return orbit_terms({float(e), float(q), float(arg_peri * rad),
                      float(node * rad), float(incl * rad)},
                     kAngles);
}

float d_n(const OrbitTerms& a, const OrbitTerms& b) {
  return criterion_d_n(a, b, kAngles);
}

// The quantities of D_N for one encounter.
struct Encounter {
  double u, cos_theta, phi, lambda;
};

double dn_of(const Encounter& a, const Encounter& b) {
  const double dphi = b.phi - a.phi, dlambda = b.lambda - a.lambda;
  const double direct = std::pow(2 * std::sin(dphi / 2), 2) +
                        std::pow(2 * std::sin(dlambda / 2), 2);
  const double other = std::pow(2 * std::sin((dphi + kPi) / 2), 2) +
                       std::pow(2 * std::sin((dlambda + kPi) / 2), 2);
  return std::sqrt(std::pow(b.u - a.u, 2) +
                   std::pow(b.cos_theta - a.cos_theta, 2) +
                   std::min(direct, other));
}

// One meteor of the sample: what was measured, and the orbit.
struct Meteor {
  std::string shower;                 // IAU code, "..." for a sporadic
  double solar_longitude;             // degrees
  double radiant_longitude;           // geocentric, ecliptic J2000, degrees
  double radiant_latitude;            // degrees
  double vg;                          // geocentric speed, km/s
  double e, q, incl, arg_peri, node;  // degrees
};

// The meteors of the GMN trajectory summary; its fields (0-based, after
// the split at ';'): 4 IAU code, 5 Sol lon, 11 LAMgeo, 13 BETgeo, 15 Vgeo,
// 25 e, 27 i, 29 peri, 31 node, 37 q.
std::vector<Meteor> gmn_sample() {
  std::istringstream text(read_file(std::string(DCR_SOURCE_DIR) +
                                    "/examples/catalogues/"
                                    "traj_summary_monthly_201812.txt"));
  std::vector<Meteor> meteors;
  std::string line;
  while (std::getline(text, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ';');) {
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      fields.push_back(first == std::string::npos
                           ? ""
                           : cell.substr(first, last - first + 1));
    }
    if (fields.size() < 38) continue;
    const auto number = [&](std::size_t k) {
      return std::strtod(fields[k].c_str(), nullptr);
    };
    meteors.push_back({fields[4], number(5), number(11), number(13), number(15),
                       number(25), number(37), number(27), number(29),
                       number(31)});
  }
  return meteors;
}

// The Earth's mean orbital speed, sqrt(GM_sun / 1 AU), which D_N's unit of
// speed is (the Earth on a circle of 1 AU).
constexpr double kEarthSpeed = 29.7847;  // km/s

// The encounter from the radiant and speed alone: the geocentric velocity
// points away from the radiant; the frame has x away from the Sun (the
// Earth's heliocentric longitude, the Sun's longitude + 180 degrees), y
// along the Earth's motion (+90 degrees) and z to the north ecliptic pole.
Encounter from_radiant(const Meteor& m) {
  const double l = m.radiant_longitude * kDegree;
  const double b = m.radiant_latitude * kDegree;
  const double v[3] = {-m.vg * std::cos(b) * std::cos(l),
                       -m.vg * std::cos(b) * std::sin(l), -m.vg * std::sin(b)};
  const double earth = m.solar_longitude * kDegree + kPi;
  const double ux =
      (v[0] * std::cos(earth) + v[1] * std::sin(earth)) / kEarthSpeed;
  const double uy =
      (-v[0] * std::sin(earth) + v[1] * std::cos(earth)) / kEarthSpeed;
  const double uz = v[2] / kEarthSpeed;
  const double u = std::sqrt(ux * ux + uy * uy + uz * uz);
  return {u, uy / u, std::atan2(ux, uz), earth};
}

OrbitTerms from_elements(const Meteor& m) {
  return terms(m.e, m.q, m.arg_peri, m.node, m.incl);
}

// An angle difference in degrees, in (-180, 180].
double degrees_apart(double a, double b) {
  return std::remainder(a - b, 2 * kPi) / kDegree;
}

double median(std::vector<double> values) {
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The radiant and Vg were measured from the real Earth, in December 0.985 AU
// from the Sun and faster than 29.7847 km/s; the elements' form puts it at
// 1 AU on a circle. This, not the file's rounding (six decimals of the
// elements, five of the radiant: 1e-6), makes the two forms differ: for each
// Geminid U by up to 0.012, cos θ by 0.005, φ by 0.2°, λ by 0.007°. In a
// pair of Geminids the shifts nearly cancel (median 0.0005, at most 0.006
// over the 19,900 pairs): every pair must agree within 0.01 and half of
// them within 0.001.
TEST(CriterionDN, GeminidPairsAgreeWithTheRadiantForm) {
  std::vector<OrbitTerms> elements;
  std::vector<Encounter> radiants;
  for (const Meteor& m : gmn_sample()) {
    if (m.shower != "GEM") continue;
    elements.push_back(from_elements(m));
    radiants.push_back(from_radiant(m));
  }
  ASSERT_EQ(200u, elements.size());
  std::vector<double> apart;
  for (std::size_t a = 0; a < elements.size(); ++a) {
    for (std::size_t b = a + 1; b < elements.size(); ++b) {
      const double by_elements = d_n(elements[a], elements[b]);
      const double by_radiants = dn_of(radiants[a], radiants[b]);
      ASSERT_NEAR(by_radiants, by_elements, 0.01)
          << "Geminids " << a << ", " << b;
      apart.push_back(std::fabs(by_elements - by_radiants));
    }
  }
  EXPECT_LT(median(apart), 0.001);
}

// Each encounter on its own, on every orbit of the sample that crosses 1 AU
// well inside its apsides (q <= 0.9 AU, aphelion >= 1.1 AU or none: 417
// orbits, 86 met at their ascending node, 27 hyperbolic), where neither the
// radial speed nor the choice of node depends on where the real Earth was.
// Two orbits with ω near 90° or 270° have both nodes near 1 AU and are met
// at the other one (φ and λ half a turn on), which D_N's second branch
// takes as the same encounter. Tolerances: the largest differences of the
// sample (U 0.033, cos θ 0.030, φ 1.9°, λ 0.34° at i = 0.3°) with a margin;
// a wrong sign of U_x or U_z moves φ by 26° or more on most of them.
TEST(CriterionDN, EachEncounterAgreesWithTheRadiant) {
  int checked = 0, ascending = 0, hyperbolic = 0, other_node = 0;
  for (const Meteor& m : gmn_sample()) {
    const bool beyond = m.e >= 1 || m.q * (1 + m.e) / (1 - m.e) >= 1.1;
    if (!(m.q <= 0.9 && beyond)) continue;
    const OrbitTerms t = from_elements(m);
    ASSERT_TRUE(t.meets_earth) << m.q << " " << m.e;
    const Encounter r = from_radiant(m);
    const double node_turn =
        std::fabs(degrees_apart(t.earth_longitude, r.lambda)) > 90 ? kPi : 0;
    other_node += node_turn != 0;
    ascending +=
        std::fabs(degrees_apart(t.earth_longitude, m.node * kDegree)) < 1;
    hyperbolic += m.e >= 1;
    EXPECT_NEAR(r.u, t.u, 0.04) << m.q << " " << m.e;
    EXPECT_NEAR(r.cos_theta, t.cos_theta, 0.04) << m.q << " " << m.e;
    EXPECT_NEAR(0, degrees_apart(t.phi + node_turn, r.phi), 2.5)
        << m.q << " " << m.e;
    EXPECT_NEAR(0, degrees_apart(t.earth_longitude + node_turn, r.lambda), 0.5)
        << m.q << " " << m.e;
    ++checked;
  }
  EXPECT_EQ(417, checked);
  EXPECT_EQ(86, ascending);
  EXPECT_EQ(27, hyperbolic);
  EXPECT_EQ(2, other_node);
}

TEST(CriterionDN, SameBothWaysRoundAndZeroForEqualOrbits) {
  const std::vector<Meteor> sample = gmn_sample();
  std::vector<OrbitTerms> orbits;
  for (std::size_t k = 0; k < sample.size(); k += 5)
    orbits.push_back(from_elements(sample[k]));
  orbits.push_back(terms(1.0, 0.5, 180, 30, 150));  // a parabola
  orbits.push_back(terms(2.5, 0.3, 10, 300, 95));   // a hyperbola
  for (const OrbitTerms& a : orbits) {
    EXPECT_EQ(0.0f, d_n(a, a));
    for (const OrbitTerms& b : orbits) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(d_n(a, b)),
                std::bit_cast<std::uint32_t>(d_n(b, a)));
    }
  }
}

TEST(CriterionDN, TheSameOrbitMetAtItsOtherNodeIsNear) {
  // p = q(1 + e) = 1.05: with ω just below 90° the ascending node (1.049 AU)
  // is nearer 1 AU, just above it the descending one. The encounters then
  // differ by half a turn in φ and in λ, which the second branch takes back;
  // the first alone would give sqrt(8).
  const OrbitTerms before = terms(0.5, 0.7, 89.9, 40, 30);
  const OrbitTerms after = terms(0.5, 0.7, 90.1, 40, 30);
  EXPECT_NEAR(kPi, after.earth_longitude - before.earth_longitude, 1e-6);
  EXPECT_NEAR(kPi, std::fabs(after.phi - before.phi), 0.01);
  EXPECT_LT(d_n(before, after), 0.01f);
  // Half a turn of λ alone is far.
  const OrbitTerms turned = terms(0.5, 0.7, 89.9, 220, 30);
  EXPECT_NEAR(2.0f, d_n(before, turned), 1e-6f);
}

TEST(CriterionDN, OrbitsThatCannotMeetTheEarthGiveNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    double e, q, arg_peri, node, incl;
    bool meets;
  } cases[] = {
      {"perihelion beyond 1 AU", 0.1, 1.2, 30, 40, 10, false},
      {"aphelion inside 1 AU", 0.5, 0.3, 30, 40, 10, false},
      {"hyperbola beyond 1 AU", 1.5, 1.01, 30, 40, 10, false},
      {"the Earth's own orbit (U = 0)", 0, 1, 0, 0, 0, false},
      {"q = 0", 0.9, 0, 30, 40, 10, false},
      {"q < 0", 0.9, -0.5, 30, 40, 10, false},
      {"e < 0", -0.1, 0.9, 30, 40, 10, false},
      {"e = 1, q = 0", 1, 0, 30, 40, 10, false},
      {"U beyond the floats", 1e38, 0.1, 30, 40, 10, false},
      {"e NaN", nan, 0.5, 30, 40, 10, false},
      {"q infinite", 0.5, inf, 30, 40, 10, false},
      {"ω NaN", 0.7, 0.5, nan, 40, 10, false},
      {"Ω infinite", 0.7, 0.5, 30, -inf, 10, false},
      {"i NaN", 0.7, 0.5, 30, 40, nan, false},
      // Met: at 1 AU exactly, parabolas (one node at infinity), hyperbolas.
      {"perihelion at 1 AU", 0.5, 1, 30, 40, 10, true},
      {"aphelion at 1 AU", 0.6, 0.25, 30, 40, 10, true},
      {"parabola", 1, 0.5, 30, 40, 10, true},
      {"parabola, ascending node at infinity", 1, 0.5, 180, 40, 10, true},
      {"parabola, descending node at infinity", 1, 0.5, 0, 40, 10, true},
      {"hyperbola", 1.5, 0.5, 30, 40, 10, true},
      {"hyperbola, one node beyond the asymptote", 5, 0.9, 170, 40, 10, true},
      {"retrograde", 0.9, 0.6, 100, 40, 170, true},
  };
  const OrbitTerms geminid = terms(0.896, 0.140, 324.3, 261.5, 23.6);
  for (const auto& c : cases) {
    const OrbitTerms t = terms(c.e, c.q, c.arg_peri, c.node, c.incl);
    EXPECT_EQ(c.meets, t.meets_earth) << c.what;
    EXPECT_EQ(c.meets, std::isfinite(d_n(geminid, t))) << c.what;
    EXPECT_EQ(c.meets, std::isfinite(d_n(t, geminid))) << c.what;
    EXPECT_EQ(c.meets, std::isfinite(d_n(t, t))) << c.what;
    if (!c.meets) {
      EXPECT_TRUE(std::isnan(t.u) && std::isnan(t.cos_theta) &&
                  std::isnan(t.phi) && std::isnan(t.earth_longitude))
          << c.what;
      LineBuffer line = blank_line();
      put_value(line, 40, d_n(geminid, t));
      EXPECT_EQ("****", columns(line, 40, 4)) << c.what;
    }
  }
}

}  // namespace
