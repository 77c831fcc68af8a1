#include "table/element_reader.h"

#include "table/line_format.h"

namespace {

constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// One 6-column field: blanks anywhere, then [sign] digits [. digits] with at
// least one digit.
bool read_common_field(const char* field, float* value) {
  int k = 0;
  while (k < kElementWidth && field[k] == ' ') ++k;
  bool negative = false;
  if (k < kElementWidth && (field[k] == '-' || field[k] == '+')) {
    negative = field[k] == '-';
    ++k;
  }
  long digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; k < kElementWidth; ++k) {
    const char c = field[k];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + (c - '0');
      ++count;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ' ') {
      return false;
    }
  }
  if (count == 0) {
    // A blank field reads as 0; a sign or a point alone is left to
    // read_elements, which refuses it.
    for (int j = 0; j < kElementWidth; ++j)
      if (field[j] != ' ') return false;
    *value = 0;
    return true;
  }
  const float v = float(double(digits) / kPowersOfTen[decimals]);
  *value = negative ? -v : v;
  return true;
}

}  // namespace

bool read_common_elements(const LineBuffer& line, float rad,
                          OrbitElements* elements) {
  float v[5];
  for (int k = 0; k < 5; ++k) {
    if (!read_common_field(column_ptr(line, kElementColumn + k * kElementWidth),
                           &v[k]))
      return false;
  }
  elements->e = v[0];
  elements->q = v[1];
  elements->arg_peri = float(double(v[2]) * double(rad));
  elements->node = float(double(v[3]) * double(rad));
  elements->incl = float(double(v[4]) * double(rad));
  return true;
}
