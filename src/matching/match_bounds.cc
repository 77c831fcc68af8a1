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

namespace {

// Whether the mode's criteria in the test all have bounds.
bool every_criterion_bounded(const CriterionMode& mode) {
  const int count = mode.criteria_in_test();
  if (count == 0) return false;
  for (int k = 0; k < count; ++k)
    if (criterion_row(mode.in_test(k)).bounds == BoundFamily::None)
      return false;
  return true;
}

// The terms by e and q of a parent and an orbit, as the criteria sum them.
struct PairTerms {
  double e0, q0, e, q, de, dq;
};

// Whether one criterion is surely beyond its limit. *plane holds the
// planes' term once computed (-1 before).
bool beyond(const CriterionBound& c, const PairTerms& t, const Screen& parent,
            const Screen& orbit, bool poles, double* plane) {
  double partial = 0;
  switch (c.family) {
    case BoundFamily::DSum:
      partial = t.de * t.de + t.dq * t.dq;  // as D sums them
      // Beyond by e and q alone when the fourth term cannot be negative.
      if (!(parent.sin_sign * orbit.sin_sign < 0) && float(partial) > c.square)
        return true;
      break;
    case BoundFamily::DHSum: {
      const double t_q = (t.q - t.q0) / (t.q + t.q0);  // as D_H sums them
      partial = t.de * t.de + t_q * t_q;
      if (!(parent.sin_sign * orbit.sin_sign < 0) && float(partial) > c.square)
        return true;
      break;
    }
    case BoundFamily::DPrimeSum: {
      const float s = float(t.e0 + t.e);  // as D' sums them
      const double t_e = (t.e0 - t.e) / double(s);
      const double t_q = (t.q0 - t.q) / (t.q0 + t.q);
      partial = t_e * t_e + t_q * t_q;
      if (float(partial) > c.square) return true;
      break;
    }
    case BoundFamily::SSum: {
      const double tenth = 0.1f;  // as S sums them
      return float(tenth * (t.de * t.de) + tenth * (t.dq * t.dq)) > c.square;
    }
    case BoundFamily::Missing:
    case BoundFamily::None:
      return false;
  }
  if (!poles) return false;
  if (*plane < 0) *plane = plane_term(parent, orbit);
  return partial + *plane * c.plane_weight > c.plane;
}

// Whether one criterion is beyond its limit by its q term alone, for a
// plain orbit (see q_window).
bool beyond_by_q(const CriterionBound& c, double q0, float q) {
  const double dq = double(q) - q0;
  switch (c.family) {
    case BoundFamily::DSum:
      return float(dq * dq) > c.square;
    case BoundFamily::DHSum:
    case BoundFamily::DPrimeSum: {
      const double t_q = (q0 - q) / (q0 + q);
      return float(t_q * t_q) > c.square;
    }
    case BoundFamily::SSum: {
      const double tenth = 0.1f;
      return float(tenth * (dq * dq)) > c.square;
    }
    case BoundFamily::Missing:
    case BoundFamily::None:
      break;
  }
  return false;
}

}  // namespace

Bounds bounds_for(const CriterionMode& mode, const Limits& limits,
                  const AngleConstants& angles) {
  Bounds b;
  b.used = every_criterion_bounded(mode);
  b.count = mode.criteria_in_test();
  const double pi = angles.pi;  // the π of D'
  for (int k = 0; k < b.count; ++k) {
    const CriterionRow& row = criterion_row(mode.in_test(k));
    const float limit = limits.of(row.id);
    CriterionBound& c = b.criteria[k];
    c.family = row.bounds;
    c.square = largest_square_within(limit);
    c.plane = double(limit) * double(limit) * kSquareMargin;
    c.plane_weight = row.bounds == BoundFamily::DPrimeSum
                         ? row.plane_weight * (1 - 1e-6) / (pi * pi)
                         : 1;
  }
  return b;
}

bool surely_rejected(const Bounds& b, const Screen& parent,
                     const Screen& orbit) {
  if (!b.used) return false;
  const bool poles = parent.usable != 0 && orbit.usable != 0;
  PairTerms t;
  t.e0 = parent.e;
  t.q0 = parent.q;
  t.e = orbit.e;
  t.q = orbit.q;
  t.de = t.e - t.e0;
  t.dq = t.q - t.q0;
  double plane = -1;  // not computed yet
  for (int k = 0; k < b.count; ++k)
    if (!beyond(b.criteria[k], t, parent, orbit, poles, &plane)) return false;
  return true;
}

namespace {

// The bounds by q alone of surely_rejected, for a plain orbit (see
// q_window).
bool rejected_by_q(const Bounds& b, double q0, float q) {
  for (int k = 0; k < b.count; ++k)
    if (!beyond_by_q(b.criteria[k], q0, q)) return false;
  return true;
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

PlainScreen plain_screen_for(const CriterionMode& mode, const Limits& limits,
                             const AngleConstants& angles,
                             const Screen& parent) {
  PlainScreen p;
  p.used = parent.usable != 0 && every_criterion_bounded(mode);
  p.count = mode.criteria_in_test();
  p.e0 = parent.e;
  p.q0 = parent.q;
  p.x0 = parent.x;
  p.y0 = parent.y;
  p.z0 = parent.z;
  constexpr double kWider = 1 + 1e-4;
  const double pi = angles.pi;
  for (int k = 0; k < p.count; ++k) {
    const CriterionRow& row = criterion_row(mode.in_test(k));
    const double limit = limits.of(row.id);
    PlainCriterion& c = p.criteria[k];
    c.family = row.bounds;
    c.limit = float(limit * limit * kWider);
    c.plane_weight = row.bounds == BoundFamily::DPrimeSum
                         ? float(row.plane_weight * (1 - 1e-5) / (pi * pi))
                         : 1.0f;
  }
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
  // Each criterion's sum; the orbit is rejected when every one is beyond.
  using Mask = decltype(e_q > 0.0f);
  Mask rejected = ~Mask{};
  for (int k = 0; k < p.count; ++k) {
    const PlainCriterion& c = p.criteria[k];
    // Never beyond for a family without bounds, which plain_screen_for
    // leaves unused.
    Floats sum = Floats{} - 1.0f;
    switch (c.family) {
      case BoundFamily::DSum:
        sum = e_q + plane;
        break;
      case BoundFamily::DHSum: {
        const Floats t_q = (vq - p.q0) / (vq + p.q0);
        sum = de * de + t_q * t_q + plane;
        break;
      }
      case BoundFamily::DPrimeSum: {
        const Floats t_e = (p.e0 - ve) / (p.e0 + ve);
        const Floats t_q = (p.q0 - vq) / (p.q0 + vq);
        sum = t_e * t_e + t_q * t_q + plane * c.plane_weight;
        break;
      }
      case BoundFamily::SSum:
        sum = 0.1f * (de * de) + 0.1f * (dq * dq);
        break;
      case BoundFamily::Missing:
      case BoundFamily::None:
        break;
    }
    rejected = rejected & (sum > c.limit);
  }
  unsigned pass = 0;
  for (int k = 0; k < 8; ++k)
    if (rejected[k] == 0) pass |= 1u << k;
  return pass;
}
