// The export on arbitrary bytes: each orbit line gives one CSV row of 20
// cells in UTF-8 without a control byte, whatever the table holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/field_text.h"
#include "catalogue/table_export.h"
#include "fuzz_support.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// True when the text is well-formed UTF-8.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length =
        lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                                : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = open_bytes(bytes);
  if (file == nullptr) return 0;
  RecordReader table(file);
  bool has_orbit_line = false;
  const std::optional<TableKind> kind = find_table_kind(table, &has_orbit_line);
  fuzz_check(has_orbit_line || !kind, "a kind only from an orbit line");
  table.rewind();
  CsvExport csv(kind.value_or(size % 2 == 0 ? TableKind::Annotated
                                            : TableKind::TwoFile));
  const std::size_t columns = split_fields(kCsvHeader, ',').size();
  LineBuffer line;
  std::vector<std::string> cells;
  while (table.read(line)) {
    const bool orbit = classify_line(line) == LineKind::Orbit;
    const std::optional<std::string> row = csv.take(line);
    fuzz_check(orbit == row.has_value(), "a row for each orbit line");
    if (!row) continue;
    fuzz_check(is_utf8(*row), "UTF-8");
    for (const char byte : *row)
      fuzz_check(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F,
                 "no control byte");
    fuzz_check(split_csv_row(*row, &cells) && cells.size() == columns,
               "20 cells");
  }
  std::fclose(file);
  return 0;
}
