#include "table/days.h"

int day_number(int year, int month, int day) {
  constexpr float k04 = 0.4f, k23 = 2.3f, k075 = 0.75f, k1e6 = 1E-6f;
  const int base = 365 * year + day + 31 * (month - 1);
  // Whole years and centuries: the divisions truncate. Converting to int
  // truncates toward zero, as trunc does.
  if (month <= 2) {
    const int centuries = (year - 1) / 100 + 1;
    return base + (year - 1) / 4 -
           int(double(k075) * double(centuries) + double(k1e6));
  }
  const int centuries = year / 100 + 1;
  return base - int(double(k04) * double(month) + double(k23) + double(k1e6)) +
         year / 4 - int(double(k075) * double(centuries) + double(k1e6));
}

int year_wrap(int reference_month, int line_month) {
  if (reference_month == 1 && line_month == 12) return -366;
  if (reference_month == 12 && line_month == 1) return 366;
  return 0;
}
