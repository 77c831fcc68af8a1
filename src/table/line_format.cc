#include "table/line_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>


LineBuffer blank_line() {
  LineBuffer line;
  line.fill(' ');
  return line;
}

void fill_line(LineBuffer& line, std::string_view record) {
  const std::size_t n = std::min(record.size(), line.size());
  std::memcpy(line.data(), record.data(), n);
  std::memset(line.data() + n, ' ', line.size() - n);
}

namespace {

// The directives are padded to their 10 columns.
constexpr int kDirectiveWidth = 10;

// Columns 44-78 of a header line: "   a    e     q     ω    Ω     i" and one
// blank; ω is 83 D6 and Ω is 83 B6.
constexpr std::string_view kHeaderLabels =
    "   a    e     q     \x83\xd6    \x83\xb6     i ";
constexpr int kHeaderLabelsColumn = 44;
constexpr std::string_view kHeaderStart = "  ID     DATE";

// The field with its blanks removed, or false when it does not fit `out`.
bool squeeze_blanks(std::string_view field, char* out, std::size_t size,
                    std::size_t* length) {
  std::size_t n = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (n == size) return false;
    out[n++] = c;
  }
  *length = n;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

// The general reader: the field as the converter reads it, mantissa and
// exponent (see read_real_field).
bool read_general_real(std::string_view field, float* value) {
  // The field rewritten for the converter: mantissa, then "e" and the
  // exponent. A 6-column field never needs more than 8 bytes.
  char text[24];
  std::size_t n = 0;
  if (!squeeze_blanks(field, text, 16, &n)) return false;
  if (n == 0) {
    *value = 0;
    return true;
  }
  std::size_t k = 0;
  const bool negative = text[0] == '-';
  if (is_sign(text[0])) ++k;
  const std::size_t mantissa_from = k;
  int digits = 0;
  bool point = false;
  for (; k < n; ++k) {
    if (is_digit(text[k])) {
      ++digits;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  char number[24];
  std::size_t m = 0;
  for (std::size_t j = mantissa_from; j < k; ++j) number[m++] = text[j];
  if (k < n) {
    // The exponent: a letter and an optional sign, or a sign alone.
    const char c = text[k];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++k;
      if (k < n && is_sign(text[k])) number[m++] = 'e', number[m++] = text[k++];
      else number[m++] = 'e';
    } else if (is_sign(c)) {
      number[m++] = 'e';
      number[m++] = text[k++];
    } else {
      return false;
    }
    if (k == n) return false;
    for (; k < n; ++k) {
      if (!is_digit(text[k])) return false;
      number[m++] = text[k];
    }
  }
  float v = 0;
  const auto [end, error] =
      std::from_chars(number, number + m, v, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Beyond the float range: strtof gives the infinity or the rounded
    // subnormal that a correctly rounding reader must give.
    number[m] = '\0';
    v = std::strtof(number, nullptr);
  } else if (error != std::errc() || end != number + m) {
    return false;
  }
  *value = negative ? -v : v;
  return true;
}

}  // namespace

LineKind classify_line(const LineBuffer& line, int* directive) {
  const std::string_view start = columns(line, 1, kDirectiveWidth);
  for (int m = 0; m < kDirectiveCount; ++m) {
    if (start == kDirectives[m].text) {
      if (directive != nullptr) *directive = m;
      return LineKind::Directive;
    }
  }
  if (columns(line, kHeaderLabelsColumn, int(kHeaderLabels.size())) ==
          kHeaderLabels ||
      columns(line, 1, int(kHeaderStart.size())) == kHeaderStart) {
    return LineKind::Header;
  }
  for (int c : kDecimalPointColumns) {
    if (*column_ptr(line, c) != '.') return LineKind::Other;
  }
  return LineKind::Orbit;
}

bool read_integer_field(std::string_view field, int* value) {
  char text[16];
  std::size_t n = 0;
  if (!squeeze_blanks(field, text, sizeof text, &n)) return false;
  if (n == 0) {
    *value = 0;
    return true;
  }
  std::size_t digits_from = is_sign(text[0]) ? 1 : 0;
  if (digits_from == n) return false;
  int v = 0;
  for (std::size_t k = digits_from; k < n; ++k) {
    if (!is_digit(text[k])) return false;
    v = v * 10 + (text[k] - '0');  // fields are 2 columns wide: no overflow
  }
  *value = text[0] == '-' ? -v : v;
  return true;
}

// 10^k for the fraction digits of a plain decimal (at most eight digits).
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                   1e5, 1e6, 1e7, 1e8};
constexpr int kPlainDigits = 8;

// read_real_field on `width` bytes: inline, so that the reading of the
// element fields of a line is unrolled for their fixed width.
inline bool read_real(const char* field, std::size_t width, float* value) {
  // The quick path, for nearly every field of a table: blanks anywhere, a
  // sign before anything else, digits and one point; up to eight digits.
  // Anything else (an exponent, more digits, a sign or a point alone) goes
  // to the general reader, which reads or refuses it.
  std::uint32_t m = 0;  // the digits (wrapping past nine: then not used)
  int digits = 0, fraction_digits = 0;
  bool point = false, negative = false, started = false;
  for (std::size_t k = 0; k < width; ++k) {
    const char c = field[k];
    const unsigned digit = unsigned(static_cast<unsigned char>(c)) - '0';
    if (digit < 10) {
      m = m * 10 + digit;
      ++digits;
      fraction_digits += int(point);
      started = true;
    } else if (c == ' ') {
      // blanks are ignored anywhere
    } else if (c == '.' && !point) {
      point = started = true;
    } else if (is_sign(c) && !started) {
      negative = c == '-';
      started = true;
    } else {
      return read_general_real({field, width}, value);
    }
  }
  if (!started) {
    *value = 0;  // a blank field
    return true;
  }
  if (digits == 0 || digits > kPlainDigits)
    return read_general_real({field, width}, value);
  const float v = float(double(m) / kPowersOfTen[fraction_digits]);
  *value = negative ? -v : v;
  return true;
}

bool read_real_field(std::string_view field, float* value) {
  return read_real(field.data(), field.size(), value);
}

DateRead read_month_day(const LineBuffer& line, int* month, int* day) {
  if (!read_integer_field(columns(line, kMonthColumn, kDateFieldWidth), month))
    return DateRead::Neither;
  if (!read_integer_field(columns(line, kDayColumn, kDateFieldWidth), day))
    return DateRead::MonthOnly;
  return DateRead::Both;
}

LineDate read_line_date(const LineBuffer& line) {
  LineDate date;
  int day = 0;
  date.read = read_month_day(line, &date.month, &day);
  if (date.read == DateRead::Both)
    date.day_number = day_number(0, date.month, day);
  return date;
}

bool read_elements(const LineBuffer& line, float rad, OrbitElements* elements) {
  float v[5];
  for (int k = 0; k < 5; ++k) {
    if (!read_real(column_ptr(line, kElementColumn + k * kElementWidth),
                   kElementWidth, &v[k]))
      return false;
  }
  elements->e = v[0];
  elements->q = v[1];
  elements->arg_peri = float(double(v[2]) * double(rad));
  elements->node = float(double(v[3]) * double(rad));
  elements->incl = float(double(v[4]) * double(rad));
  return true;
}

void put_value(LineBuffer& line, int first_column, float value) {
  char* field = column_ptr(line, first_column);
  // value*100 is exact in double (24 + 7 bits), so the half-up rounding
  // below sees the exact value of the float.
  const double hundredths = double(value) * 100.0;
  if (!(hundredths < 999.5) || hundredths < 0) {
    // 10.00 and more, an infinity or a NaN (the criteria give no negatives).
    std::memcpy(field, "****", kValueWidth);
    return;
  }
  // Truncating the non-negative value is its floor.
  int n = int(hundredths);
  if (hundredths - double(n) >= 0.5) ++n;
  field[0] = char('0' + n / 100);
  field[1] = '.';
  field[2] = char('0' + n / 10 % 10);
  field[3] = char('0' + n % 10);
}

int trimmed_length(const LineBuffer& line) {
  int n = kLineLength;
  while (n > 0 && line[std::size_t(n - 1)] == ' ') --n;
  return n;
}
