// The membership table of a two-file match: which orbits of LIST each parent
// of PARENTS keeps, one CSV row per (parent, kept orbit) pair, in the user's
// own IDs. `dcr match --members FILE.csv` writes it beside its output; `dcr
// chance --members` writes the same rows with a column of its own at the
// end.
//
// The columns (UTF-8 CSV, RFC 4180, CR LF, one header row):
//   parent         the parent's ID (columns 1-6 of its line, blanks cut)
//   parent_source  its record's name in the parents' map; empty without one
//   orbit          the orbit's ID as LIST has it, before any rewrite
//   source_id      its record's name in the list's map
//   source_shower  the shower its source gave it (the map's last field)
//   line           its line number in LIST (1-based)
//   date           YYYY-MM-DD from columns 8-15; empty when they are no date
//   days           the day difference to the parent, as the run's window
//                  takes it (year wrap included)
//   d, d_prime, d_prime10, s, d_h, d_n (the criteria, criteria/criterion_table.h)
//                  the criterion values the parent's mode computes (the
//                  others empty), the float values the run compares with its
//                  limits, shortest-exact
//   nearest        1 on the pair whose scaled distance r is the smallest of
//                  that orbit's pairs (of equal r, the earlier parent), else 0
//   parents        how many parents keep that orbit
//   [extra]        a column the caller adds (chance_share), one double per
//                  pair
// The scaled distance of a pair is min(value / limit) over the criteria the
// parent's mode uses: both values in modes 0, 3 and 4, D alone in mode 1,
// D' alone in mode 2.
//
// Rows come parent by parent in PARENTS' order, each parent's orbits in
// LIST's order; with `all_orbits`, every orbit line of LIST that no parent
// keeps follows in LIST's order (LIST is read again for them), with empty
// parent, parent_source, days, criterion values and extra, nearest 0 and
// parents 0. A map whose ID for a line written is not the ID of that line is
// refused.
//
// For `dcr chance --members`: fill a MemberTable the same way (begin_parent
// for each parent in file order, then add for each orbit it keeps, in any
// order), keep the chance_share of every pair in an array in the order of
// pairs(), and call write_members with extra_name "chance_share".
#ifndef DCR_MEMBERS_MEMBER_TABLE_H_
#define DCR_MEMBERS_MEMBER_TABLE_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "matching/kept_pairs.h"
#include "members/source_map.h"

// The scaled distance of a pair under its parent (see above).
double scaled_distance(const MemberParent& parent, const MemberPair& pair);

// What write_members reads besides the table.
struct MembersInput {
  std::string list_path;  // LIST, read again for all_orbits
  const SourceMap* parent_map = nullptr;  // nullptr or empty: none
  const SourceMap* list_map = nullptr;
  bool all_orbits = false;
  std::string_view extra_name;     // empty: no extra column
  const double* extra = nullptr;   // one per pair when extra_name is given
  int threads = 0;  // that format the rows; 0: thread_count
};

enum class MembersOutcome {
  Written,
  ListUnreadable,  // LIST does not open or read again (all_orbits)
  ParentMapMismatch,  // a map's ID is not the ID of its line (*line: the
  ListMapMismatch,    // line of the table)
  NoMemory,
  WriteFailed,
};

// What write_members tells besides its outcome.
struct MembersReport {
  std::uint64_t rows = 0;  // written, the header row not counted
  std::uint64_t line = 0;  // of the table, at a map mismatch
};

// Writes the table as CSV to `out` (binary mode), header row first.
MembersOutcome write_members(const MemberTable& table,
                             const MembersInput& input, std::FILE* out,
                             MembersReport* report);


#endif  // DCR_MEMBERS_MEMBER_TABLE_H_
