// The guarded elementary functions and the orbit similarity criteria.
//
// Every criterion takes two orbits, the reference (e0, q0, ω0, Ω0, i0) and
// the current one (e, q, ω, Ω, i), with angles in radians, as their terms
// (below), and returns a float. Each named intermediate is stored as float and each expression
// between two stores is evaluated in double: the values must match the
// tables observers already hold, to the last bit. A value that cannot be
// computed is a NaN (or an infinity), which the fixed-column tables show as
// "****" and the CSV writers write as an empty cell.
#ifndef DCR_CRITERIA_CRITERIA_H_
#define DCR_CRITERIA_CRITERIA_H_

#include "orbit_types.h"

// Square root that gives 0 for x <= 0.
// Notes:
//   1) A NaN gives a NaN: a degenerate orbit must not look identical.
float guarded_sqrt(float x);

// Arcsine with the argument clamped to [-1, 1]: asin(1) above 1, asin(-1)
// below -1. A NaN gives a NaN.
float guarded_asin(float x);

// Arccosine with the argument clamped: 0 above 1, acos(-1) below -1. A NaN
// gives a NaN.
float guarded_acos(float x);

// The quantities of one orbit that the criteria compute from it alone, so
// that matching one orbit against many computes them once. Each holds the
// very double or float that the criterion's formula computes from the
// elements (criteria_test.cc holds the values to the bit).
//   elements        e, q, ω, Ω, i as read (angles in radians)
//   sin_incl        sin(i)                                      D, D'
//   cos_incl        cos(i)                                      D'
//   sin_beta        sin(β), β the ecliptic latitude of the
//   cos_beta        cos(β)  perihelion, a float                 D'
//   lambda          ecliptic longitude of the perihelion, not
//                   reduced to a range                          D'
//   peri_longitude  perihelion_longitude(ω, Ω, i)               S
//   meets_earth     whether the orbit meets the Earth, so that
//                   the four terms below are defined (note 1
//                   of criterion_d_n)                           D_N
//   u               Öpik's U, the geocentric speed at the
//                   encounter in units of the Earth's speed     D_N
//   cos_theta       cos θ, θ the angle of U from the Earth's
//                   motion                                      D_N
//   phi             φ, the longitude of U about the Earth's
//                   motion, from the north pole of the
//                   ecliptic towards the anti-Sun direction     D_N
//   earth_longitude λ, the Earth's heliocentric longitude at
//                   the encounter: Ω, or Ω + pi, not reduced    D_N
//                   (the four are NaN when meets_earth is false)
// The fields are left uninitialised by `OrbitTerms t;` (a list of a million
// orbits is filled by the threads that compute it); use OrbitTerms t{} for
// zeros.
// (the flag beside the first floats, where it fills the gap before the
// doubles: 80 bytes an orbit rather than 88)
struct OrbitTerms {
  OrbitElements elements;
  float lambda;
  float peri_longitude;
  bool meets_earth;
  double sin_incl, cos_incl;
  double sin_beta, cos_beta;
  float u, cos_theta, phi, earth_longitude;
};

// Every term of the orbit.
OrbitTerms orbit_terms(const OrbitElements& elements,
                       const AngleConstants& angles);

// The terms one criterion reads, for the elements already in `terms`:
//   fill_d_terms           sin_incl
//   fill_d_prime_terms     sin_incl, cos_incl, sin_beta, cos_beta, lambda:
//                          fill_plane_terms, then fill_perihelion_terms
//   fill_plane_terms       sin_incl, cos_incl
//   fill_perihelion_terms  sin_beta, cos_beta, lambda, from the elements and
//                          sin_incl, cos_incl
//   fill_s_terms           peri_longitude
//   fill_d_n_terms         meets_earth, u, cos_theta, phi, earth_longitude
// D_H reads the terms of D (fill_d_terms).
// Notes:
//   1) sin(i) is computed in one place, fill_d_terms, as D computes it; D'
//      takes the same double.
void fill_d_terms(OrbitTerms& terms);
void fill_d_prime_terms(OrbitTerms& terms, const AngleConstants& angles);
void fill_plane_terms(OrbitTerms& terms);
void fill_perihelion_terms(OrbitTerms& terms, const AngleConstants& angles);
void fill_s_terms(OrbitTerms& terms, const AngleConstants& angles);
void fill_d_n_terms(OrbitTerms& terms, const AngleConstants& angles);

// Southworth-Hawkins D: distance between two orbits in element space.
//   returns  D >= 0; exactly 0 when the records are equal
// Notes:
//   1) Differences are current minus reference. The crossing term changes
//      sign when |Ω - Ω0| > rad*180, the unrounded double product, not pi.
//   2) cos(I21/2) is never 0 for a float I21, so D is finite for finite
//      elements; with the planes exactly 180 degrees apart the crossing term
//      is a ratio of rounding residues, kept finite by guarded_asin.
// Source: Southworth & Hawkins (1963), Smithsonian Contrib. Astrophys. 7, 261.
//   reference, current  terms that fill_d_terms (or orbit_terms) filled
float criterion_d(const OrbitTerms& reference, const OrbitTerms& current,
                  const AngleConstants& angles);

// Jopek's D_H: D with the perihelion distances' term relative,
// (q - q0)/(q0 + q) in place of q - q0; the other four terms, and the sign
// change of the crossing term, as in D.
//   returns  D_H >= 0; exactly 0 when the records are equal
// Notes:
//   1) q0 + q = 0 divides by zero: the result is then an infinity or a NaN.
// Source: Jopek (1993), Icarus 106, 603.
//   reference, current  terms that fill_d_terms (or orbit_terms) filled
float criterion_d_h(const OrbitTerms& reference, const OrbitTerms& current,
                    const AngleConstants& angles);

// Drummond D': like D, but with the angle between the perihelion directions,
// and each of the four terms weighted into [0, 1].
//   weight   1, or 10 to multiply the two angular terms by ten
//   returns  D' >= 0; below 2e-4 for equal records (rounding in the acos)
// Notes:
//   1) e0 + e = 0 or q0 + q = 0 divides by zero: the result is then an
//      infinity or a NaN, which the tables show as "****".
//   2) The perihelion longitudes are not reduced; only their difference
//      is used.
// Source: Drummond (1979), Proc. Southwest Regional Conf. Astron. Astrophys.
//         5, 83.
//   reference, current  terms that fill_d_prime_terms (or orbit_terms)
//                       filled
float criterion_d_prime(const OrbitTerms& reference, const OrbitTerms& current,
                        int weight, const AngleConstants& angles);

// Longitude of the perihelion direction projected on the ecliptic.
//   returns  radians in [0, 2pi)
float perihelion_longitude(float arg_peri, float node, float incl,
                           const AngleConstants& angles);

// S: down-weighted differences of e and q with two angular terms, one for
// the inclinations and one for the perihelion longitudes; each angular term
// reaches 4 at 180 degrees.
//   returns  S >= 0; exactly 0 when the records are equal
// Notes:
//   1) The bounds are rad*90 rounded to float and rad*270 unrounded.
//   reference, current  terms that fill_s_terms (or orbit_terms) filled
float criterion_s(const OrbitTerms& reference, const OrbitTerms& current,
                  const AngleConstants& angles);

// D_N of Valsecchi, Jopek & Froeschlé: distance between the geocentric
// velocities with which two orbits would meet the Earth, each from the
// elements alone, with the Earth on a circle of radius 1 AU:
//   U_x = ±sqrt(2 - 1/a - p), U_y = sqrt(p) cos i - 1, U_z = ±sqrt(p) sin i
// with p = a(1 - e²) = q(1 + e) and 1/a = (1 - e)/q (parabolas and
// hyperbolas too); U = |U|, cos θ = U_y/U, φ = atan2(U_x, U_z), the speeds
// in units of the Earth's (29.7847 km/s, sqrt(GM_sun/1 AU)). The orbit meets the Earth at the node whose
// distance p/(1 ± e cos ω) is nearer 1 AU (the ascending node, +, on a tie;
// a node a hyperbola or parabola never reaches is infinitely far): there
// λ = Ω and U_z > 0 at the ascending node, λ = Ω + pi and U_z < 0 at the
// descending node; U_x > 0 after perihelion (sin of the true anomaly at
// the node, -sin ω or sin ω, >= 0), U_x < 0 before it. Then
//   D_N² = ΔU² + Δcos θ² + min((2 sin(Δφ/2))² + (2 sin(Δλ/2))²,
//                              (2 cos(Δφ/2))² + (2 cos(Δλ/2))²)
// the second branch being the first with φ and λ of one orbit 180 degrees
// on (one orbit met at its other node); weights 1.
//   returns  D_N >= 0; 0 when the records are equal; a quiet NaN when
//            either orbit cannot meet the Earth (meets_earth false)
// Notes:
//   1) An orbit cannot meet the Earth when its elements are no orbit
//      (q <= 0, e < 0, or not finite), when it does not reach 1 AU
//      (2 - 1/a - p < 0: q > 1, or an aphelion inside 1 AU), when U is 0
//      (the Earth's own orbit), where θ is undefined, or when U is beyond
//      the floats (e/q above about 3e38).
//   2) The value is the same both ways round, to the bit, where the C
//      library's sine is odd to the bit (glibc's is).
//   3) `angles` is not read: the criteria share one signature.
// Source: Valsecchi, Jopek & Froeschlé (1999), MNRAS 304, 743.
//   reference, current  terms that fill_d_n_terms (or orbit_terms) filled
float criterion_d_n(const OrbitTerms& reference, const OrbitTerms& current,
                    const AngleConstants& angles);

#endif  // DCR_CRITERIA_CRITERIA_H_
