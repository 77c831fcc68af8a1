#include "catalogue/catalogue_record.h"

#include <cmath>

std::optional<double> radiant_sd(const std::optional<double>& sigma_ra,
                                 const std::optional<double>& sigma_dec,
                                 const std::optional<double>& dec) {
  if (!sigma_ra || !sigma_dec || !dec) return std::nullopt;
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  const double across = *sigma_ra * std::cos(*dec * kDegree);
  return std::sqrt(across * across + *sigma_dec * *sigma_dec);
}
