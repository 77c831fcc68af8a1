// The report of dcr chance: a table for the console, and the same rows as
// CSV.
//
// The table (ASCII, but for the parent IDs, which are the parent file's
// bytes; lines end in CR LF):
//   dcr chance: 199 realisations, seed 1, 1034 orbit lines in the list
//   104 parents, 22 with list dates in their window: 1.10 false alarms expected at p <= 0.05
//   parent  kept  window  expected  spread       p  flags
//   004GEM   195  0.2795     3.424   1.673  0.0050  floor short
//   529EHY     1  0.2534     2.093   1.428  0.8850  short
// Columns: the parent's ID (columns 1-6 of its line); k; f; the expected
// number of chance matches and its spread; p; the flags "floor" (p at its
// floor 1 / (R + 1)) and "short" (f > 0.2: the list is too short in time).
// The numbers are exact decimal roundings (std::to_chars) at fixed places:
// f 4, expected and spread 3, p as many as R + 1 has digits and one more,
// so that the floor shows two digits. Where f = 1, expected and spread are
// not defined: "-" in the table, empty cells in the CSV. The false alarms
// expected are the parents with f > 0 times 0.05.
//
// The CSV (UTF-8, RFC 4180, CR LF, no byte-order mark): the header row
//   parent,kept,window_share,expected,spread,p,flags
// and one row per parent with the table's numbers; the ID without its
// blanks, converted from code page 932.
#ifndef DCR_CHANCE_CHANCE_REPORT_H_
#define DCR_CHANCE_CHANCE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chance/chance_estimate.h"
#include "matching/matcher.h"

// What the heading names.
struct ReportHeading {
  std::uint64_t realisations = 0;
  std::uint64_t seed = 0;
  std::size_t orbits = 0;   // orbit lines in the list
  std::size_t parents = 0;  // parent orbit lines
  std::size_t active = 0;   // of them with f > 0
  std::size_t dense = 0;    // orbit lines in dense groups (dense_groups.h)
  // The limits the command line chose, a line of the heading after the
  // first (without its line end); empty: no such line.
  std::string limits{};
};

// The false alarms expected at p <= 0.05, as the heading writes them
// ("1.15").
std::string false_alarms(const ReportHeading& heading);

// The parents with p <= 0.05, counted exactly: (1 + #{X_r >= k}) * 20 <=
// R + 1.
std::size_t significant_parents(const ReportHeading& heading,
                                const std::vector<ParentEstimate>& estimates);

// The table, every line ended by CR LF.
std::string report_table(const ReportHeading& heading,
                         const std::vector<ParentJob>& jobs,
                         const std::vector<ParentEstimate>& estimates);

// The CSV header row, without its line end.
extern const char kChanceCsvHeader[];

// The CSV, header row first, every row ended by CR LF.
std::string report_csv(const ReportHeading& heading,
                       const std::vector<ParentJob>& jobs,
                       const std::vector<ParentEstimate>& estimates);

#endif  // DCR_CHANCE_CHANCE_REPORT_H_
