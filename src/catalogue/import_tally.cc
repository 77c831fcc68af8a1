#include "catalogue/import_tally.h"

#include <utility>

void ImportTally::skip(SkipReason reason, std::string where) {
  Skips& skips_of_reason = skips[std::size_t(reason)];
  ++skips_of_reason.count;
  if (skips_of_reason.first.size() < kPlacesNamed)
    skips_of_reason.first.push_back(std::move(where));
}

long ImportTally::skipped() const {
  long total = 0;
  for (const Skips& s : skips) total += s.count;
  return total;
}
