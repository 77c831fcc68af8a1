#include "criteria/criterion_table.h"

float criterion_d_prime1(const OrbitTerms& reference, const OrbitTerms& current,
                         const AngleConstants& angles) {
  return criterion_d_prime(reference, current, 1, angles);
}

float criterion_d_prime10(const OrbitTerms& reference,
                          const OrbitTerms& current,
                          const AngleConstants& angles) {
  return criterion_d_prime(reference, current, 10, angles);
}

std::optional<CriterionId> criterion_named(std::string_view name) {
  for (const CriterionRow& row : kCriteria)
    if (row.name == name) return row.id;
  return std::nullopt;
}

void fill_criterion_terms(unsigned terms_bits, OrbitTerms& terms,
                          const AngleConstants& angles) {
  // sin(i) is D's either way: fill_d_prime_terms computes it as
  // fill_d_terms does.
  if ((terms_bits & kDPrimeTerms) != 0)
    fill_d_prime_terms(terms, angles);
  else if ((terms_bits & kDTerms) != 0)
    fill_d_terms(terms);
  if ((terms_bits & kSTerms) != 0) fill_s_terms(terms, angles);
  if ((terms_bits & kDNTerms) != 0) fill_d_n_terms(terms, angles);
}
