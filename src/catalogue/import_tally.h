// The records of an import and what became of them, for its summary
// (message::imported, messages/messages.h).
#ifndef DCR_CATALOGUE_IMPORT_TALLY_H_
#define DCR_CATALOGUE_IMPORT_TALLY_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/catalogue_record.h"

// How many places the summary names for each reason.
inline constexpr std::size_t kPlacesNamed = 3;

struct ImportTally {
  struct Skips {
    long count = 0;
    std::vector<std::string> first;  // where the first few were: "file:line"
  };

  // Counts a record skipped for the reason at `where`.
  void skip(SkipReason reason, std::string where);
  long skipped() const;

  long read = 0;
  long written = 0;
  std::array<Skips, kSkipReasonCount> skips;
};

#endif  // DCR_CATALOGUE_IMPORT_TALLY_H_
