// The orbit-table line of a catalogue record: the fixed columns every run of
// the tool reads, with the column-header line that heads an imported table.
//
//          1         2         3         4         5         6         7
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789
//   ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     ω    Ω     i
// 004GEM 20181213 080826 112.5  32.1   - 34.5 1.35 0.898 0.137 324.9 261.0  23.2
//
//  1-6   ID                  8-15  date YYYYMMDD     17-22 UT hhmmss
//  24-28 RA, 30-34 Dec       %5.1f
//  36-38 SD                  %3.1f without its leading 0 (" .4"); %3.0f where
//                            that does not fit (from 9.95 on)
//  40-43 VG                  %4.1f
//  45-48 a                   %4.2f, %4.1f or %4.0f: the first that fits
//  49-54 e, 55-60 q          %6.3f, decimal points in 51 and 57
//  61-66 ω, 67-72 Ω, 73-78 i %6.1f, decimal points in 65, 71 and 77; ω and Ω
//                            reduced to [0, 360)
//
// Every number is the correctly rounded decimal of the record's double,
// exact halves to even (field_text.h, fixed_decimal). A value the record
// lacks is "-" at the right of its columns; RA, Dec, SD, VG or a too large
// for its columns fills them with asterisks, as a criterion value of 10 or
// more does in the annotated tables.
#ifndef DCR_CATALOGUE_TABLE_LINE_H_
#define DCR_CATALOGUE_TABLE_LINE_H_

#include <string>
#include <string_view>

#include "catalogue/catalogue_record.h"

// The column-header line of the tables, code page 932 (ω is 83 D6, Ω 83 B6).
extern const std::string_view kTableHeaderLine;

inline constexpr int kOrbitLineLength = 78;

// The text with every control byte (below 20 hex, and 7F) made "?": what a
// table or a map takes of a source's names, so that no reader of it stops
// early (a Ctrl-Z byte ends a table) or sees a record split.
std::string visible_text(std::string_view text);

// Writes the 78-byte orbit line of the record into *line; the ID's control
// bytes made "?" (visible_text).
//   returns false, with *line unspecified, when the record cannot be written:
//   e or q negative or 10 or more once rounded, i too wide for its columns,
//   or an element that is not finite
[[nodiscard]] bool format_orbit_line(const CatalogueRecord& record,
                                     std::string* line);

#endif  // DCR_CATALOGUE_TABLE_LINE_H_
