#include "catalogue/table_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "catalogue/field_text.h"

// "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     ω    Ω     i"
const std::string_view kTableHeaderLine =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

namespace {

// Writes text at the right of columns first ... first+width-1 (1-based).
void put_right(std::string& line, int first, int width, std::string_view text) {
  const std::size_t end = std::size_t(first - 1) + std::size_t(width);
  std::copy(text.begin(), text.end(), line.begin() + std::ptrdiff_t(end - text.size()));
}

// An optional value with the first of the decimals that fits the width; "-"
// when absent, asterisks when nothing fits.
void put_optional(std::string& line, int first, int width,
                  const std::optional<double>& value,
                  std::initializer_list<int> decimals) {
  if (!value) {
    put_right(line, first, width, "-");
    return;
  }
  if (std::isfinite(*value)) {
    for (const int d : decimals) {
      const std::string text = fixed_decimal(*value, d);
      if (text.size() <= std::size_t(width)) {
        put_right(line, first, width, text);
        return;
      }
    }
  }
  put_right(line, first, width, std::string(std::size_t(width), '*'));
}

// SD: one decimal without the leading zero (" .4"), whole degrees from 9.95.
void put_sd(std::string& line, const std::optional<double>& sd) {
  if (sd && std::isfinite(*sd)) {
    std::string text = fixed_decimal(*sd, 1);
    if (text.starts_with("0.")) text.erase(0, 1);
    if (text.size() <= 3) {
      put_right(line, 36, 3, text);
      return;
    }
  }
  put_optional(line, 36, 3, sd, {0});
}

// e or q: from 0 up to 9.9995 (excluded), which rounds to 10.000 and would
// move the decimal point out of its column.
bool put_distance(std::string& line, int first, double value) {
  if (!std::isfinite(value) || value < 0) return false;
  const std::string text = fixed_decimal(value + 0.0, 3);  // -0 becomes 0
  if (text.size() > 5) return false;
  put_right(line, first, 6, text);
  return true;
}

// ω or Ω, reduced to [0, 360); 359.96 rounds to 360.0, written as 0.0.
bool put_longitude(std::string& line, int first, double degrees) {
  if (!std::isfinite(degrees)) return false;
  double reduced = std::fmod(degrees, 360.0);
  if (reduced < 0) reduced += 360.0;
  if (reduced >= 360.0) reduced = 0;  // a tiny negative plus 360
  std::string text = fixed_decimal(reduced + 0.0, 1);
  if (text == "360.0") text = "0.0";
  put_right(line, first, 6, text);
  return true;
}

bool put_inclination(std::string& line, double degrees) {
  if (!std::isfinite(degrees)) return false;
  const std::string text = fixed_decimal(degrees, 1);
  if (text.size() > 6) return false;
  put_right(line, 73, 6, text);
  return true;
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string visible(text);
  for (char& byte : visible)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  return visible;
}

bool format_orbit_line(const CatalogueRecord& record, std::string* line) {
  std::string& text = *line;
  text.assign(kOrbitLineLength, ' ');
  text.replace(0, 6, visible_text(record.id + "      ").substr(0, 6));
  const Moment& m = record.when;
  char date_time[24];
  std::snprintf(date_time, sizeof date_time, "%04d%02d%02d %02d%02d%02d",
                m.year % 10000, m.month % 100, m.day % 100, m.hour % 100,
                m.minute % 100, m.second % 100);
  text.replace(7, 15, date_time);
  put_optional(text, 24, 5, record.ra, {1});
  put_optional(text, 30, 5, record.dec, {1});
  put_sd(text, record.sd);
  put_optional(text, 40, 4, record.vg, {1});
  put_optional(text, 45, 4, record.a, {2, 1, 0});
  return put_distance(text, 49, record.e) && put_distance(text, 55, record.q) &&
         put_longitude(text, 61, record.arg_peri) &&
         put_longitude(text, 67, record.node) &&
         put_inclination(text, record.incl);
}
