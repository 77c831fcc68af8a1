// A quick decision of whether the D of a pair (Southworth & Hawkins), or
// its D_H (Jopek), lies at or below a threshold, from vectors of the two orbits and no
// trigonometric function, sure or unsure; only the unsure pairs need the
// criterion itself.
//
// With P the orbital pole and u the unit vector to the perihelion, the
// terms of D are, without roundings,
//   D² = Δe² + Δq² + |ΔP|² + (e0 + e)² sin²(π21/2),
// π21 the angle between the perihelia along the two planes, each measured
// from their line of intersection N: the chord and node terms add up to
// |ΔP|² (stream_criterion.h), and with ω0', ω' the arguments from N and
// c = P0·P, the spherical triangle of N, u0 and u gives
//   cos π21 = cos ω0' cos ω' + sin ω0' sin ω'
//           = u0·u + (u0·P)(u·P0)/(1 + c),
// so that (e0 + e)² sin²(π21/2) = (e0 + e)²/2 (1 - cos π21), in products
// of the vectors alone. D_H differs in the q term alone, (q - q0)/(q + q0)
// for q - q0: the screen computes it from the same floats, in double, as
// the criterion does (its square is the same either way round), so the
// margins below hold for it unchanged.
//
// The criterion rounds to float at several steps; what moves its value
// most is the float of x = cos((i0 + i)/2) sin(ΔΩ/2)/cos(I/2) before the
// arcsine, whose slope 1/sqrt(1 - x²) grows without bound where the nodes
// lie 180° apart (1 - x² >= cos²(I/2) cos²(ΔΩ/2)). The margin allows an
// error in π21 of 4e-6 + 2e-6/sqrt(1 - x²) radians (more than ten times
// the roundings' worst: the float of π21 itself, 6e-7; of x and the
// arcsine, 1.2e-7/sqrt(1 - x²)) and 1e-6 of D² for the float of D²;
// where 1 - x² falls below 1e-8, where the planes are more than 120° apart,
// and for orbits outside 0 <= i <= 180° the decision is unsure. The
// brute-force tests hold the decisions to the criterion's.
#ifndef DCR_STREAMS_PAIR_SCREEN_H_
#define DCR_STREAMS_PAIR_SCREEN_H_

#include <cmath>

#include "criteria/criteria.h"

// The vectors of one orbit beside its point of D or D_H
// (stream_criterion.h: e, q or κ ln q, and the pole P).
struct ScreenOrbit {
  double perihelion[3];
  double node[2];  // (cos Ω, sin Ω)
  float q;         // as read, for the q term of D_H
  bool usable;     // finite elements, 0 <= i <= 180°
};

// The vectors of an orbit.
inline ScreenOrbit screen_orbit(const OrbitTerms& terms) {
  const OrbitElements& o = terms.elements;
  ScreenOrbit s{};
  constexpr double kPi = 3.14159265358979323846;
  s.usable = std::isfinite(o.e) && std::isfinite(o.q) &&
             std::isfinite(o.arg_peri) && std::isfinite(o.node) &&
             std::isfinite(terms.sin_incl) && o.incl >= 0 &&
             double(o.incl) <= kPi;
  if (!s.usable) return s;
  const double incl = o.incl, node = o.node, peri = o.arg_peri;
  const double sin_i = terms.sin_incl, cos_i = std::cos(incl);
  const double sin_node = std::sin(node), cos_node = std::cos(node);
  const double sin_peri = std::sin(peri), cos_peri = std::cos(peri);
  s.perihelion[0] = cos_node * cos_peri - sin_node * sin_peri * cos_i;
  s.perihelion[1] = sin_node * cos_peri + cos_node * sin_peri * cos_i;
  s.perihelion[2] = sin_peri * sin_i;
  s.q = o.q;
  s.node[0] = cos_node;
  s.node[1] = sin_node;
  return s;
}

enum class Screened { Within, Beyond, Unsure };

// Whether the D of the pair (D_H where `relative_q`) lies at or below
// `limit` (a float threshold, limit2 = its square in double); pa and pb the
// points of the criterion of the orbits.
inline Screened screen_pair(const double* pa, const ScreenOrbit& a,
                            const double* pb, const ScreenOrbit& b,
                            double limit2, bool relative_q) {
  if (!a.usable || !b.usable) return Screened::Unsure;
  const double* pole_a = pa + 2;
  const double* pole_b = pb + 2;
  const double c =
      pole_a[0] * pole_b[0] + pole_a[1] * pole_b[1] + pole_a[2] * pole_b[2];
  if (!(c >= -0.5)) return Screened::Unsure;
  const double uu = a.perihelion[0] * b.perihelion[0] +
                    a.perihelion[1] * b.perihelion[1] +
                    a.perihelion[2] * b.perihelion[2];
  const double ua = a.perihelion[0] * pole_b[0] + a.perihelion[1] * pole_b[1] +
                    a.perihelion[2] * pole_b[2];
  const double ub = b.perihelion[0] * pole_a[0] + b.perihelion[1] * pole_a[1] +
                    b.perihelion[2] * pole_a[2];
  const double de = pa[0] - pb[0];
  const double qa = a.q, qb = b.q;
  const double dq = relative_q ? (qb - qa) / (qb + qa) : pa[1] - pb[1];
  const double pole2 = 2 * (1 - c);
  const double s = pa[0] + pb[0];
  const double d2 =
      de * de + dq * dq + pole2 + s * s * 0.5 * (1 - uu + ua * ub / (1 + c));
  // 1 - x² from below: cos²(I/2) cos²(ΔΩ/2).
  const double w = (1 - pole2 * 0.25) * 0.5 *
                   (1 + a.node[0] * b.node[0] + a.node[1] * b.node[1]);
  if (!(w >= 1e-8)) return Screened::Unsure;
  const double angle = std::fabs(s) * (4e-6 + 2e-6 / std::sqrt(w));
  const double root = d2 > 0 ? std::sqrt(d2) : 0.0;
  const double error = angle * (2 * root + angle) + 1e-6 * d2 + 1e-15;
  if (d2 + error <= limit2 * (1 - 1e-6)) return Screened::Within;
  if (d2 - error >= limit2 * (1 + 1e-6) + 1e-15) return Screened::Beyond;
  return Screened::Unsure;
}

#endif  // DCR_STREAMS_PAIR_SCREEN_H_
