#include "matching/match_bounds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
  b.d_square = largest_square_within(limits.first);
  b.dp_square = largest_square_within(limits.second);
  b.d_plane = double(limits.first) * double(limits.first) * kSquareMargin;
  b.dp_plane = double(limits.second) * double(limits.second) * kSquareMargin;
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

namespace {

// The bounds by q alone of surely_rejected, for a plain orbit (see
// q_window).
bool rejected_by_q(const Bounds& b, double q0, float q) {
  const double dq = double(q) - q0;
  if (!(float(dq * dq) > b.d_square)) return false;
  if (b.s) {
    const double tenth = 0.1f;
    return float(tenth * (dq * dq)) > b.dp_square;
  }
  const double t_q = (q0 - q) / (q0 + q);
  return float(t_q * t_q) > b.dp_square;
}

// The first float between from and to (both >= 0, from not rejected, to
// rejected) that is rejected, counting from `from`: floats >= 0 are in the
// order of their bits.
float first_rejected(const Bounds& b, double q0, float from, float to) {
  std::uint32_t lo = std::bit_cast<std::uint32_t>(from);
  std::uint32_t hi = std::bit_cast<std::uint32_t>(to);
  const bool up = hi > lo;
  while (up ? hi - lo > 1 : lo - hi > 1) {
    const std::uint32_t mid = up ? lo + (hi - lo) / 2 : hi + (lo - hi) / 2;
    if (rejected_by_q(b, q0, std::bit_cast<float>(mid)))
      hi = mid;
    else
      lo = mid;
  }
  return std::bit_cast<float>(hi);
}

}  // namespace

QWindow q_window(const Bounds& b, const Screen& parent) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  QWindow window{-kInfinity, kInfinity};
  const double q0 = parent.q;
  if (!b.used || !std::isfinite(parent.e) || !(parent.q > 0) ||
      !std::isfinite(parent.q) || parent.sin_sign < 0)
    return window;
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (rejected_by_q(b, q0, kLargest))
    window.above = first_rejected(b, q0, parent.q, kLargest);
  if (rejected_by_q(b, q0, 0.0f))
    window.below = first_rejected(b, q0, parent.q, 0.0f);
  return window;
}

PlainScreen plain_screen_for(CriterionMode mode, const Limits& limits,
                             const AngleConstants& angles,
                             const Screen& parent) {
  PlainScreen p;
  p.used = parent.usable != 0 && mode != CriterionMode::DOnly &&
           mode != CriterionMode::DPrimeOnly;
  p.s = mode == CriterionMode::DAndS;
  p.e0 = parent.e;
  p.q0 = parent.q;
  p.x0 = parent.x;
  p.y0 = parent.y;
  p.z0 = parent.z;
  constexpr double kWider = 1 + 1e-4;
  p.d_limit = float(double(limits.first) * double(limits.first) * kWider);
  p.dp_limit = float(double(limits.second) * double(limits.second) * kWider);
  const double weight = mode == CriterionMode::DAndDPrime10 ? 10 : 1;
  const double pi = angles.pi;
  p.plane_weight = float(weight * (1 - 1e-5) / (pi * pi));
  return p;
}

// Where the loader picks a function's variant for the processor (ELF
// ifuncs on x86-64), the screen is built for AVX2 as well: the same IEEE
// operations, on eight floats at once instead of two halves of four, so the
// same decisions, in about two thirds of the time of a pass where every
// orbit lies in the window. Not with clang, whose callers in other files
// (clang 14) find no function of that name.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
unsigned screen_eight(const PlainScreen& p, const float* e, const float* q,
                      const float* x, const float* y, const float* z) {
  using Floats = float __attribute__((vector_size(32)));
  Floats ve, vq, vx, vy, vz;
  std::memcpy(&ve, e, sizeof ve);
  std::memcpy(&vq, q, sizeof vq);
  std::memcpy(&vx, x, sizeof vx);
  std::memcpy(&vy, y, sizeof vy);
  std::memcpy(&vz, z, sizeof vz);
  const Floats de = ve - p.e0, dq = vq - p.q0;
  const Floats e_q = de * de + dq * dq;
  // 2(1 - cos I) less a slack for the float poles and this float sum.
  const Floats cosine = vx * p.x0 + vy * p.y0 + vz * p.z0;
  Floats plane = 2.0f * (1.0f - cosine) - 4e-6f;
  plane = plane > 0.0f ? plane : 0.0f;
  const auto d_beyond = e_q + plane > p.d_limit;
  Floats second;
  if (p.s) {
    second = 0.1f * (de * de) + 0.1f * (dq * dq);
  } else {
    const Floats t_e = (p.e0 - ve) / (p.e0 + ve);
    const Floats t_q = (p.q0 - vq) / (p.q0 + vq);
    second = t_e * t_e + t_q * t_q + plane * p.plane_weight;
  }
  const auto rejected = d_beyond & (second > p.dp_limit);
  unsigned pass = 0;
  for (int k = 0; k < 8; ++k)
    if (rejected[k] == 0) pass |= 1u << k;
  return pass;
}
