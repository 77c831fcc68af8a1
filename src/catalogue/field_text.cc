#include "catalogue/field_text.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length of the run of digits at text[at...].
std::size_t digits_at(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && is_digit(text[at + n])) ++n;
  return n;
}

// True when the text (without its sign) is digits with an optional point,
// at least one digit, and an optional exponent.
bool is_decimal_syntax(std::string_view text) {
  std::size_t at = digits_at(text, 0);
  std::size_t mantissa_digits = at;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = digits_at(text, at + 1);
    mantissa_digits += fraction;
    at += 1 + fraction;
  }
  if (mantissa_digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = digits_at(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

}  // namespace

std::string_view trim(std::string_view field) {
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
  return field;
}

std::vector<std::string_view> split_fields(std::string_view line,
                                           char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t end = line.find(separator);
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return fields;
    line.remove_prefix(end + 1);
  }
}

bool split_csv_row(std::string_view line, std::vector<std::string>* fields) {
  fields->clear();
  std::size_t at = 0;
  for (;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      // a quoted field: up to the quote that is not doubled
      ++at;
      for (;;) {
        if (at >= line.size()) return false;
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field.push_back('"');
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field.push_back(line[at++]);
      }
      if (at < line.size() && line[at] != ',') return false;
    } else {
      const std::size_t end = std::min(line.find(',', at), line.size());
      field.assign(line.substr(at, end - at));
      at = end;
    }
    fields->push_back(std::move(field));
    if (at >= line.size()) return true;
    ++at;  // the comma
  }
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

NumberRead read_number(std::string_view field, double* value) {
  std::string_view text = trim(field);
  if (text.empty() || text == "..." || equal_ignoring_case(text, "None") ||
      equal_ignoring_case(text, "nan"))
    return NumberRead::Missing;
  // from_chars takes a "-" but no "+"
  const bool plus = text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::string_view unsigned_text =
      !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (!is_decimal_syntax(unsigned_text)) return NumberRead::NotANumber;
  double parsed = 0;
  const auto [end, error] = std::from_chars(
      text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size())
    return NumberRead::NotANumber;
  *value = parsed;
  return NumberRead::Number;
}

bool read_whole_number(std::string_view field, long long* value) {
  std::string_view text = trim(field);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::string_view unsigned_text =
      !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (unsigned_text.empty() ||
      digits_at(unsigned_text, 0) != unsigned_text.size())
    return false;
  long long parsed = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

std::string fixed_decimal(double value, int decimals) {
  // The longest: a sign, 309 digits, the point and the decimals.
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  return std::string(text, end);
}

namespace {

// A whole number of 1 to max_digits digits, nothing else.
bool read_digits(std::string_view text, std::size_t max_digits, int* value) {
  if (text.empty() || text.size() > max_digits ||
      digits_at(text, 0) != text.size())
    return false;
  int parsed = 0;
  for (const char c : text) parsed = parsed * 10 + (c - '0');
  *value = parsed;
  return true;
}

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool valid_date(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

}  // namespace

bool read_iso_date(std::string_view text, Moment* when) {
  const std::vector<std::string_view> parts = split_fields(trim(text), '-');
  int year = 0, month = 0, day = 0;
  if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 ||
      parts[2].size() != 2 || !read_digits(parts[0], 4, &year) ||
      !read_digits(parts[1], 2, &month) || !read_digits(parts[2], 2, &day) ||
      !valid_date(year, month, day))
    return false;
  when->year = year;
  when->month = month;
  when->day = day;
  return true;
}

bool read_us_date(std::string_view text, Moment* when) {
  const std::vector<std::string_view> parts = split_fields(trim(text), '/');
  int year = 0, month = 0, day = 0;
  if (parts.size() != 3 || parts[2].size() != 4 ||
      !read_digits(parts[0], 2, &month) || !read_digits(parts[1], 2, &day) ||
      !read_digits(parts[2], 4, &year) || !valid_date(year, month, day))
    return false;
  when->year = year;
  when->month = month;
  when->day = day;
  return true;
}

bool read_clock(std::string_view text, Moment* when) {
  const std::vector<std::string_view> parts = split_fields(trim(text), ':');
  if (parts.size() != 3) return false;
  std::string_view seconds = parts[2];
  const std::size_t point = seconds.find('.');
  if (point != std::string_view::npos) {
    const std::string_view decimals = seconds.substr(point + 1);
    if (digits_at(decimals, 0) != decimals.size()) return false;
    seconds = seconds.substr(0, point);
  }
  int hour = 0, minute = 0, second = 0;
  if (!read_digits(parts[0], 2, &hour) || parts[1].size() != 2 ||
      !read_digits(parts[1], 2, &minute) || seconds.size() != 2 ||
      !read_digits(seconds, 2, &second) || hour > 23 || minute > 59 ||
      second > 60)
    return false;
  when->hour = hour;
  when->minute = minute;
  when->second = second;
  return true;
}

double RecordValues::required(std::string_view field) {
  double value = 0;
  switch (read_number(field, &value)) {
    case NumberRead::Number:
      return value;
    case NumberRead::Missing:
      fail(SkipReason::Missing);
      return 0;
    case NumberRead::NotANumber:
      fail(SkipReason::NotANumber);
      return 0;
  }
  return 0;
}

std::optional<double> RecordValues::optional(std::string_view field) {
  double value = 0;
  switch (read_number(field, &value)) {
    case NumberRead::Number:
      return value;
    case NumberRead::Missing:
      return std::nullopt;
    case NumberRead::NotANumber:
      fail(SkipReason::NotANumber);
      return std::nullopt;
  }
  return std::nullopt;
}

void RecordValues::fail(SkipReason reason) {
  if (!ok_) return;
  ok_ = false;
  reason_ = reason;
}
