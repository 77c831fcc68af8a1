#include "matching/match_bounds.h"

#include <algorithm>
#include <cmath>

#include "criteria/criteria.h"

namespace {

constexpr double kCosineSlack = 1e-6;
constexpr double kSquareMargin = 1 + 1e-5;

// A lower bound of 2(1 - cos I), >= 0.
double plane_term(const Screen& a, const Screen& b) {
  const double cosine = double(a.x) * double(b.x) + double(a.y) * double(b.y) +
                        double(a.z) * double(b.z);
  return std::max(0.0, 2 * (1 - (cosine + kCosineSlack)));
}

}  // namespace

float largest_square_within(float limit) {
  float f = float(double(limit) * double(limit));
  while (guarded_sqrt(f) > limit) f = std::nextafter(f, 0.0f);
  for (float up = std::nextafter(f, HUGE_VALF); guarded_sqrt(up) <= limit;
       up = std::nextafter(up, HUGE_VALF))
    f = up;
  return f;
}

Bounds bounds_for(CriterionMode mode, const Limits& limits,
                  const AngleConstants& angles) {
  Bounds b;
  b.used = mode != CriterionMode::DOnly && mode != CriterionMode::DPrimeOnly;
  b.s = mode == CriterionMode::DAndS;
  b.d_square = largest_square_within(limits.d);
  b.dp_square = largest_square_within(limits.dp);
  b.d_plane = double(limits.d) * double(limits.d) * kSquareMargin;
  b.dp_plane = double(limits.dp) * double(limits.dp) * kSquareMargin;
  const double weight = mode == CriterionMode::DAndDPrime10 ? 10 : 1;
  const double pi = angles.pi;  // the π of D'
  b.plane_weight = weight * (1 - 1e-6) / (pi * pi);
  return b;
}

bool surely_rejected(const Bounds& b, const Screen& parent,
                     const Screen& orbit) {
  if (!b.used) return false;
  const bool poles = parent.usable != 0 && orbit.usable != 0;
  const double e0 = parent.e, q0 = parent.q;
  const double e = orbit.e, q = orbit.q;
  const double de = e - e0, dq = q - q0;
  const double eq = de * de + dq * dq;  // as D sums them
  // D, the first value.
  double plane = -1;  // not computed yet
  if (!(parent.sin_sign * orbit.sin_sign < 0) && float(eq) > b.d_square) {
    // Beyond by e and q alone.
  } else {
    if (!poles) return false;
    plane = plane_term(parent, orbit);
    if (!(eq + plane > b.d_plane)) return false;
  }
  // The second value: S, or D' with weight 1 or 10.
  if (b.s) {
    const double tenth = 0.1f;  // as S sums them
    return float(tenth * (de * de) + tenth * (dq * dq)) > b.dp_square;
  }
  const float s = float(e0 + e);  // as D' sums them
  const double t_e = (e0 - e) / double(s);
  const double t_q = (q0 - q) / (q0 + q);
  const double partial = t_e * t_e + t_q * t_q;
  if (float(partial) > b.dp_square) return true;
  if (!poles) return false;
  if (plane < 0) plane = plane_term(parent, orbit);
  return partial + plane * b.plane_weight > b.dp_plane;
}
