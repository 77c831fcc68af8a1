// dcr_criteria_bits: the criteria of every pair of orbits in the tables, as a
// digest of their float bits, one line per reference orbit:
//   reference_index  digest of every criterion of the table
//                    (criteria/criterion_table.h) against every orbit
// Built for Linux and for Windows, the two must print the same lines. sin,
// cos, tan, atan, asin and acos come from different libraries there (glibc;
// MinGW-w64's x87 code and msvcrt.dll) and differ in the last bits of many
// double results; the tables stay equal only while no such difference moves
// the rounding of a stored float. The tables print two decimals and hide
// most moves; this compares every value bit for bit.
// usage: dcr_criteria_bits TABLE...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "criteria/criteria.h"
#include "criteria/criterion_table.h"
#include "platform/file_system.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// FNV-1a over the bytes of each value.
struct Digest {
  std::uint64_t state = 0xcbf29ce484222325u;
  void add(float value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char byte : bytes) {
      state ^= byte;
      state *= 0x100000001b3u;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  set_binary_console();  // LF line ends on both systems
  const AngleConstants angles = make_angle_constants();
  std::vector<OrbitTerms> orbits;
  for (int k = 1; k < argc; ++k) {
    std::FILE* file = open_for_reading(argv[k]);
    if (file == nullptr) {
      std::fprintf(stderr, "cannot open %s\n", argv[k]);
      return 1;
    }
    RecordReader reader(file);
    LineBuffer line;
    OrbitElements elements;
    while (reader.read(line)) {
      if (classify_line(line) == LineKind::Orbit &&
          read_elements(line, angles.rad, &elements))
        orbits.push_back(orbit_terms(elements, angles));
    }
    std::fclose(file);
  }
  std::printf("%zu orbits\n", orbits.size());
  for (std::size_t r = 0; r < orbits.size(); ++r) {
    Digest digest;
    for (const OrbitTerms& current : orbits) {
      for (const CriterionRow& row : kCriteria)
        digest.add(row.value(orbits[r], current, angles));
    }
    std::printf("%zu %016llx\n", r, static_cast<unsigned long long>(digest.state));
  }
  return 0;
}
