// The fixed-column layout of the summary orbit table, and the readers and
// writers of its fields.
//
//          1         2         3         4         5         6         7
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789
//   ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     ω    Ω     i
// QZNI11 19921230 180111 193.0  14.5 2.3 58.0 1.05 0.119 0.921 246.3 279.4 143.4
//
//  1-6   meteor ID             copied as the reference ID
//  12-13 month, 14-15 day      the date (8-15 is YYYYMMDD)
//  40-43 VG                    overwritten with the first criterion value
//  45-48 a                     overwritten with the second criterion value
//  49-54 e, 55-60 q, 61-66 ω, 67-72 Ω, 73-78 i
//                              the elements, decimal points in 51, 57, 65,
//                              71 and 77; angles in degrees
//
// The text is code page 932 and never decoded: ω is the two bytes 83 D6 and
// Ω is 83 B6, so a double-byte character takes two columns.
#ifndef DCR_TABLE_LINE_FORMAT_H_
#define DCR_TABLE_LINE_FORMAT_H_

#include <cstddef>
#include <string_view>

#include "criteria/criterion_table.h"
#include "orbit_types.h"
#include "table/days.h"  // day_number and the year wrap

inline constexpr int kIdColumn = 1, kIdWidth = 6;
inline constexpr int kMonthColumn = 12, kDayColumn = 14, kDateFieldWidth = 2;
inline constexpr int kFirstValueColumn = 40, kSecondValueColumn = 45;
inline constexpr int kValueWidth = 4;
inline constexpr int kElementColumn = 49, kElementWidth = 6;  // e, q, ω, Ω, i
inline constexpr int kDecimalPointColumns[] = {51, 57, 65, 71, 77};
inline constexpr int kLabelLineLength = 48;

// A pointer to 1-based column `column` of the line.
inline char* column_ptr(LineBuffer& line, int column) {
  return line.data() + (column - 1);
}
inline const char* column_ptr(const LineBuffer& line, int column) {
  return line.data() + (column - 1);
}
// The bytes of columns column ... column+width-1.
inline std::string_view columns(const LineBuffer& line, int column, int width) {
  return {column_ptr(line, column), static_cast<std::size_t>(width)};
}

// A line of blanks.
LineBuffer blank_line();

// Fills the line from a record: its first 89 bytes, padded with blanks.
void fill_line(LineBuffer& line, std::string_view record);

// The kind of a line; for a directive also its number in kDirectives
// (criteria/criterion_table.h). Tests in this order:
//   1) directive: columns 1-10 are the text of a directive row:
//      "ZEMLO     ", "ZEMLO=D   ", "ZEMLO=D'  ", "ZEMLO=D'10", "ZEMLO=S   "
//      (case significant)
//   2) header: columns 44-78 are the labels "   a    e ... i" and a blank,
//      or columns 1-13 are "  ID     DATE"
//   3) orbit: "." in each of columns 51, 57, 65, 71 and 77
//   4) other: anything else, empty lines included
LineKind classify_line(const LineBuffer& line, int* directive = nullptr);

// Reads an integer field. Blanks are ignored; what is left must be empty
// (reads 0) or an optional sign and one or more digits.
//   returns false for anything else; *value is then untouched
[[nodiscard]] bool read_integer_field(std::string_view field, int* value);

// Reads a real field into the nearest float. Blanks are ignored; what is left
// must be empty (reads 0), or an optional sign, digits with an optional ".",
// at least one digit, and an optional exponent: E, D or Q in either case with
// an optional sign and digits, or a sign alone and digits ("1.5+3" is 1500).
//   returns false for anything else ("." alone too); *value is then untouched
// Notes:
//   1) The value is rounded once, decimal to float, as strtof does; going
//      through double would round twice.
//   2) A number beyond the float range reads as an infinity, as strtof gives.
//   3) A plain decimal (a sign, up to eight digits, one point: nearly every
//      field of a table) takes a quick path to the same float. Its digits
//      form an integer m < 10^8, exact in double, and its value is
//      x = m / 10^k with k <= 8; the double quotient is correctly rounded,
//      within 2^-53 * x of x. A point halfway between two floats is
//      P * 2^j, P an odd integer below 2^25. Unless x is such a point (and
//      then the quotient is exact), x lies farther than 2^-52 * x from it:
//      for j >= 0 at least 10^-k away, which is 1/m of x; for j < 0 at least
//      2^j / 10^k away, which is more than x / (2^25 * 10^k) as x < 2^(25+j)
//      near the point, and 2^25 * 10^8 < 2^52. So the quotient lies on the
//      side of every halfway point that x lies on, and rounding it to float
//      rounds x as strtof does.
[[nodiscard]] bool read_real_field(std::string_view field, float* value);

// What read_month_day delivered of the date of a line.
enum class DateRead {
  Both,       // month and day
  MonthOnly,  // the day field is unreadable; the month was still read
  Neither,    // the month field is unreadable; nothing was read
};

// Reads the month (columns 12-13) and the day (14-15) of an orbit line.
[[nodiscard]] DateRead read_month_day(const LineBuffer& line, int* month,
                                      int* day);

// The date of an orbit line.
struct LineDate {
  DateRead read = DateRead::Neither;
  int month = 0;       // when read is not Neither
  int day_number = 0;  // day_number(0, month, day) when read is Both
};
// Reads it: read_month_day, and day_number of a date that reads.
LineDate read_line_date(const LineBuffer& line);

// Reads e, q, ω, Ω and i from columns 49-78; the angles are converted to
// radians with `rad` and stored as float.
//   returns false when a field is not a number (a fatal input error)
[[nodiscard]] bool read_elements(const LineBuffer& line, float rad,
                                 OrbitElements* elements);

// Writes value into columns first_column ... first_column+3 as "d.dd".
// Notes:
//   1) The rounding works on the exact value of the float, halves up:
//      0.125 -> "0.13" (printf gives 0.12), 0.015 (stored below) -> "0.01".
//   2) From 9.995 up the value rounds to 10.00, which does not fit: "****".
//      An infinity or a NaN also gives "****".
void put_value(LineBuffer& line, int first_column, float value);

// The length of the line without trailing blanks (0 for a blank line).
int trimmed_length(const LineBuffer& line);

#endif  // DCR_TABLE_LINE_FORMAT_H_
