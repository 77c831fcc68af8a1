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
#include "support/plain_rules.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// Equal to the last bit: 0 and -0 differ, so do two NaNs of other payloads.
bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void check_fields(const LineBuffer& line, const AngleConstants& angles) {
  // The date fields.
  int month = -100, day = -100, expected_month = -100, expected_day = -100;
  const bool month_ok = plain_integer_field(
      columns(line, kMonthColumn, kDateFieldWidth), &expected_month);
  const bool day_ok = plain_integer_field(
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
    fuzz_check(ok == plain_real_field(field, &expected[k]), "real field status");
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
                     plain_shown(value),
                 "put_value");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> records = plain_records(bytes);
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
