// Fields of catalogue rows: trimming, splitting, and numbers read and
// written without the locale.
#ifndef DCR_CATALOGUE_FIELD_TEXT_H_
#define DCR_CATALOGUE_FIELD_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"

// The field without blanks, tabs and CRs at either end.
std::string_view trim(std::string_view field);

// Splits at every separator: n separators give n + 1 fields, untrimmed.
std::vector<std::string_view> split_fields(std::string_view line,
                                           char separator);

// Splits one CSV row at commas. A field in double quotes may hold commas,
// and "" inside it is one quote; the quotes are not part of the field.
//   returns false for a quote that does not close, or text after the
//   closing quote of a field
[[nodiscard]] bool split_csv_row(std::string_view line,
                                 std::vector<std::string>* fields);

// True when a and b differ at most in the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// What a numeric field held.
enum class NumberRead {
  Number,      // *value is set
  Missing,     // blank, or a marker of a missing value: None, nan, ...
  NotANumber,  // anything else; *value is untouched
};

// Reads a decimal number into the nearest double (std::from_chars: correctly
// rounded, no locale). Blanks around it are ignored. The text must be an
// optional sign ("+" too), digits with an optional ".", at least one digit,
// and an optional exponent (e or E, an optional sign, digits).
// Notes:
//   1) "None", "nan" (in any case) and "..." are the missing markers of the
//      GMN summaries; an empty field is missing too.
//   2) "inf", "Inf.", "(2.5)", "0x1p3", "1e", "." and "1,5" are not numbers;
//      nor is a number beyond the range of a double ("1e999", "1e-999").
[[nodiscard]] NumberRead read_number(std::string_view field, double* value);

// Reads a whole number: blanks around it ignored, an optional sign, digits.
//   returns false for anything else, or beyond the range of long long
[[nodiscard]] bool read_whole_number(std::string_view field, long long* value);

// The decimal of a finite value with `decimals` digits after the point,
// correctly rounded from its binary value, exact halves to even: what
// glibc's printf("%.*f") gives (std::to_chars, the same on every platform;
// MinGW's printf rounds otherwise).
// Examples: (0.125, 2) -> "0.12", (0.375, 2) -> "0.38", (2.5, 0) -> "2",
//   (0.15, 1) -> "0.1" (0.15 is stored below), (-0.04, 1) -> "-0.0".
std::string fixed_decimal(double value, int decimals);

// Reads a date "YYYY-MM-DD" (ISO 8601) into the date of *when.
//   returns false for another form or a day the month does not have
[[nodiscard]] bool read_iso_date(std::string_view text, Moment* when);

// Reads a date "M/D/YYYY" (months and days of one or two digits).
[[nodiscard]] bool read_us_date(std::string_view text, Moment* when);

// Reads a time of day "h:mm:ss" with optional decimals of the second into
// the time of *when; the decimals are dropped (truncated, not rounded).
//   returns false for another form, hours from 24, minutes from 60, seconds
//   beyond 60 (a leap second)
[[nodiscard]] bool read_clock(std::string_view text, Moment* when);

// Reads the values of one record; the first value that fails decides why
// the record is skipped.
class RecordValues {
 public:
  // A value the table line needs: a missing one skips the record (Missing).
  double required(std::string_view field);
  // A value the line can do without: missing gives no value ("-").
  std::optional<double> optional(std::string_view field);
  // Marks the record as skipped for the reason, unless it is already.
  void fail(SkipReason reason);

  bool ok() const { return ok_; }
  SkipReason reason() const { return reason_; }

 private:
  bool ok_ = true;
  SkipReason reason_ = SkipReason::Malformed;
};

#endif  // DCR_CATALOGUE_FIELD_TEXT_H_
