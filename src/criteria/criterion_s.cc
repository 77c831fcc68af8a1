#include <cmath>

#include "criteria/criteria.h"

float perihelion_longitude(float arg_peri, float node, float incl,
                           const AngleConstants& angles) {
  const float x = float(std::cos(double(arg_peri)));
  const float y = float(std::sin(double(arg_peri)) * std::cos(double(incl)));
  float a = float(std::atan(double(y) / double(x)));
  // Quadrant of the projected direction.
  if (x > 0) {
    if (!(y > 0)) a = float(double(a) + double(angles.two_pi));
  } else {
    a = float(double(a) + double(angles.pi));
  }
  float l = float(double(a) + double(node));
  if (l < 0) l = float(double(l) + double(angles.two_pi));
  const double two_pi = angles.two_pi;
  return float(double(l) - std::trunc(double(l) / two_pi) * two_pi);
}

void fill_s_terms(OrbitTerms& terms, const AngleConstants& angles) {
  const OrbitElements& o = terms.elements;
  terms.peri_longitude =
      perihelion_longitude(o.arg_peri, o.node, o.incl, angles);
}

float criterion_s(const OrbitTerms& reference_terms,
                  const OrbitTerms& current_terms,
                  const AngleConstants& angles) {
  const OrbitElements& reference = reference_terms.elements;
  const OrbitElements& current = current_terms.elements;
  const float l0 = reference_terms.peri_longitude;
  const float l = current_terms.peri_longitude;
  // rad*90 is rounded to float before it is compared; rad*270 is not.
  const float rad90 = float(double(angles.rad) * 90.0);
  const double rad270 = double(angles.rad) * 270.0;

  // Inclination term; |i - i0| is compared unrounded.
  const double di = double(current.incl) - double(reference.incl);
  const float si = std::fabs(di) >= double(rad90)
                       ? float(std::sin(std::fabs(di) - double(rad90)) + 1.0)
                       : float(std::sin(di));

  // Perihelion term; ΔL is stored before it is compared.
  const float dl = float(std::fabs(double(l) - double(l0)));
  const float sl = double(dl) >= double(rad90) && double(dl) <= rad270
                       ? float(std::sin(double(dl) - double(rad90)) + 1.0)
                       : float(std::sin(double(l) - double(l0)));

  const double de = double(current.e) - double(reference.e);
  const double dq = double(current.q) - double(reference.q);
  const double tenth = 0.1f;
  const float s2 = float(tenth * (de * de) + tenth * (dq * dq) +
                         double(si) * double(si) + double(sl) * double(sl));
  return guarded_sqrt(s2);
}
