// The orbit list of a stream search, held whole: of every orbit line its
// elements with the criteria's terms, its node in degrees as the field
// reads (a realisation turns it with the Sun), its day of the year, its
// line number and its ID. Directive (ZEMLO) lines and every other line that
// is no orbit line are passed over: the criterion of a search is chosen on
// the command line, and all orbit lines form one pool.
#ifndef DCR_STREAMS_STREAM_LIST_H_
#define DCR_STREAMS_STREAM_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "criteria/criteria.h"
#include "orbit_types.h"
#include "util/uninitialized.h"

// What an orbit line gives beside its terms.
struct OrbitLineInfo {
  float node_degrees = 0;  // Ω as the field reads
  std::uint32_t line = 0;  // 1-based line number in the list
  std::int16_t year = 0;   // columns 8-11; 0 when they do not read
  std::array<char, 6> id{};  // columns 1-6
};

struct StreamList {
  std::size_t size = 0;
  Uninitialized<OrbitTerms> terms;   // every term filled (orbit_terms)
  Uninitialized<std::int16_t> day;   // day_number(0, month, day); 0 when
                                     // the date does not read
  Uninitialized<OrbitLineInfo> info;
};

enum class StreamListRead {
  Done,
  Unreadable,  // an orbit line whose elements do not read
  TooLarge,    // 2^31 orbit lines or more
  NoMemory,
};

// Reads every record of the file from its position to its end (by the
// record rules of the runs; a pipe too).
//   *line    the 1-based line of an orbit line that does not read
StreamListRead read_stream_list(std::FILE* file, const AngleConstants& angles,
                                StreamList* list, std::size_t* line);

#endif  // DCR_STREAMS_STREAM_LIST_H_
