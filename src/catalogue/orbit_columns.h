// Where the rows of a catalogue with named columns (GMN, CAMS) hold the
// quantities of an orbit line, and their reading.
#ifndef DCR_CATALOGUE_ORBIT_COLUMNS_H_
#define DCR_CATALOGUE_ORBIT_COLUMNS_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"
#include "catalogue/field_text.h"

// Column indices, -1 where the catalogue has no such column.
struct OrbitColumns {
  int ra = -1, sigma_ra = -1, dec = -1, sigma_dec = -1, vg = -1, a = -1;
  int e = -1, q = -1, incl = -1, arg_peri = -1, node = -1;

  // True when every element has its column.
  bool has_elements() const;

  // Finds the sigmas of RA and Dec: the column right after each when its
  // name is "+/-".
  void find_sigmas(const std::vector<std::string>& names);

  // How many fields a row needs for these columns and the others.
  std::size_t fields_needed(std::initializer_list<int> others) const;
};

// Reads the radiant, its SD, VG, a and the elements from the fields of a row
// (enough of them) into the record; the first value that fails skips it.
void read_orbit_columns(const OrbitColumns& columns,
                        const std::vector<std::string_view>& fields,
                        RecordValues* values, CatalogueRecord* record);

#endif  // DCR_CATALOGUE_ORBIT_COLUMNS_H_
