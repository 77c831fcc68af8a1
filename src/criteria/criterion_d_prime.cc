#include <cmath>

#include "criteria/criteria.h"

namespace {

// Ecliptic longitude of the perihelion, not reduced to a range.
float perihelion_direction_longitude(double arg_peri, double node, double incl,
                                     const AngleConstants& angles) {
  float lambda = float(std::atan(std::cos(incl) * std::tan(arg_peri)) + node);
  if (std::cos(arg_peri) < 0) lambda = float(double(lambda) + double(angles.pi));
  return lambda;
}

}  // namespace

float criterion_d_prime(const OrbitElements& reference,
                        const OrbitElements& current, int weight,
                        const AngleConstants& angles) {
  const double e0 = reference.e, q0 = reference.q, w0 = reference.arg_peri,
               node0 = reference.node, i0 = reference.incl;
  const double e = current.e, q = current.q, w = current.arg_peri,
               node = current.node, i = current.incl;

  // Angle between the orbital planes.
  const float k = float(std::sin(i0) * std::sin(i) * std::cos(node0 - node) +
                        std::cos(i0) * std::cos(i));
  const float i21 = guarded_acos(k);

  // Ecliptic latitudes and longitudes of the perihelia.
  const float beta0 = guarded_asin(float(std::sin(i0) * std::sin(w0)));
  const float beta = guarded_asin(float(std::sin(i) * std::sin(w)));
  const float lambda0 = perihelion_direction_longitude(w0, node0, i0, angles);
  const float lambda = perihelion_direction_longitude(w, node, i, angles);

  // Angle between the perihelion directions.
  const float c_theta =
      float(std::cos(double(beta0)) * std::cos(double(beta)) *
                std::cos(double(lambda0) - double(lambda)) +
            std::sin(double(beta0)) * std::sin(double(beta)));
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
