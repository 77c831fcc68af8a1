// The orbit list of a two-file run, read once and indexed: of each orbit
// line only what the matching needs (where the line lies in the file, its
// elements, the poles of its plane and its day), the lines that are not
// orbit lines compactly, and an index by section, day and perihelion
// distance. The text of an orbit line is read back from the file when the
// line is written.
//
// The list is read up to the size it had when the run began: a list that
// grows meanwhile is read no further.
//
// Sections: a directive line in the list starts a section whose first orbit
// line is a reference of its own (a "list reference"), against which the
// later orbit lines of the section are compared; the orbit lines before the
// first directive are compared with the parent. Each section with orbit
// lines is indexed as a list of its own.
//
// Memory, per orbit line: 8 bytes of place, 39 of the index, 4 of the terms
// cache, and 40 more for each line ever evaluated; per other line its bytes
// without trailing blanks and two more. About 0.7 of the file for a list of
// summary orbit lines; while it is read, 36 bytes more per orbit line.
#ifndef DCR_MATCHING_ORBIT_LIST_H_
#define DCR_MATCHING_ORBIT_LIST_H_

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "criteria/criteria.h"
#include "criteria/criterion_table.h"
#include "orbit_types.h"
#include "util/growing_array.h"
#include "util/uninitialized.h"
#include "util/worker_team.h"

// The month of an orbit line whose month field and every earlier month field
// of a comparison line of the list are unreadable: the line takes the month
// that the state holds when its pass begins.
inline constexpr int kCarriedMonth = INT8_MIN;

// The classes of the day index: the year wrap (table/days.h) adds or takes
// 366 days by the month of the line (1 or 12) and the month of the
// reference.
enum DayClass : int {
  kOtherMonth = 0,  // month neither 1 nor 12: the day number as it is
  kJanuary = 1,     // +366 against a December reference
  kDecember = 2,    // -366 against a January reference
  kCarried = 3,     // kCarriedMonth: wrap by the carried month
  kDayClasses = 4,
};

// What the lower bounds of the matching (match_bounds.h) read of an orbit:
// e and q; the pole of its plane, (sin i sin Ω, -sin i cos Ω, cos i), to a
// float's precision, whose dot product with another is the cosine of the
// angle between the planes; and the sign of sin i (-1, 0, +1; 0 for a NaN).
// `usable` is 0 when an element is not finite or an angle lies beyond
// ±1000 radians, where the pole is not used.
struct Screen {
  float e, q;
  float x, y, z;
  std::int8_t sin_sign;
  std::uint8_t usable;
};

// The screen of the orbit whose plane terms (sin_incl, cos_incl) are filled.
Screen screen_of(const OrbitTerms& terms);

// Which terms the parents' modes need (TermBits, criteria/criterion_table.h);
// the cache keeps those of D and D' always, and of S when they are needed.
struct TermsNeeded {
  unsigned terms = 0;
};

// The orbit lines of the list from one directive line to the next (section
// 0: up to the first directive), with their index.
struct ListSection {
  std::uint64_t first_ordinal = 0, end_ordinal = 0;  // its orbit lines
  CriterionMode mode = kDefaultMode;  // of its directive, sections >= 1
  // Slots [first_slot, end_slot) hold its comparison lines (a section >= 1
  // begins with its reference, which is not indexed).
  std::size_t first_slot = 0, end_slot = 0;
  // The index: rows by day class, then day (or, with grouped_days, one row
  // of all days per class), then bin of q; row r holds the slots
  // [row_offsets[first_row + r], row_offsets[first_row + r + 1]).
  std::size_t first_row = 0;
  int min_day = 0, days = 1;  // base days min_day ... min_day + days - 1
  bool grouped_days = false;
  int bins = 1;               // of q; a last bin holds the odd orbits
  int last_month = kCarriedMonth;  // of its comparison lines
  bool carried = false;  // comparison lines of class kCarried
};

// The bins of q: with more than one, bin b < bins - 1 holds the orbits with
// q in [b / kQBinsPerUnit, (b + 1) / kQBinsPerUnit) (the first also below,
// the last also above); the last bin of every row holds the orbits that the
// screen does not prune by q (match_bounds.h, plain_screen).
inline constexpr int kQBins = 64;
inline constexpr float kQBinsPerUnit = 32;

// Whether an orbit with these elements and this sin i (as the criteria
// compute it) goes in a bin of q ("plain": what the screen prunes by q
// alone holds for it), not in the last bin of its row.
bool in_q_bins(const OrbitElements& o, double sin_incl);

// The records that are not orbit lines, in list order, compactly: each as
// the number of orbit lines since the one before it (a varint), its length
// (one byte, at most 89, trailing blanks cut) and its bytes.
class OtherRecords {
 public:
  struct Chunk {
    std::uint64_t first_ordinal = 0;  // the orbit lines before the chunk
    GrowingArray<char> bytes;
  };
  // A place in the records.
  struct Cursor {
    std::size_t chunk = 0, at = 0;
    std::uint64_t ordinal = 0;  // orbit lines before the next record
  };
  // Reads the next record if the orbit lines before it are at most `limit`.
  //   returns false at the end, or when the next record comes later
  bool next(Cursor* cursor, std::uint64_t limit, LineBuffer* line) const;

  GrowingArray<Chunk*> chunks;  // owned
  OtherRecords() = default;
  OtherRecords(const OtherRecords&) = delete;
  OtherRecords& operator=(const OtherRecords&) = delete;
  ~OtherRecords();
};

// The criterion terms of the orbits ever evaluated, each computed once, on
// any thread; a slot whose terms cannot be kept (no memory) has them
// computed afresh each time.
class TermsCache {
 public:
  // The TermBits whose terms it keeps (those of S when reset asked for
  // them).
  static constexpr unsigned kKept = kDTerms | kDPrimeTerms | kSTerms;
  // The terms beyond the elements, as the criteria read them.
  struct Entry {
    double sin_incl, cos_incl, sin_beta, cos_beta;
    float lambda, peri_longitude;
  };
  TermsCache() = default;
  TermsCache(const TermsCache&) = delete;
  TermsCache& operator=(const TermsCache&) = delete;
  ~TermsCache();
  // Room for `slots` slots whose terms cover the TermBits `terms` reads.
  [[nodiscard]] bool reset(std::size_t slots, unsigned terms);
  // Forgets every entry, for slots that hold other orbits now; the memory
  // stays. Not while a thread reads the cache.
  void clear();
  // Forgets every entry and gives their memory back: no slot has a place
  // any more until reset.
  void release();
  // The entries a matcher fills next, taken from the cache a few at a time
  // so that threads do not write to the same cache lines.
  struct Block {
    std::uint32_t next = 0, end = 0;
  };
  // The terms of slot s, whose elements are given: from the cache, or
  // computed (into *scratch while another thread computes them, or when the
  // cache is full).
  const Entry& get(std::size_t s, const OrbitElements& elements,
                   const AngleConstants& angles, Block* block,
                   Entry* scratch) const;

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  static constexpr std::uint32_t kBlock = 64;  // divides kChunk
  void fill(const OrbitElements& elements, const AngleConstants& angles,
            Entry* entry) const;
  bool with_s_ = false;
  std::size_t slots_ = 0;
  mutable Uninitialized<std::atomic<std::uint32_t>> index_;  // 0 none, 1 busy,
                                                             // k + 2: entry k
  std::unique_ptr<std::atomic<Entry*>[]> chunks_;
  std::size_t chunk_count_ = 0;
  mutable std::atomic<std::uint32_t> used_{0};
  mutable std::mutex mutex_;
};

struct OrbitList {
  std::FILE* file = nullptr;  // read back from by read_at
  std::uint64_t start = 0;    // the file offset of its first byte
  std::uint64_t records = 0;
  std::uint64_t orbits = 0;   // orbit lines ("ordinals" 0, 1 ... in order)
  // Per ordinal: the offset from `start` (bits 16-63), the length kept
  // (bits 8-15) and the month the state holds after the line, or
  // kCarriedMonth (bits 0-7).
  Uninitialized<std::uint64_t> location;
  // The first orbit line whose elements do not read (the first pass ends
  // there, and nothing after it is indexed), or UINT64_MAX; its record.
  std::uint64_t unreadable = UINT64_MAX, unreadable_record = 0;
  OtherRecords others;
  GrowingArray<ListSection> sections;  // section 0 first, then by order
  bool directive = false;              // the list holds a directive line
  CriterionMode last_mode = kDefaultMode;  // of the last one
  int last_month = kCarriedMonth;  // of its last comparison line
  // Per slot, arrays in one block (whose pages come in few faults): e, q
  // and the pole (Screen), then the rest.
  struct Angles {
    float arg_peri, node, incl;
  };
  Uninitialized<std::byte> slot_arrays;
  float *e = nullptr, *q = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
  Angles* angles = nullptr;
  std::uint32_t* ordinal = nullptr;
  std::int16_t* day = nullptr;    // base day: 0 unless the date reads
  std::uint8_t* flags = nullptr;  // sin_sign + 1 (bits 0-1), usable (2)
  // Allocates the arrays of `slots` slots.
  [[nodiscard]] bool reset_slots(std::size_t slots);
  // Gives back the memory of the slots and their terms, for a caller that
  // has taken from the index all it needs: the list can no longer be
  // matched, but its lines can still be read back (location stays).
  void release_slots();
  Uninitialized<std::uint32_t> row_offsets;
  TermsCache terms;

  std::uint64_t offset_of(std::uint64_t o) const {
    return start + (location[o] >> 16);
  }
  std::size_t length_of(std::uint64_t o) const {
    return std::size_t(location[o] >> 8 & 0xff);
  }
  int month_after(std::uint64_t o) const {
    const int byte = int(location[o] & 0xff);  // the month as a byte
    return byte >= 128 ? byte - 256 : byte;
  }
  Screen screen(std::size_t s) const {
    return {e[s], q[s], x[s], y[s], z[s], std::int8_t((flags[s] & 3) - 1),
            std::uint8_t(flags[s] >> 2 & 1)};
  }
  OrbitElements elements(std::size_t s) const {
    return {e[s], q[s], angles[s].arg_peri, angles[s].node, angles[s].incl};
  }
  // The orbit line read back from the file as RecordReader would fill it.
  //   returns false when the file no longer holds it whole
  [[nodiscard]] bool line(std::uint64_t o, LineBuffer* line) const;
  // The section of orbit line o.
  std::size_t section_of(std::uint64_t o) const;
  // The first row (bin 0) of day class c and day min_day + day_index (0 for
  // grouped days) of the section; its other bins follow it.
  static std::size_t row(const ListSection& section, int day_class,
                         int day_index) {
    return section.first_row +
           (std::size_t(day_class) * std::size_t(section.days) +
            std::size_t(day_index)) *
               std::size_t(section.bins);
  }
  // The row of an orbit of the section: by its day class, its base day
  // and, when in_q_bins, its bin of q.
  static std::size_t row_of(const ListSection& section, int day_class,
                            int day, float q, bool in_bins);
  // Fills slot s with an orbit (elements and plane terms filled), its base
  // day and its ordinal.
  void set_slot(std::size_t s, const OrbitTerms& terms, std::int16_t base_day,
                std::uint32_t o);
  std::size_t row_begin(std::size_t row) const { return row_offsets[row]; }
  std::size_t row_end(std::size_t row) const { return row_offsets[row + 1]; }
  // Splits the rows into `shares` runs of about equal slots, for threads
  // that fill them: run t is the rows [first_row[t], first_row[t + 1]).
  // REQUIRES: row_offsets laid out; first_row holds shares + 1 values
  void share_rows(std::size_t shares, std::size_t* first_row) const;
};

// What load_orbit_list found.
enum class ListLoad {
  Indexed,   // every table above is built
  TooLarge,  // 2^32 orbit lines or more: nothing is usable
  NoMemory,  // an array could not be had: nothing is usable
};

// How the list is read.
struct ListReading {
  // The size of a piece of the work; 0: about eight per thread, between
  // 64 KiB and 1 MiB.
  std::size_t piece_bytes = 0;
};

// Reads the orbit list from the file's position up to `size` bytes (the
// size it had when the run began), with the record rules of RecordReader
// (a read error counts as the end), and builds the tables above on the
// team's threads.
ListLoad load_orbit_list(std::FILE* file, std::uint64_t start,
                         std::uint64_t size, const AngleConstants& angles,
                         WorkerTeam& team, const TermsNeeded& needed,
                         const ListReading& reading, OrbitList* list);

#endif  // DCR_MATCHING_ORBIT_LIST_H_
