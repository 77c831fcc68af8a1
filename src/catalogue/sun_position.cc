#include "catalogue/sun_position.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kJ2000 = 2451545.0;          // 2000 January 1.5
constexpr double kDaysPerCentury = 36525.0;
constexpr double kMeanMotion = 0.98564736;    // degrees per day

double reduce_degrees(double degrees) {
  const double reduced = std::fmod(degrees, 360.0);
  return reduced < 0 ? reduced + 360.0 : reduced;
}

}  // namespace

SunPosition sun_position(double julian_day) {
  const double t = (julian_day - kJ2000) / kDaysPerCentury;
  // geometric mean longitude and mean anomaly (25.2, 25.3)
  const double mean_longitude = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const double mean_anomaly = 357.52911 + 35999.05029 * t - 0.0001537 * t * t;
  // eccentricity of the Earth's orbit (25.4)
  const double eccentricity = 0.016708634 - 0.000042037 * t - 0.0000001267 * t * t;
  // equation of centre
  const double m = mean_anomaly * kDegree;
  const double centre =
      (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) +
      (0.019993 - 0.000101 * t) * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
  // true longitude, of the equinox of the date, then of J2000
  const double years_since_2000 = t * 100.0;
  const double longitude = mean_longitude + centre - 0.01397 * years_since_2000;
  // radius vector (25.5)
  const double true_anomaly = (mean_anomaly + centre) * kDegree;
  const double distance = 1.000001018 * (1 - eccentricity * eccentricity) /
                          (1 + eccentricity * std::cos(true_anomaly));
  return {reduce_degrees(longitude), distance};
}

double julian_day(int year, int month, int day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const double a = std::floor(year / 100.0);
  const double b = 2 - a + std::floor(a / 4);
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) +
         day + b - 1524.5;
}

Moment moment_of(double julian_day) {
  const double z = std::floor(julian_day + 0.5);
  const double fraction = julian_day + 0.5 - z;
  const double alpha = std::floor((z - 1867216.25) / 36524.25);
  const double a = z + 1 + alpha - std::floor(alpha / 4);
  const double b = a + 1524;
  const double c = std::floor((b - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  Moment moment;
  moment.day = int(b - d - std::floor(30.6001 * e));
  moment.month = int(e < 14 ? e - 1 : e - 13);
  moment.year = int(moment.month > 2 ? c - 4716 : c - 4715);
  // the time of day, truncated to the second
  const long seconds = std::min(long(fraction * 86400.0), 86399L);
  moment.hour = int(seconds / 3600);
  moment.minute = int(seconds / 60 % 60);
  moment.second = int(seconds % 60);
  return moment;
}

double moment_of_solar_longitude(int year, double longitude) {
  const double start = julian_day(year, 1, 1);
  const double ahead =
      reduce_degrees(longitude - sun_position(start).longitude);
  // From the mean motion, then Newton's steps with the mean motion for the
  // derivative: the true motion differs from it by 3.4 % at most, so each
  // step shrinks the error at least thirtyfold.
  double moment = start + ahead / kMeanMotion;
  for (int step = 0; step < 8; ++step) {
    const double behind =
        std::remainder(longitude - sun_position(moment).longitude, 360.0);
    moment += behind / kMeanMotion;
  }
  // A longitude reached just at the start may come out a hair before it;
  // one that the year does not reach would lie in the next.
  const double last_second = julian_day(year + 1, 1, 1) - 1.0 / 86400;
  return std::min(std::max(moment, start), last_second);
}
