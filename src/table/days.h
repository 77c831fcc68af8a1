// The dates of the orbit tables: day numbers, and the wrap of the year
// between a reference and a line, which every run applies alike.
#ifndef DCR_TABLE_DAYS_H_
#define DCR_TABLE_DAYS_H_

#include "orbit_types.h"

// Day number of a date, in the calendar arithmetic of the orbit tables.
//   year is always 0 here, which gives the day of the year of a common year:
//   1 January -> 1, 29 February = 1 March -> 60, 31 December -> 365.
// Notes:
//   1) Integer division truncates; the real factors 0.4, 2.3, 0.75 and 1E-6
//      are float constants and trunc rounds toward zero.
int day_number(int year, int month, int day);

// The days added to the day number of a line compared with a reference
// across the turn of the year:
//   reference month 1, line month 12    -366
//   reference month 12, line month 1    +366
//   any other months                    0
// Notes:
//   1) 366, not 365: the matched lists observers already hold were made
//      with it, so a 31 December line against 2 January is 365 - 366 = -1.
//   2) The months are those the state holds, which carry over lines whose
//      month field does not read (see take_comparison_date).
int year_wrap(int reference_month, int line_month);

// What read_month_day delivered of the date of a line.
enum class DateRead {
  Both,       // month and day
  MonthOnly,  // the day field is unreadable; the month was still read
  Neither,    // the month field is unreadable; nothing was read
};

// The date of an orbit line.
struct LineDate {
  DateRead read = DateRead::Neither;
  int month = 0;       // when read is not Neither
  int day_number = 0;  // day_number(0, month, day) when read is Both
};
LineDate read_line_date(const LineBuffer& line);

#endif  // DCR_TABLE_DAYS_H_
