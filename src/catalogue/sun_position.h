// Where the Sun stands, for the dates of imported parent orbits: the moment
// at which its longitude takes a value (a shower's LaSun, a comet's node),
// and the Earth's distance from it then.
//
// Times are Julian Days, in UT taken as TT: the difference (about a minute
// in this century) is far below what a date in a table needs, a day.
// Dates are in the Gregorian calendar, also before 1582.
#ifndef DCR_CATALOGUE_SUN_POSITION_H_
#define DCR_CATALOGUE_SUN_POSITION_H_

#include "catalogue/catalogue_record.h"

// The Sun seen from the Earth at a moment.
struct SunPosition {
  double longitude = 0;  // geometric ecliptic longitude, J2000 equinox,
                         // degrees in [0, 360)
  double distance = 0;   // Earth-Sun distance, AU
};

// The Sun's position at a Julian Day.
// Notes:
//   1) The low-accuracy theory of Meeus, accurate to 0.01 degree: the mean
//      longitude and anomaly, the equation of centre, the radius vector;
//      the longitude of the date's equinox is referred to J2000 by taking
//      off 0.01397 degree per year since 2000.
// Source: J. Meeus, Astronomical Algorithms, 2nd ed. (1998), ch. 25,
//   eq. 25.2-25.5 and p. 166 (reduction to J2000).
SunPosition sun_position(double julian_day);

// The Julian Day of 0h UT of a date.
// Source: Meeus (1998), ch. 7, eq. 7.1 (the Gregorian form).
double julian_day(int year, int month, int day);

// The date and time of a Julian Day, seconds truncated.
// Source: Meeus (1998), ch. 7, p. 63.
Moment moment_of(double julian_day);

// The first moment, from 1 January 0h UT of `year` on, at which the Sun's
// longitude (as sun_position gives it) is `longitude` degrees.
// Notes:
//   1) A calendar year is a little longer than the Sun's tour in a leap year
//      and a little shorter in a common year: the longitudes of the first
//      hours of a leap year come again on 31 December (the first moment is
//      taken), and those of the last hours before a common year's start do
//      not come in it at all: they are given the year's last second
//      (31 December 23:59:59), the moment of the year nearest to them, so
//      that the date stays in the year asked for.
double moment_of_solar_longitude(int year, double longitude);

#endif  // DCR_CATALOGUE_SUN_POSITION_H_
