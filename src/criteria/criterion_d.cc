#include <cmath>

#include "criteria/criteria.h"

void fill_d_terms(OrbitTerms& terms) {
  terms.sin_incl = std::sin(double(terms.elements.incl));
}

namespace {

// The D of Southworth & Hawkins with `q_term` as the perihelion-distance
// term of its sum: q - q0 for D, (q - q0)/(q + q0) for D_H.
float southworth_hawkins(const OrbitTerms& reference, const OrbitTerms& current,
                         double q_term, const AngleConstants& angles) {
  const OrbitElements& r = reference.elements;
  const OrbitElements& c = current.elements;
  const double e0 = r.e, w0 = r.arg_peri, node0 = r.node, i0 = r.incl;
  const double e = c.e, w = c.arg_peri, node = c.node, i = c.incl;
  const double sin_i0 = reference.sin_incl, sin_i = current.sin_incl;
  const double sin_half_dnode = std::sin((node - node0) * 0.5);
  const double sin_half_dincl = std::sin((i - i0) * 0.5);

  // Chords of the node and inclination differences.
  const double chord_node = 2.0 * sin_half_dnode;
  const float a = float(chord_node * chord_node);
  const double chord_incl = 2.0 * sin_half_dincl;
  const float b = float(chord_incl * chord_incl);
  const float t = float(sin_i0 * sin_i * double(a) + double(b));

  // Angle between the two orbital planes.
  const float i21 =
      float(2.0 * double(guarded_asin(float(double(guarded_sqrt(t)) * 0.5))));

  // Crossing term; its sign flips past 180 degrees of node difference, with
  // the bound taken as the unrounded rad*180 rather than the stored pi.
  float x = float(std::cos((i0 + i) * 0.5) * sin_half_dnode /
                  std::cos(double(i21) * 0.5));
  if (std::fabs(node - node0) > double(angles.rad) * 180.0) x = -x;

  // Difference of the longitudes of perihelion measured from the
  // intersection of the two planes.
  const float pi21 = float((w - w0) + 2.0 * double(guarded_asin(x)));

  // The plane terms are computed afresh from the elements, not from I21.
  const double de = e - e0;
  const double perihelion_chord =
      (e0 + e) * 0.5 * 2.0 * std::sin(double(pi21) * 0.5);
  const float d2 = float(de * de + q_term * q_term + chord_incl * chord_incl +
                         sin_i0 * sin_i * (chord_node * chord_node) +
                         perihelion_chord * perihelion_chord);
  return guarded_sqrt(d2);
}

}  // namespace

float criterion_d(const OrbitTerms& reference, const OrbitTerms& current,
                  const AngleConstants& angles) {
  const double q0 = reference.elements.q, q = current.elements.q;
  return southworth_hawkins(reference, current, q - q0, angles);
}

float criterion_d_h(const OrbitTerms& reference, const OrbitTerms& current,
                    const AngleConstants& angles) {
  const double q0 = reference.elements.q, q = current.elements.q;
  return southworth_hawkins(reference, current, (q - q0) / (q + q0), angles);
}
