#include "streams/stream_list.h"

#include <cstring>

#include "matching/input_records.h"
#include "table/line_format.h"
#include "util/growing_array.h"

namespace {

// What one orbit line holds before the terms are computed.
struct ReadLine {
  OrbitElements elements;
  std::int16_t day = 0;
  OrbitLineInfo info;
};

}  // namespace

StreamListRead read_stream_list(std::FILE* file, const AngleConstants& angles,
                                StreamList* list, std::size_t* line) {
  InputRecords reader(file);
  if (!reader.ready()) return StreamListRead::NoMemory;
  GrowingArray<ReadLine> lines;
  LineBuffer record;
  std::size_t number = 0;
  while (reader.read(record)) {
    ++number;
    if (classify_line(record, nullptr) != LineKind::Orbit) continue;
    ReadLine r;
    if (!read_elements(record, angles.rad, &r.elements) ||
        !read_real_field(columns(record, kElementColumn + 3 * kElementWidth,
                                 kElementWidth),
                         &r.info.node_degrees)) {
      *line = number;
      return StreamListRead::Unreadable;
    }
    if (number > UINT32_MAX || lines.size() >= (std::size_t(1) << 31))
      return StreamListRead::TooLarge;
    r.info.line = std::uint32_t(number);
    const LineDate date = read_line_date(record);
    if (date.read == DateRead::Both)
      r.day = std::int16_t(date.day_number);
    int year = 0;
    if (read_integer_field(columns(record, 8, 4), &year) && year > 0 &&
        year < 10000)
      r.info.year = std::int16_t(year);
    std::memcpy(r.info.id.data(), record.data(), r.info.id.size());
    if (!lines.push_back(r)) return StreamListRead::NoMemory;
  }
  list->size = lines.size();
  if (!list->terms.reset(list->size) || !list->info.reset(list->size) ||
      !list->day.reset(list->size))
    return StreamListRead::NoMemory;
  for (std::size_t k = 0; k < list->size; ++k) {
    list->terms[k] = orbit_terms(lines[k].elements, angles);
    list->info[k] = lines[k].info;
    list->day[k] = lines[k].day;
  }
  return StreamListRead::Done;
}
