// The Sun's longitude by day of the year, and the node of an orbit moved to
// another date: a synthetic orbit of the chance estimate keeps the shape of
// one orbit of the list and takes the date of another, and its node turns
// with the date, as every meteor's node lies near the Earth's path.
#ifndef DCR_CHANCE_SUN_LONGITUDE_H_
#define DCR_CHANCE_SUN_LONGITUDE_H_

// True for a day number of a common year, 1 ... 365 (table/days.h). The
// day number of an unreadable date is 0; a readable but impossible date
// ("1399" for 99 March 13) can give any other number.
inline bool is_day_of_year(int day) { return day >= 1 && day <= 365; }

// The Sun's apparent longitude at noon of the day (of the year 2000, as the
// formula counts from J2000.0), degrees in [0, 360), from a table in the
// source: the same bits on every platform.
//   REQUIRES: is_day_of_year(day)
double sun_longitude(int day);

// The node, in degrees, of an orbit dated `from` moved to the date `to`:
//   float(node + sun_longitude(to) - sun_longitude(from)), the sum in double
//   reduced to [0, 360) before it is rounded to float (a float that rounds
//   up to 360 is 0).
//   REQUIRES: is_day_of_year(from) and is_day_of_year(to)
// Notes:
//   1) A node that is not finite gives a NaN, which passes no limit.
//   2) The caller leaves the node as it is when either day is no day of the
//      year: an orbit whose date does not read is not turned.
float turned_node(float node_degrees, int from, int to);

#endif  // DCR_CHANCE_SUN_LONGITUDE_H_
