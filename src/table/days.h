// The dates of the orbit tables: day numbers, and the wrap of the year
// between a reference and a line, which every run applies alike. (The date
// fields of a line are read in table/line_format.h.)
#ifndef DCR_TABLE_DAYS_H_
#define DCR_TABLE_DAYS_H_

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

#endif  // DCR_TABLE_DAYS_H_
