#include "criteria/criteria.h"

OrbitTerms orbit_terms(const OrbitElements& elements,
                       const AngleConstants& angles) {
  OrbitTerms terms{};
  terms.elements = elements;
  fill_d_prime_terms(terms, angles);  // sin_incl, as fill_d_terms gives it
  fill_s_terms(terms, angles);
  fill_d_n_terms(terms, angles);
  return terms;
}
