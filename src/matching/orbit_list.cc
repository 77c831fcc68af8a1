#include "matching/orbit_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/file_reading.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

constexpr std::size_t kRecordsPerTask = 2048;  // records per piece of work
constexpr std::size_t kNone = SIZE_MAX;

std::size_t tasks_for(std::size_t n) {
  return (n + kRecordsPerTask - 1) / kRecordsPerTask;
}

// The size of the pieces of a file of `size` bytes: as asked, or (0) about
// eight pieces per thread, so that a thread held up elsewhere delays little,
// between 64 KiB and 1 MiB.
std::size_t piece_size(std::size_t requested, std::size_t size,
                       const WorkerTeam& team) {
  if (requested > 0) return requested;
  const std::size_t threads = std::size_t(team.helpers()) + 1;
  return std::clamp<std::size_t>(size / (threads * 8), std::size_t(64) << 10,
                                 std::size_t(1) << 20);
}

// One piece of the file: read and scanned by one thread, and its records
// (those that end in it) built by one thread.
struct Piece {
  std::size_t from = 0;        // its first byte
  std::size_t got = 0;         // bytes read into it
  bool short_read = false;     // fewer than asked: the end or a read error
  std::size_t ctrl_z = kNone;  // its first Ctrl-Z, from the file's start
  std::size_t line_ends = 0;   // LFs before it
  std::size_t after_last_lf = kNone;  // the byte after its last LF
  std::size_t first_record = 0, end_record = 0;
  std::uint64_t first_start = 0;           // where its first record starts
  std::size_t orbits = 0;                  // orbit lines among its records
  std::int8_t last_month = kCarriedMonth;  // its last readable month
};

// Finds the Ctrl-Z and the LFs of bytes [piece.from, piece.from + got).
void scan(const char* bytes, Piece* piece) {
  std::size_t end = piece->from + piece->got;
  const std::size_t data =
      piece->from + RecordSplitter::data_end(bytes + piece->from, piece->got);
  if (data != end) piece->ctrl_z = end = data;
  RecordSplitter splitter;
  RecordSplitter::Record record;
  for (std::size_t at = piece->from; splitter.next(bytes, &at, end, &record);) {
    ++piece->line_ends;
    piece->after_last_lf = at;
  }
}

// Reads the file by positioned reads of its pieces, all at once, each
// thread scanning its piece while the bytes are fresh.
//   returns false when the file is not one to read so (not a regular file,
//   or it grew while it was read); nothing is read then. *enough_memory
//   false: there was no memory for the bytes
bool read_by_pieces(std::FILE* file, WorkerTeam& team,
                    std::size_t requested_piece, OrbitList* list,
                    std::vector<Piece>* pieces, bool* enough_memory) {
  std::uint64_t offset = 0, rest = 0;
  if (!regular_file_rest(file, &offset, &rest)) return false;
  const std::size_t size = std::size_t(rest);
  if (!list->bytes.reset(size + 1)) {
    *enough_memory = false;
    return true;
  }
  char* bytes = list->bytes.data();
  const std::size_t piece_bytes = piece_size(requested_piece, size, team);
  pieces->assign(
      std::max<std::size_t>(1, (size + piece_bytes - 1) / piece_bytes),
      Piece());
  team.run(pieces->size(), [&](std::size_t p) {
    Piece& piece = (*pieces)[p];
    piece.from = p * piece_bytes;
    const std::size_t n = std::min(size, piece.from + piece_bytes) - piece.from;
    piece.got = read_at(file, bytes + piece.from, n, offset + piece.from);
    piece.short_read = piece.got < n;
    scan(bytes, &piece);
  });
  list->size = size;
  for (const Piece& piece : *pieces)
    if (piece.short_read) return true;  // the end, as for a stream
  // A file that grew while it was read is read again as a stream.
  char more;
  if (read_at(file, &more, 1, offset + size) == 1) {
    list->bytes.clear();
    list->size = 0;
    pieces->clear();
    return false;
  }
  return true;
}

// Reads the file as a stream, then scans it in pieces.
//   returns false when there is not enough memory for the bytes
bool read_as_stream(std::FILE* file, WorkerTeam& team,
                    std::size_t requested_piece, OrbitList* list,
                    std::vector<Piece>* pieces) {
  // Sized once from the file when it tells its size, so that the list is
  // held once, not in a buffer that grew past it.
  constexpr std::size_t kStep = std::size_t(1) << 20;
  std::size_t capacity = kStep;
  const long here = std::ftell(file);
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end >= here) capacity = std::size_t(end - here) + 1;
  }
  if (here < 0 || std::fseek(file, here, SEEK_SET) != 0) {
    std::clearerr(file);
    capacity = kStep;
  }
  Uninitialized<char> buffer;
  if (!buffer.reset(capacity)) return false;
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      // The file grew, or did not tell its size.
      const std::size_t larger = capacity + capacity / 2 + kStep;
      Uninitialized<char> grown;
      if (!grown.reset(larger)) return false;
      std::memcpy(grown.data(), buffer.data(), used);
      buffer = std::move(grown);
      capacity = larger;
    }
    const std::size_t n =
        std::fread(buffer.data() + used, 1, capacity - used, file);
    if (n == 0) break;
    used += n;
  }
  list->bytes = std::move(buffer);
  list->size = used;
  const std::size_t piece_bytes = piece_size(requested_piece, used, team);
  pieces->assign(
      std::max<std::size_t>(1, (used + piece_bytes - 1) / piece_bytes),
      Piece());
  const char* bytes = list->bytes.data();
  team.run(pieces->size(), [&](std::size_t p) {
    Piece& piece = (*pieces)[p];
    piece.from = p * piece_bytes;
    piece.got = std::min(used, piece.from + piece_bytes) - piece.from;
    scan(bytes, &piece);
  });
  return true;
}

// Phase 1, the bytes: everything from the current position to the end of
// the file, or to the first failed read, which RecordReader takes for the
// end as well; by positioned reads where the file allows them, else as a
// stream. Then the data ends at the first Ctrl-Z.
//   returns false when there is not enough memory for the bytes
bool read_list_bytes(std::FILE* file, WorkerTeam& team,
                     const ListReading& reading, OrbitList* list,
                     std::vector<Piece>* pieces) {
  bool enough_memory = true;
  const bool read = !reading.as_stream &&
                    read_by_pieces(file, team, reading.piece_bytes, list,
                                   pieces, &enough_memory);
  if (!enough_memory) return false;
  if (!read && !read_as_stream(file, team, reading.piece_bytes, list, pieces))
    return false;
  // The data ends at the first short read or the first Ctrl-Z; the pieces
  // beyond are dropped.
  for (std::size_t p = 0; p < pieces->size(); ++p) {
    const Piece& piece = (*pieces)[p];
    const std::size_t stop = std::min(
        piece.ctrl_z, piece.short_read ? piece.from + piece.got : kNone);
    if (stop != kNone) {
      list->size = std::min(list->size, stop);
      pieces->resize(p + 1);
      break;
    }
  }
  return true;
}

// The dates of the orbit lines, by record, while the list is split.
struct ListDates {
  Uninitialized<std::uint8_t> read;  // DateRead
  Uninitialized<std::int8_t> month, day;
};

// Phase 2, the records (RecordReader's rules, by the same splitter): record
// k ends at the k-th LF; what follows the last LF is a record when it keeps
// a byte. Each record's start, length and kind, and the dates of the orbit
// lines.
//   returns false when there is not enough memory; *directive tells whether
//   a directive line was found
bool split_records(WorkerTeam& team, std::vector<Piece>& pieces,
                   OrbitList* list, ListDates* dates, bool* directive) {
  const char* bytes = list->bytes.data();
  const std::size_t size = list->size;
  std::size_t lines = 0;
  std::uint64_t start = 0;
  for (Piece& piece : pieces) {
    piece.first_record = lines;
    piece.first_start = start;
    lines += piece.line_ends;
    piece.end_record = lines;
    if (piece.line_ends > 0) start = piece.after_last_lf;
  }
  RecordSplitter splitter;
  RecordSplitter::Record tail_record;
  std::size_t at = std::size_t(start);
  const bool tail = !splitter.next(bytes, &at, size, &tail_record) &&
                    splitter.finish(&tail_record);
  const std::size_t records = lines + (tail ? 1 : 0);
  pieces.back().end_record = records;
  list->records = records;
  if (!list->record_start.reset(records) ||
      !list->record_length.reset(records) ||
      !list->record_kind.reset(records) || !dates->read.reset(records) ||
      !dates->month.reset(records) || !dates->day.reset(records))
    return false;
  std::atomic<bool> found{false};
  team.run(pieces.size(), [&](std::size_t p) {
    Piece& piece = pieces[p];
    RecordSplitter piece_splitter;
    RecordSplitter::Record record;
    std::size_t next = std::size_t(piece.first_start);
    for (std::size_t k = piece.first_record; k < piece.end_record; ++k) {
      list->record_start[k] = next;
      if (!piece_splitter.next(bytes, &next, size, &record))
        (void)piece_splitter.finish(&record);  // the tail
      list->record_length[k] = std::uint8_t(record.length);
      const LineBuffer line = list->line(k);
      const LineKind kind = classify_line(line, nullptr);
      list->record_kind[k] = std::uint8_t(kind);
      if (kind == LineKind::Directive) found = true;
      if (kind != LineKind::Orbit) continue;
      ++piece.orbits;
      int month = 0, day = 0;
      const DateRead read = read_month_day(line, &month, &day);
      dates->read[k] = std::uint8_t(read);
      dates->month[k] = std::int8_t(month);  // two columns: -9 ... 99
      dates->day[k] = std::int8_t(day);
      if (read != DateRead::Neither) piece.last_month = std::int8_t(month);
    }
  });
  *directive = found;
  return true;
}

// Phase 3, the index by day, first part: the orbit lines in list order, the
// month each leaves in the state, their day numbers before the year wrap,
// and the other records.
void number_orbit_lines(WorkerTeam& team, const std::vector<Piece>& pieces,
                        const ListDates& dates, OrbitList* list) {
  std::size_t orbits = 0;
  std::vector<std::size_t> first_orbit(pieces.size());
  std::vector<std::int8_t> month_before(pieces.size());
  std::int8_t carried = kCarriedMonth;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    first_orbit[p] = orbits;
    orbits += pieces[p].orbits;
    month_before[p] = carried;
    if (pieces[p].last_month != kCarriedMonth) carried = pieces[p].last_month;
  }
  list->last_month = carried;
  list->orbit_record.resize(orbits);
  list->month.resize(orbits);
  list->base_day.resize(orbits);
  list->other_records.resize(list->records - orbits);
  team.run(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    std::size_t o = first_orbit[p];
    std::size_t other = piece.first_record - first_orbit[p];
    std::int8_t month = month_before[p];
    for (std::size_t k = piece.first_record; k < piece.end_record; ++k) {
      if (list->kind(k) != LineKind::Orbit) {
        list->other_records[other++] = std::uint32_t(k);
        continue;
      }
      const DateRead read = DateRead(dates.read[k]);
      if (read != DateRead::Neither) month = dates.month[k];
      list->orbit_record[o] = std::uint32_t(k);
      list->month[o] = month;
      list->base_day[o] =
          read == DateRead::Both
              ? std::int16_t(day_number(0, dates.month[k], dates.day[k]))
              : std::int16_t(0);
      ++o;
    }
  });
}

// Phase 3, second part: the slots of the orbit lines sorted by day class and
// base day (a counting sort).
//   returns false when there is not enough memory
bool sort_by_day(OrbitList* list) {
  const std::size_t orbits = list->orbit_count();
  const auto day_class = [&](std::size_t o) {
    const std::int8_t m = list->month[o];
    return m == kCarriedMonth ? kCarried
           : m == 1           ? kJanuary
           : m == 12          ? kDecember
                              : kOtherMonth;
  };
  if (orbits > 0) {
    const auto [lo, hi] =
        std::minmax_element(list->base_day.begin(), list->base_day.end());
    list->min_day = *lo;
    list->max_day = *hi;
  }
  const std::size_t span =
      std::size_t(list->max_day - list->min_day) + std::size_t(1);
  list->day_offsets.assign(kDayClasses * span + 1, 0);
  const auto row = [&](std::size_t o) {
    return std::size_t(day_class(o)) * span +
           std::size_t(list->base_day[o] - list->min_day);
  };
  for (std::size_t o = 0; o < orbits; ++o) ++list->day_offsets[row(o) + 1];
  for (std::size_t r = 1; r < list->day_offsets.size(); ++r)
    list->day_offsets[r] += list->day_offsets[r - 1];
  if (!list->slot_ordinal.reset(orbits)) return false;
  std::vector<std::uint32_t> next(list->day_offsets.begin(),
                                  list->day_offsets.end() - 1);
  for (std::size_t o = 0; o < orbits; ++o)
    list->slot_ordinal[next[row(o)]++] = std::uint32_t(o);
  return true;
}

// Phase 4, the terms: the elements and the plane terms of every orbit line,
// and its screen, in slot order.
ListLoad fill_list_terms(WorkerTeam& team, const AngleConstants& angles,
                         const TermsNeeded& needed, OrbitList* list) {
  const std::size_t orbits = list->orbit_count();
  if (!list->terms.reset(orbits) || !list->screens.reset(orbits))
    return ListLoad::NoMemory;
  list->completion.reset(new (std::nothrow) std::atomic<std::uint8_t>[orbits]);
  if (orbits > 0 && list->completion == nullptr) return ListLoad::NoMemory;
  list->with_s_terms = needed.s;
  std::atomic<bool> unreadable{false};
  team.run(tasks_for(orbits), [&](std::size_t t) {
    const std::size_t to = std::min(orbits, (t + 1) * kRecordsPerTask);
    for (std::size_t s = t * kRecordsPerTask; s < to; ++s) {
      const LineBuffer line =
          list->line(list->orbit_record[list->slot_ordinal[s]]);
      OrbitTerms terms{};
      if (!read_elements(line, angles.rad, &terms.elements)) {
        unreadable.store(true, std::memory_order_relaxed);
        continue;
      }
      fill_plane_terms(terms);  // sin_incl for D as well
      list->terms[s] = terms;
      list->screens[s] = screen_of(terms);
    }
  });
  return unreadable ? ListLoad::Unreadable : ListLoad::Indexed;
}

}  // namespace

Screen screen_of(const OrbitTerms& terms) {
  const OrbitElements& o = terms.elements;
  Screen screen{o.e, o.q, 0, 0, 0, 0, 0};
  screen.sin_sign =
      std::int8_t(terms.sin_incl > 0 ? 1 : terms.sin_incl < 0 ? -1 : 0);
  const bool usable = std::isfinite(o.e) && std::isfinite(o.q) &&
                      std::fabs(o.arg_peri) <= 1000 &&
                      std::fabs(o.node) <= 1000 && std::fabs(o.incl) <= 1000;
  if (usable) {
    const double node = o.node;
    screen.x = float(terms.sin_incl * std::sin(node));
    screen.y = float(-terms.sin_incl * std::cos(node));
    screen.z = float(terms.cos_incl);
    screen.usable = 1;
  }
  return screen;
}

const OrbitTerms& OrbitList::complete_terms(std::size_t s,
                                            const AngleConstants& angles,
                                            OrbitTerms* scratch) const {
  std::atomic<std::uint8_t>& state = completion[s];
  std::uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == 2) return terms[s];
  // Only the fields filled here are written; the elements and the plane
  // terms, which other threads read meanwhile, are not.
  OrbitTerms& mine = seen == 0 && state.compare_exchange_strong(
                                      seen, 1, std::memory_order_acq_rel)
                         ? terms[s]
                         : *scratch;
  OrbitTerms filled{};
  filled.elements = terms[s].elements;
  filled.sin_incl = terms[s].sin_incl;
  filled.cos_incl = terms[s].cos_incl;
  fill_perihelion_terms(filled, angles);
  if (with_s_terms) fill_s_terms(filled, angles);
  if (&mine == scratch) mine = filled;
  mine.sin_beta = filled.sin_beta;
  mine.cos_beta = filled.cos_beta;
  mine.lambda = filled.lambda;
  mine.peri_longitude = filled.peri_longitude;
  if (&mine != scratch) state.store(2, std::memory_order_release);
  return mine;
}

void OrbitList::slots(int day_class, int first_day, int last_day,
                      std::size_t* begin, std::size_t* end) const {
  first_day = std::max(first_day, min_day);
  last_day = std::min(last_day, max_day);
  if (first_day > last_day) {
    *begin = *end = 0;
    return;
  }
  const int days = max_day - min_day + 1;
  const std::size_t span = std::size_t(days);
  const std::size_t row = std::size_t(day_class) * span;
  *begin = day_offsets[row + std::size_t(first_day - min_day)];
  *end = day_offsets[row + std::size_t(last_day - min_day) + 1];
}

ListLoad load_orbit_list(std::FILE* file, const AngleConstants& angles,
                         WorkerTeam& team, const TermsNeeded& needed,
                         const ListReading& reading, OrbitList* list) {
  *list = OrbitList();
  std::vector<Piece> pieces;
  if (!read_list_bytes(file, team, reading, list, &pieces))
    return ListLoad::NoMemory;
  ListDates dates;
  bool directive = false;
  if (!split_records(team, pieces, list, &dates, &directive))
    return ListLoad::NoMemory;
  if (directive) return ListLoad::Directive;
  if (list->records > UINT32_MAX) return ListLoad::TooLarge;
  number_orbit_lines(team, pieces, dates, list);
  if (!sort_by_day(list)) return ListLoad::NoMemory;
  return fill_list_terms(team, angles, needed, list);
}
