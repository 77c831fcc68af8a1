// Lower bounds of the criteria for the matching of the two-file run: they
// spare the criteria for most orbits that are far from the parent. An
// orbit is skipped only when the value of every criterion in the test
// surely exceeds its limit, so that accept_child would reject it; the
// criteria themselves decide every other orbit. Each criterion is bounded
// by its row's family (criteria/criterion_table.h, BoundFamily); a mode
// with a criterion of family None skips nothing.
//
// 1) By e and q alone, computed exactly as the criteria compute them: each
//    sum starts with its e and q terms, every later term is >= 0 (or NaN,
//    which passes no limit either), a sum of doubles only grows as such
//    terms are added, and the rounding to float and guarded_sqrt keep the
//    order. For D (family DSum) the fourth term, sin(i0)·sin(i)·chord², is
//    >= 0 unless one sine is negative and the other positive; the bound is
//    not used then.
// 2) By the angle I between the orbital planes, from the poles (Screen)
//    whose dot product is cos I to within 4e-7. Whatever the angles, the
//    third and fourth terms of D add up to 2(1 - cos I), and the angle term
//    of D' is w·(acos k / π)², k the float of cos I, with acos k >=
//    sqrt(2(1 - k)). So both sums are at least their e and q terms plus
//    2(1 - cos I) (times w/π² in D'). A slack on the cosine (1e-6) covers
//    the float poles and the float k; a margin on the squared limits (1e-5,
//    relative) covers the float roundings of the criteria (1e-7).
// In the modes of the one-criterion directives the value not computed stays
// 0 and passes: nothing is skipped. S (family SSum) is bounded by e and q
// alone.
#ifndef DCR_MATCHING_MATCH_BOUNDS_H_
#define DCR_MATCHING_MATCH_BOUNDS_H_

#include "matching/acceptance.h"
#include "matching/orbit_list.h"
#include "orbit_types.h"

// The largest float f with guarded_sqrt(f) <= limit (limit > 0): then
// guarded_sqrt(float(x)) > limit exactly when float(x) > f, the float of a
// square root only growing with its argument (and a NaN failing both).
float largest_square_within(float limit);

// The bound of one criterion of the test, prepared for its limit.
struct CriterionBound {
  BoundFamily family = BoundFamily::None;
  float square = 0;         // largest_square_within the limit
  double plane = 0;         // the squared limit with the margin
  double plane_weight = 0;  // of 2(1 - cos I): 1 for DSum and DHSum,
                            // w·(1 - 1e-6)/π² for DPrimeSum
};

// The bounds of one parent: its mode and limits, prepared.
struct Bounds {
  bool used = false;  // every criterion of the test has a bound
  int count = 0;      // criteria in the test
  CriterionBound criteria[2];
};
Bounds bounds_for(const CriterionMode& mode, const Limits& limits,
                  const AngleConstants& angles);

// True when the orbit is surely rejected against the parent: every value
// of the test beyond its limit.
bool surely_rejected(const Bounds& bounds, const Screen& parent,
                     const Screen& orbit);

// The orbits that the bounds by q alone surely reject, for the "plain"
// orbits: finite e and q, the angles within ±1000 radians, sin i >= 0. A
// criterion is beyond its limit when its q term is: float(dq²) of DSum (1
// above), float(t_q²) of DHSum and DPrimeSum, float(0.1·dq²) of SSum, the
// e term only
// adding to it (or making it a NaN, which passes no limit either). Each of
// these only grows as q moves away from q0, on either side (below q0 down
// to q = 0, and beyond: t_q then divides by q0 + q <= 0 or has |t_q| > 1),
// and the roundings of each step keep that order; so the plain orbits
// rejected by q alone lie below some q and above some other.
//   returns every plain orbit with q <= below or q >= above rejected
//   (below -infinity, above +infinity when nothing is)
// Notes:
//   1) Only for a parent with finite e0 and q0 > 0 and sin i0 >= 0, in the
//      modes that use bounds; otherwise nothing.
struct QWindow {
  float below, above;
};
QWindow q_window(const Bounds& bounds, const Screen& parent);

// A looser form of surely_rejected for plain orbits against a parent whose
// pole is usable, in float on eight orbits at once: the same sums of each
// criterion's family (e and q, and the planes), each with room for the
// float roundings (a slack of 2e-6 on the cosine; limits 1e-4 wider), far
// more than they need: what it rejects, the criteria reject.
struct PlainCriterion {
  BoundFamily family = BoundFamily::None;
  float limit = 0;         // the squared limit, widened
  float plane_weight = 0;  // 1 for DSum and DHSum, w/π² of DPrimeSum a
                           // little less
};
struct PlainScreen {
  bool used = false;  // the parent's pole is usable, in a mode with bounds
  int count = 0;      // criteria in the test
  PlainCriterion criteria[2];
  float e0 = 0, q0 = 0, x0 = 0, y0 = 0, z0 = 0;
};
PlainScreen plain_screen_for(const CriterionMode& mode, const Limits& limits,
                             const AngleConstants& angles,
                             const Screen& parent);

// Of the eight orbits whose arrays begin at e, q, x, y and z: bit k set when
// orbit k may pass; clear when it is surely rejected.
// REQUIRES: screen.used; the eight are plain orbits
unsigned screen_eight(const PlainScreen& screen, const float* e,
                      const float* q, const float* x, const float* y,
                      const float* z);

#endif  // DCR_MATCHING_MATCH_BOUNDS_H_
