// The Sun's longitude by a route of its own, to check the tool's dates
// against: the low-precision formulae of the Astronomical Almanac.
#ifndef DCR_TESTS_ALMANAC_SUN_H_
#define DCR_TESTS_ALMANAC_SUN_H_

// The Sun's ecliptic longitude referred to the J2000 equinox, degrees in
// [0, 360), at a Julian Day (UT).
// Source: The Astronomical Almanac, section C, "Low precision formulas for
//   the Sun" (0.01 degree from 1950 to 2050): L = 280.460 + 0.9856474 n,
//   g = 357.528 + 0.9856003 n, lambda = L + 1.915 sin g + 0.020 sin 2g, with
//   n the days from J2000.0. This lambda is apparent: the 20.5" of the
//   aberration are added back for the geometric longitude; it refers to the
//   date's equinox and is taken back to J2000 by the general precession in
//   longitude, 50.29" a year (IAU 1976).
double almanac_sun_longitude(double julian_day);

// The Julian Day of a date and time (Gregorian calendar, UT).
// Source: Fliegel & Van Flandern, Comm. ACM 11 (1968) 657, for the day
//   number at noon.
double almanac_julian_day(int year, int month, int day, int hour, int minute,
                          int second);

#endif  // DCR_TESTS_ALMANAC_SUN_H_
