// The guarded elementary functions and the orbit similarity criteria.
//
// Every criterion takes two orbits, the reference (e0, q0, ω0, Ω0, i0) and
// the current one (e, q, ω, Ω, i), with angles in radians, as their terms
// (below), and returns a float. Each named intermediate is stored as float and each expression
// between two stores is evaluated in double: the values must match the
// tables observers already hold, to the last bit.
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
// The fields are left uninitialised by `OrbitTerms t;` (a list of a million
// orbits is filled by the threads that compute it); use OrbitTerms t{} for
// zeros.
struct OrbitTerms {
  OrbitElements elements;
  float lambda;
  float peri_longitude;
  double sin_incl, cos_incl;
  double sin_beta, cos_beta;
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
// Notes:
//   1) sin(i) is computed in one place, fill_d_terms, as D computes it; D'
//      takes the same double.
void fill_d_terms(OrbitTerms& terms);
void fill_d_prime_terms(OrbitTerms& terms, const AngleConstants& angles);
void fill_plane_terms(OrbitTerms& terms);
void fill_perihelion_terms(OrbitTerms& terms, const AngleConstants& angles);
void fill_s_terms(OrbitTerms& terms, const AngleConstants& angles);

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

#endif  // DCR_CRITERIA_CRITERIA_H_
