// Synthetic but realistic orbit catalogues for the benchmarks, in the
// summary orbit table layout.
//
// A year of meteor orbits as a camera network records them: a share belongs
// to showers, each active a few days around its peak with orbits close to
// the shower's mean orbit; the rest are sporadic, spread over the year. All
// orbits meet the Earth's orbit (at 1 AU) at a node that the date fixes: Ω
// is the solar longitude of the date (or 180° from it), and ω follows from
// q and e. Inclinations come from the sporadic sources (helion and
// antihelion near the ecliptic, apex retrograde, toroidal) or the shower.
#ifndef DCR_BENCH_CATALOGUE_H_
#define DCR_BENCH_CATALOGUE_H_

#include <cstdint>
#include <string>

struct CatalogueShape {
  int showers = 100;          // parent orbits, one per shower
  long meteors = 100000;      // orbit lines of the list
  double shower_share = 0.4;  // meteors that belong to a shower
  std::uint64_t rng_start = 1;
  // 0: each orbit dated on the day it meets the Earth; 1 ... 365: every
  // line of both files dated on that day of the year instead (its elements
  // unchanged), the worst case of the matching's day windows.
  int single_day = 0;
};

// The parent file ("KIDO-OYA.out"): a header line and one mean orbit per
// shower, IDs like "004GEM".
// The orbit list ("KIDO-ALL.out"): a header line and the meteors in date
// order, IDs like "QZN0A7".
void make_catalogue(const CatalogueShape& shape, std::string* parents,
                    std::string* list);

#endif  // DCR_BENCH_CATALOGUE_H_
