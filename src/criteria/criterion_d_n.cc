#include <algorithm>
#include <cmath>
#include <limits>

#include "criteria/criteria.h"

namespace {

// How far from 1 AU a node lies at p/denominator; a node the orbit never
// reaches (denominator <= 0: beyond the asymptote of a hyperbola, or at
// infinity on a parabola) lies infinitely far.
double off_one_au(double p, double denominator) {
  if (!(denominator > 0)) return std::numeric_limits<double>::infinity();
  return std::fabs(p / denominator - 1.0);
}

}  // namespace

void fill_d_n_terms(OrbitTerms& terms, const AngleConstants& angles) {
  const OrbitElements& o = terms.elements;
  const double e = o.e, q = o.q, w = o.arg_peri, node = o.node, i = o.incl;
  terms.meets_earth = false;
  terms.u = terms.cos_theta = terms.phi = terms.earth_longitude =
      std::numeric_limits<float>::quiet_NaN();
  // No orbit: q <= 0, e < 0, or an element not finite.
  if (!(e >= 0 && q > 0 && std::isfinite(o.e) && std::isfinite(o.q) &&
        std::isfinite(o.arg_peri) && std::isfinite(o.node) &&
        std::isfinite(o.incl)))
    return;

  // The semi-latus rectum a(1 - e²) = q(1 + e) and 1/a = (1 - e)/q, finite
  // for every e: a parabola has 1/a = 0, a hyperbola 1/a < 0.
  const double p = q * (1.0 + e);
  const double inverse_a = (1.0 - e) / q;

  // The square of the radial speed at 1 AU, in units of the Earth's speed
  // on its circle: below 0 when the orbit does not reach 1 AU.
  const float radial2 = float(2.0 - inverse_a - p);
  if (!(radial2 >= 0)) return;

  // The node nearer 1 AU, the ascending one on a tie: at the ascending node
  // the true anomaly is -ω and the distance p/(1 + e cos ω); at the
  // descending node π - ω and p/(1 - e cos ω).
  const double e_cos_w = e * std::cos(w);
  const bool ascending =
      off_one_au(p, 1.0 + e_cos_w) <= off_one_au(p, 1.0 - e_cos_w);

  // Öpik's U in the Earth's frame: x away from the Sun, y along the Earth's
  // motion, z to the north ecliptic pole. The radial part is outward after
  // perihelion (sin of the true anomaly >= 0, + on 0); the meteoroid crosses
  // the ecliptic going north at its ascending node and south at its
  // descending node.
  const double sin_true_anomaly = ascending ? -std::sin(w) : std::sin(w);
  const float radial = guarded_sqrt(radial2);
  const double root_p = std::sqrt(p);
  const float ux = sin_true_anomaly < 0 ? -radial : radial;
  const float uy = float(root_p * std::cos(i) - 1.0);
  const float uz =
      float(ascending ? root_p * std::sin(i) : -root_p * std::sin(i));
  const float u =
      float(std::sqrt(double(ux) * double(ux) + double(uy) * double(uy) +
                      double(uz) * double(uz)));
  // U = 0 (the Earth's own orbit) leaves θ undefined; a U beyond the
  // floats (a hyperbola with e/q above about 3e38) leaves it meaningless.
  if (!(u > 0 && std::isfinite(u))) return;
  terms.u = u;
  terms.cos_theta = float(double(uy) / double(u));
  terms.phi = float(std::atan2(double(ux), double(uz)));
  // The Earth's heliocentric longitude at the encounter.
  terms.earth_longitude = float(ascending ? node : node + double(angles.pi));
  terms.meets_earth = true;
}

float criterion_d_n(const OrbitTerms& reference, const OrbitTerms& current,
                    const AngleConstants& /*angles*/) {
  if (!reference.meets_earth || !current.meets_earth)
    return std::numeric_limits<float>::quiet_NaN();
  const double du = double(current.u) - double(reference.u);
  const double dcos = double(current.cos_theta) - double(reference.cos_theta);
  const double half_dphi = (double(current.phi) - double(reference.phi)) * 0.5;
  const double half_dlambda =
      (double(current.earth_longitude) - double(reference.earth_longitude)) *
      0.5;

  // The encounters as they are, and one of them moved to the other node
  // (φ and λ both 180 degrees on): 2 sin((Δ + 180°)/2) = 2 cos(Δ/2), which
  // keeps the value the same both ways round.
  const double sin_phi = 2.0 * std::sin(half_dphi);
  const double sin_lambda = 2.0 * std::sin(half_dlambda);
  const float direct = float(sin_phi * sin_phi + sin_lambda * sin_lambda);
  const double cos_phi = 2.0 * std::cos(half_dphi);
  const double cos_lambda = 2.0 * std::cos(half_dlambda);
  const float other_node = float(cos_phi * cos_phi + cos_lambda * cos_lambda);

  const float d2 =
      float(du * du + dcos * dcos + double(std::min(direct, other_node)));
  return guarded_sqrt(d2);
}
