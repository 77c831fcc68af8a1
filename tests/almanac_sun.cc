#include "almanac_sun.h"

#include <cmath>

double almanac_sun_longitude(double julian_day) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  const double n = julian_day - 2451545.0;
  const double mean_longitude = 280.460 + 0.9856474 * n;
  const double mean_anomaly = (357.528 + 0.9856003 * n) * kDegree;
  const double of_date = mean_longitude + 1.915 * std::sin(mean_anomaly) +
                         0.020 * std::sin(2 * mean_anomaly);
  // the apparent longitude, less the aberration (-20.5"): the geometric one
  const double geometric = of_date + 20.5 / 3600.0;
  const double j2000 = geometric - 50.29 / 3600.0 * (n / 365.25);
  return std::fmod(std::fmod(j2000, 360.0) + 360.0, 360.0);
}

double almanac_julian_day(int year, int month, int day, int hour, int minute,
                          int second) {
  // the day number at noon, in integer arithmetic (truncating division)
  const long y = year, m = month, d = day;
  const long noon = d - 32075 + 1461 * (y + 4800 + (m - 14) / 12) / 4 +
                    367 * (m - 2 - (m - 14) / 12 * 12) / 12 -
                    3 * ((y + 4900 + (m - 14) / 12) / 100) / 4;
  return double(noon) - 0.5 + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}
