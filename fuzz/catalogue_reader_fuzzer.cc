// A catalogue reader (the format chosen at build time: DCR_FUZZ_FORMAT) on
// arbitrary bytes: every record read gives one outcome, and every line it
// writes is an orbit line the table readers can read, without a control
// byte that would end or split it for them. Some inputs are read with a
// short longest line, so that lines beyond it come often.
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/line_source.h"
#include "catalogue/table_line.h"
#include "fuzz_support.h"
#include "orbit_types.h"
#include "table/line_format.h"

namespace {

void check_line(const std::string& line) {
  fuzz_check(line.size() == std::size_t(kOrbitLineLength), "78 bytes");
  for (const char byte : line)
    fuzz_check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F,
               "no control byte");
  LineBuffer buffer;
  fill_line(buffer, line);
  fuzz_check(classify_line(buffer) == LineKind::Orbit,
             "an orbit line, decimal points in 51, 57, 65, 71 and 77");
  OrbitElements elements;
  fuzz_check(read_elements(buffer, make_angle_constants().rad, &elements),
             "elements that read");
  int month = 0, day = 0;
  fuzz_check(read_month_day(buffer, &month, &day) == DateRead::Both &&
                 month >= 1 && month <= 12 && day >= 1 && day <= 31,
             "a date");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = open_bytes(bytes);
  if (file == nullptr) return 0;
  MdcChoice choice;
  choice.year = 2000 + int(size % 50);
  choice.all_solutions = size % 3 == 1;
  CatalogueReader reader(CatalogueFormat::DCR_FUZZ_FORMAT, choice);
  const std::size_t max_line = size % 5 == 0 ? 16 + size % 512 : kMaxLineBytes;
  LineSource lines(file, max_line);
  std::vector<ReadOutcome> outcomes;
  std::string line, orbit_line;
  while (lines.next(&line)) {
    const std::size_t before = outcomes.size();
    reader.feed(line, lines.line_number(), &outcomes);
    fuzz_check(outcomes.size() - before <= 1, "at most one outcome a line");
  }
  reader.finish(&outcomes);
  std::fclose(file);
  fuzz_check(!lines.too_long() || size > max_line, "a line too long");
  fuzz_check(outcomes.size() <= std::size_t(lines.line_number()),
             "one outcome a record, and a record a line at most");
  for (const ReadOutcome& outcome : outcomes) {
    fuzz_check(outcome.line >= 1 && outcome.line <= lines.line_number(),
               "the line of a record");
    fuzz_check(!lines.too_long() || outcome.line < lines.line_number(),
               "no record of the line too long");
    if (outcome.ok && format_orbit_line(outcome.record, &orbit_line))
      check_line(orbit_line);
  }
  return 0;
}
