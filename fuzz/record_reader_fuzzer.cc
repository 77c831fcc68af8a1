// The record reader and the field readers on arbitrary bytes, each checked
// against its rules written out plainly here.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Equal to the last bit: 0 and -0 differ, so do two NaNs of other payloads.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool is_sign(char c) { return c == '+' || c == '-'; }

std::string without_blanks(std::string_view field) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text += c;
  }
  return text;
}

// The records of a file: cut at the first Ctrl-Z, split at each LF, a CR
// before the LF dropped; a tail without LF is a record unless it is empty
// or a lone CR.
std::vector<std::string> expected_records(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> records;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string record(bytes.substr(0, lf));
    if (!record.empty() && record.back() == '\r') record.pop_back();
    if (lf == std::string_view::npos) {
      if (!record.empty()) records.push_back(record);
      break;
    }
    records.push_back(record);
    bytes.remove_prefix(lf + 1);
  }
  return records;
}

// An integer field: blanks ignored; empty, or a sign and digits.
bool expected_integer(std::string_view field, int* value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  const std::size_t from = is_sign(text[0]) ? 1 : 0;
  if (from == text.size()) return false;
  for (std::size_t k = from; k < text.size(); ++k) {
    if (!is_digit(text[k])) return false;
  }
  *value = int(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

// A real field: blanks ignored; empty, or a sign, digits with at most one
// point, and an exponent (E, D or Q in either case and an optional sign, or
// a sign alone; then digits); read by strtof.
bool expected_real(std::string_view field, float* value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  std::string number;
  std::size_t k = 0;
  if (is_sign(text[k])) number += text[k++];
  int digits = 0;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (is_digit(text[k])) {
      ++digits;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += text[k];
  }
  if (digits == 0) return false;
  if (k < text.size()) {
    number += 'e';
    if (std::string_view("EeDdQq").find(text[k]) != std::string_view::npos) {
      ++k;
      if (k < text.size() && is_sign(text[k])) number += text[k++];
    } else if (is_sign(text[k])) {
      number += text[k++];
    } else {
      return false;
    }
    if (k == text.size()) return false;
    for (; k < text.size(); ++k) {
      if (!is_digit(text[k])) return false;
      number += text[k];
    }
  }
  *value = std::strtof(number.c_str(), nullptr);
  return true;
}

// The four columns put_value writes for a value that is not negative: the
// exact decimal value of the float rounded half up to hundredths.
std::string expected_shown(float value) {
  if (!std::isfinite(value)) return "****";
  char exact[256];  // every float has a finite decimal expansion
  std::snprintf(exact, sizeof exact, "%.160f", double(value));
  const char* point = std::strchr(exact, '.');
  if (point - exact > 2) return "****";
  int hundredths = std::atoi(exact) * 100 + (point[1] - '0') * 10 +
                   (point[2] - '0');
  if (point[3] >= '5') ++hundredths;
  if (hundredths >= 1000) return "****";
  return {char('0' + hundredths / 100), '.', char('0' + hundredths / 10 % 10),
          char('0' + hundredths % 10)};
}

void check_fields(const LineBuffer& line, const AngleConstants& angles) {
  // The date fields.
  int month = -100, day = -100, expected_month = -100, expected_day = -100;
  const bool month_ok = expected_integer(
      columns(line, kMonthColumn, kDateFieldWidth), &expected_month);
  const bool day_ok = expected_integer(
      columns(line, kDayColumn, kDateFieldWidth), &expected_day);
  const DateRead date = read_month_day(line, &month, &day);
  fuzz_check(date == (!month_ok  ? DateRead::Neither
                      : !day_ok  ? DateRead::MonthOnly
                                 : DateRead::Both),
             "read_month_day status");
  if (month_ok) fuzz_check(month == expected_month, "month");
  if (month_ok && day_ok) {
    fuzz_check(day == expected_day, "day");
    // Whatever the fields hold, the day number stays in range (no overflow).
    const int n = day_number(0, month, day);
    fuzz_check(n > -10000 && n < 10000, "day number");
  }

  // The five element fields.
  float expected[5];
  bool all_ok = true;
  for (int k = 0; k < 5; ++k) {
    const std::string_view field =
        columns(line, kElementColumn + k * kElementWidth, kElementWidth);
    float value = -1;
    const bool ok = read_real_field(field, &value);
    fuzz_check(ok == expected_real(field, &expected[k]), "real field status");
    if (ok) fuzz_check(same_bits(value, expected[k]), "real field value");
    all_ok = all_ok && ok;
  }
  OrbitElements elements;
  fuzz_check(read_elements(line, angles.rad, &elements) == all_ok,
             "read_elements status");
  if (all_ok) {
    const double rad = angles.rad;
    const float want[5] = {expected[0], expected[1],
                           float(double(expected[2]) * rad),
                           float(double(expected[3]) * rad),
                           float(double(expected[4]) * rad)};
    const float got[5] = {elements.e, elements.q, elements.arg_peri,
                          elements.node, elements.incl};
    for (int k = 0; k < 5; ++k)
      fuzz_check(same_bits(want[k], got[k]), "read_elements");
  }

  // put_value on floats made of the line's bytes.
  for (int column = 1; column + 3 <= kLineLength; column += 11) {
    float value;
    std::memcpy(&value, column_ptr(line, column), sizeof value);
    LineBuffer written = line;
    put_value(written, kFirstValueColumn, value);
    fuzz_check(std::memcmp(written.data(), line.data(), kFirstValueColumn - 1) ==
                       0 &&
                   std::memcmp(column_ptr(written, kFirstValueColumn + 4),
                               column_ptr(line, kFirstValueColumn + 4),
                               kLineLength - kFirstValueColumn - 3) == 0,
               "put_value writes only its four columns");
    if (!(value < 0)) {
      fuzz_check(columns(written, kFirstValueColumn, kValueWidth) ==
                     expected_shown(value),
                 "put_value");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> records = expected_records(bytes);
  const AngleConstants angles = make_angle_constants();

  // Pieces smaller and larger than a line, so that records straddle them.
  for (const std::size_t piece : {std::size_t(1), std::size_t(7),
                                  std::size_t(89), std::size_t(90),
                                  RecordReader::kDefaultBufferSize}) {
    std::FILE* file = open_bytes(bytes);
    RecordReader reader(file, piece);
    for (int pass = 0; pass < 2; ++pass) {
      LineBuffer line;
      std::size_t n = 0;
      while (reader.read(line)) {
        fuzz_check(n < records.size(), "more records than expected");
        LineBuffer expected;
        fill_line(expected, records[n]);
        fuzz_check(line == expected, "record bytes");
        if (pass == 0 && piece == 1) check_fields(line, angles);
        ++n;
      }
      fuzz_check(n == records.size(), "fewer records than expected");
      reader.rewind();
    }
    std::fclose(file);
  }

  // Every record written back: without trailing blanks, ended by CR LF.
  MemoryFile out;
  std::string expected_out;
  {
    RecordWriter writer(out.file());
    for (const std::string& record : records) {
      LineBuffer line;
      fill_line(line, record);
      write_trimmed(line, writer);
      std::string kept = record.substr(0, kLineLength);
      kept.erase(kept.find_last_not_of(' ') + 1);
      expected_out += kept + "\r\n";
    }
    fuzz_check(writer.flush(), "flush");
  }
  fuzz_check(out.take() == expected_out, "written records");
  return 0;
}
