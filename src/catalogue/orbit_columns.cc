#include "catalogue/orbit_columns.h"

#include <algorithm>
#include <optional>

bool OrbitColumns::has_elements() const {
  return std::min({e, q, incl, arg_peri, node}) >= 0;
}

void OrbitColumns::find_sigmas(const std::vector<std::string>& names) {
  auto sigma_after = [&](int column) {
    return column >= 0 && std::size_t(column) + 1 < names.size() &&
                   names[std::size_t(column) + 1] == "+/-"
               ? column + 1
               : -1;
  };
  sigma_ra = sigma_after(ra);
  sigma_dec = sigma_after(dec);
}

std::size_t OrbitColumns::fields_needed(std::initializer_list<int> others) const {
  const int last = std::max({ra, sigma_ra, dec, sigma_dec, vg, a, e, q, incl,
                             arg_peri, node, std::max(others)});
  return std::size_t(last) + 1;
}

void read_orbit_columns(const OrbitColumns& columns,
                        const std::vector<std::string_view>& fields,
                        RecordValues* values, CatalogueRecord* record) {
  // a column the catalogue lacks reads as a blank field: no value
  auto field = [&](int index) {
    return index >= 0 ? fields[std::size_t(index)] : std::string_view();
  };
  record->ra = values->optional(field(columns.ra));
  record->dec = values->optional(field(columns.dec));
  const std::optional<double> sigma_ra = values->optional(field(columns.sigma_ra));
  const std::optional<double> sigma_dec = values->optional(field(columns.sigma_dec));
  record->sd = radiant_sd(sigma_ra, sigma_dec, record->dec);
  record->vg = values->optional(field(columns.vg));
  record->a = values->optional(field(columns.a));
  record->e = values->required(field(columns.e));
  record->q = values->required(field(columns.q));
  record->incl = values->required(field(columns.incl));
  record->arg_peri = values->required(field(columns.arg_peri));
  record->node = values->required(field(columns.node));
}
