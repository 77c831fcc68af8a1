// The orbit list of a two-file run, read once and held in memory: its
// records exactly as RecordReader gives them, the kind of each, and for the
// orbit lines their day numbers, their criterion terms and an index by day.
//
// Memory: the file's bytes, 10 bytes per record (13 while it is read), and
// about 100 bytes per orbit line (its terms, its screen, its day and month,
// its index entry); for a list of summary orbit lines, about 80 bytes each,
// that is about 2.3 times the file (2.5 measured with 1,000,000 lines).
#ifndef DCR_MATCHING_ORBIT_LIST_H_
#define DCR_MATCHING_ORBIT_LIST_H_

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "criteria/criteria.h"
#include "orbit_types.h"
#include "util/uninitialized.h"
#include "util/worker_team.h"

// The month of an orbit line whose month field and every earlier month field
// of the list are unreadable: the line takes the month that the state holds
// when its pass begins.
inline constexpr std::int8_t kCarriedMonth = INT8_MIN;

// The classes of the day index: the year wrap (table/days.h) adds or takes
// 366 days by the month of the line (1 or 12) and the month of the
// reference.
enum DayClass : int {
  kOtherMonth = 0,  // month neither 1 nor 12: the day number as it is
  kJanuary = 1,     // +366 against a December reference
  kDecember = 2,    // -366 against a January reference
  kCarried = 3,     // kCarriedMonth: day number 0, wrap by the carried month
  kDayClasses = 4,
};

// What the lower bounds of the matching (match_bounds.h) read of an orbit,
// packed so that a day window of them is read from few cache lines: e and
// q; the pole of its plane, (sin i sin Ω, -sin i cos Ω, cos i), to a float's
// precision, whose dot product with another is the cosine of the angle
// between the planes; and the sign of sin i (-1, 0, +1; 0 for a NaN).
// `usable` is 0 when an element is not finite or an angle lies beyond
// ±1000 radians, where the pole is not used.
struct Screen {
  float e, q;
  float x, y, z;
  std::int8_t sin_sign;
  std::uint8_t usable;
};

// The screen of the orbit whose plane terms are filled.
Screen screen_of(const OrbitTerms& terms);

// Which terms the parents' modes need beyond those of D and D'.
struct TermsNeeded {
  bool s = false;  // a parent in mode 4 (D and S)
};

struct OrbitList {
  // The file up to its end, or up to its first Ctrl-Z.
  Uninitialized<char> bytes;
  std::size_t size = 0;

  // Records in file order: first byte, number of bytes kept (at most 89,
  // without the CR of a CR LF), and LineKind.
  Uninitialized<std::uint64_t> record_start;
  Uninitialized<std::uint8_t> record_length;
  Uninitialized<std::uint8_t> record_kind;
  LineKind kind(std::size_t record) const {
    return LineKind(record_kind[record]);
  }
  std::size_t records = 0;

  // Orbit lines, numbered 0, 1, ... in list order ("ordinals").
  std::vector<std::uint32_t> orbit_record;  // their record numbers
  std::vector<std::int16_t> base_day;       // day number before the year
                                            // wrap: 0 unless the month and
                                            // day both read
  std::vector<std::int8_t> month;           // the month the state holds
                                            // after the line: its own month
                                            // field if readable, otherwise
                                            // the last readable one before
                                            // it, otherwise kCarriedMonth
  // The records that are not orbit lines, in list order.
  std::vector<std::uint32_t> other_records;
  // The last readable month of the list, or kCarriedMonth.
  std::int8_t last_month = kCarriedMonth;

  // The day index: slots sorted by day class, then base day, then ordinal.
  // Slots [begin, end) of slots(c, first, last) hold class c with base days
  // first ... last; screens[slot], terms[slot] and slot_ordinal[slot]
  // belong to that orbit line.
  int min_day = 0, max_day = -1;
  std::vector<std::uint32_t> day_offsets;  // kDayClasses * span + 1
  Uninitialized<Screen> screens;
  Uninitialized<std::uint32_t> slot_ordinal;
  // The terms hold the elements and the plane terms (sin_incl, cos_incl);
  // the others are filled on first use, by complete_terms.
  mutable Uninitialized<OrbitTerms> terms;
  // Per slot: 0 plane terms only, 1 being completed, 2 complete.
  mutable std::unique_ptr<std::atomic<std::uint8_t>[]> completion;
  bool with_s_terms = false;

  std::size_t record_count() const { return records; }
  std::size_t orbit_count() const { return orbit_record.size(); }
  // The record as the line buffer RecordReader would fill.
  LineBuffer line(std::size_t record) const {
    LineBuffer buffer;
    const std::size_t n = record_length[record];
    const std::uint64_t start = record_start[record];
    // A copy of fixed length is a few moves; one of n bytes is a loop.
    if (start + kLineLength <= size)
      std::memcpy(buffer.data(), bytes.data() + start, kLineLength);
    else
      std::memcpy(buffer.data(), bytes.data() + start, n);
    std::memset(buffer.data() + n, ' ', buffer.size() - n);
    return buffer;
  }
  // The slots of class c whose base day lies in [first_day, last_day].
  void slots(int day_class, int first_day, int last_day, std::size_t* begin,
             std::size_t* end) const;
  // The terms of slot s with every term filled (those of S when asked for):
  // by this call, or by an earlier one on any thread. While another thread
  // fills them, they are computed into *scratch, the same values.
  const OrbitTerms& complete_terms(std::size_t s, const AngleConstants& angles,
                                   OrbitTerms* scratch) const;
};

// What load_orbit_list found.
enum class ListLoad {
  Indexed,     // every table above is built
  Directive,   // a directive line: the records and their kinds only
  Unreadable,  // an orbit line whose elements do not read: the same
  TooLarge,    // 2^32 records or more: the same
  NoMemory,    // an array could not be had: nothing of the list is usable
};

// How the list is read.
struct ListReading {
  // Read through the stream even where positioned reads of pieces, in
  // parallel, are possible (POSIX, regular files).
  bool as_stream = false;
  // The size of a piece of the work; 0: about eight per thread, between
  // 64 KiB and 1 MiB.
  std::size_t piece_bytes = 0;
};

// Reads the orbit list from the file's current position to its end, with
// the record rules of RecordReader (a read error counts as the end), and
// builds the tables above on the team's threads, in four phases: the bytes,
// the records, the index by day, the terms.
//   returns what it found; only Indexed builds every table
ListLoad load_orbit_list(std::FILE* file, const AngleConstants& angles,
                         WorkerTeam& team, const TermsNeeded& needed,
                         const ListReading& reading, OrbitList* list);

#endif  // DCR_MATCHING_ORBIT_LIST_H_
