#include <cmath>

#include "criteria/criteria.h"

void fill_plane_terms(OrbitTerms& terms) {
  // sin(i) as D computes it, by a call to another file: the compiler cannot
  // merge it with cos(i) below into one sincos, whose sine a C library may
  // round otherwise than its sin.
  fill_d_terms(terms);
  terms.cos_incl = std::cos(double(terms.elements.incl));
}

void fill_perihelion_terms(OrbitTerms& terms, const AngleConstants& angles) {
  const double w = terms.elements.arg_peri, node = terms.elements.node;
  // Ecliptic latitude of the perihelion, and its longitude, not reduced to
  // a range (only differences of longitudes are used).
  const float beta = guarded_asin(float(terms.sin_incl * std::sin(w)));
  terms.sin_beta = std::sin(double(beta));
  terms.cos_beta = std::cos(double(beta));
  float lambda = float(std::atan(terms.cos_incl * std::tan(w)) + node);
  if (std::cos(w) < 0) lambda = float(double(lambda) + double(angles.pi));
  terms.lambda = lambda;
}

void fill_d_prime_terms(OrbitTerms& terms, const AngleConstants& angles) {
  fill_plane_terms(terms);
  fill_perihelion_terms(terms, angles);
}

float criterion_d_prime(const OrbitTerms& reference, const OrbitTerms& current,
                        int weight, const AngleConstants& angles) {
  const double e0 = reference.elements.e, q0 = reference.elements.q,
               node0 = reference.elements.node;
  const double e = current.elements.e, q = current.elements.q,
               node = current.elements.node;

  // Angle between the orbital planes.
  const float k =
      float(reference.sin_incl * current.sin_incl * std::cos(node0 - node) +
            reference.cos_incl * current.cos_incl);
  const float i21 = guarded_acos(k);

  // Angle between the perihelion directions.
  const float c_theta =
      float(reference.cos_beta * current.cos_beta *
                std::cos(double(reference.lambda) - double(current.lambda)) +
            reference.sin_beta * current.sin_beta);
  const float theta = guarded_acos(c_theta);

  // Four terms, each weighted into [0, 1]; e0 + e = 0 or q0 + q = 0 divides
  // by zero and gives an infinity or a NaN.
  const float s = float(e0 + e);
  const double pi = angles.pi;
  const double w_ = weight;
  const double t_e = (e0 - e) / double(s);
  const double t_q = (q0 - q) / (q0 + q);
  const double t_plane = double(i21) / pi;
  const double t_peri = double(s) * 0.5 * double(theta) / pi;
  const float d2 = float(t_e * t_e + t_q * t_q + w_ * (t_plane * t_plane) +
                         w_ * (t_peri * t_peri));
  return guarded_sqrt(d2);
}
