#include "matching/orbit_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "table/line_format.h"

#if defined(__unix__) || defined(__APPLE__)
#define DCR_POSITIONED_READS 1
#include <sys/stat.h>
#include <unistd.h>
#else
#define DCR_POSITIONED_READS 0
#endif

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kRecordsPerTask = 2048;  // records per piece of work
constexpr std::size_t kNone = SIZE_MAX;

std::size_t tasks_for(std::size_t n) {
  return (n + kRecordsPerTask - 1) / kRecordsPerTask;
}

// The size of the pieces of a file of `size` bytes: as asked, or (0) about
// eight pieces per thread, so that a thread held up elsewhere delays little,
// between 64 KiB and 1 MiB.
std::size_t piece_size(std::size_t requested, std::size_t size,
                       const WorkerPool& pool) {
  if (requested > 0) return requested;
  const std::size_t threads = std::size_t(pool.helpers()) + 1;
  return std::clamp<std::size_t>(size / (threads * 8), std::size_t(64) << 10,
                                 std::size_t(1) << 20);
}

// One piece of the file: read and scanned by one thread, and its records
// (those that end in it) built by one thread.
struct Piece {
  std::size_t got = 0;         // bytes read into it
  bool short_read = false;     // fewer than asked: the end or a read error
  std::size_t ctrl_z = kNone;  // its first Ctrl-Z, from the file's start
  std::vector<std::uint64_t> line_ends;  // its LFs, from the file's start
  std::size_t first_record = 0, end_record = 0;
  std::uint64_t first_start = 0;           // where its first record starts
  std::size_t orbits = 0;                  // orbit lines among its records
  std::int8_t last_month = kCarriedMonth;  // its last readable month
};

// Finds the Ctrl-Z and the LFs of bytes [from, to).
void scan(const char* bytes, std::size_t from, std::size_t to, Piece* piece) {
  if (to > from) {
    if (const void* z = std::memchr(bytes + from, kCtrlZ, to - from)) {
      piece->ctrl_z = std::size_t(static_cast<const char*>(z) - bytes);
      to = piece->ctrl_z;
    }
  }
  piece->line_ends.reserve((to - from) / 64 + 1);
  for (std::size_t at = from; at < to;) {
    const void* lf = std::memchr(bytes + at, '\n', to - at);
    if (lf == nullptr) break;
    at = std::size_t(static_cast<const char*>(lf) - bytes);
    piece->line_ends.push_back(at);
    ++at;
  }
}

// Reads everything from the current position to the end of the file, or to
// the first failed read, which RecordReader takes for the end as well, as a
// stream; then scans it in pieces.
void read_as_stream(std::FILE* file, WorkerPool& pool, std::size_t& piece_bytes,
                    OrbitList* list, std::vector<Piece>* pieces) {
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
  buffer.reset(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      // The file grew, or did not tell its size.
      const std::size_t larger = capacity + capacity / 2 + kStep;
      Uninitialized<char> grown;
      grown.reset(larger);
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
  piece_bytes = piece_size(piece_bytes, used, pool);
  pieces->assign(
      std::max<std::size_t>(1, (used + piece_bytes - 1) / piece_bytes),
      Piece());
  const char* bytes = list->bytes.data();
  pool.run(pieces->size(), [&](std::size_t p) {
    Piece& piece = (*pieces)[p];
    const std::size_t from = p * piece_bytes,
                      to = std::min(used, from + piece_bytes);
    piece.got = to - from;
    scan(bytes, from, to, &piece);
  });
}

#if DCR_POSITIONED_READS
// The same by positioned reads of the pieces, all at once: each thread
// reads its piece and scans it while the bytes are fresh.
//   returns false when the file is not one to read so (not a regular file,
//   or it grew while it was read); nothing is read then
bool read_by_pieces(std::FILE* file, WorkerPool& pool, std::size_t& piece_bytes,
                    OrbitList* list, std::vector<Piece>* pieces) {
  const int fd = fileno(file);
  const long here = std::ftell(file);
  struct stat info;
  if (fd < 0 || here < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  const std::size_t offset = std::size_t(here);
  const std::size_t size = std::size_t(info.st_size) > offset
                               ? std::size_t(info.st_size) - offset
                               : 0;
  list->bytes.reset(size + 1);
  char* bytes = list->bytes.data();
  const std::size_t requested = piece_bytes;
  piece_bytes = piece_size(requested, size, pool);
  pieces->assign(
      std::max<std::size_t>(1, (size + piece_bytes - 1) / piece_bytes),
      Piece());
  pool.run(pieces->size(), [&](std::size_t p) {
    Piece& piece = (*pieces)[p];
    const std::size_t from = p * piece_bytes,
                      to = std::min(size, from + piece_bytes);
    while (from + piece.got < to) {
      const ssize_t n =
          pread(fd, bytes + from + piece.got, to - from - piece.got,
                off_t(offset + from + piece.got));
      if (n <= 0) {
        piece.short_read = true;
        break;
      }
      piece.got += std::size_t(n);
    }
    scan(bytes, from, from + piece.got, &piece);
  });
  list->size = size;
  for (std::size_t p = 0; p < pieces->size(); ++p) {
    if ((*pieces)[p].short_read) return true;  // the end, as for a stream
  }
  // A file that grew while it was read is read again as a stream.
  char more;
  if (pread(fd, &more, 1, off_t(offset + size)) == 1) {
    list->bytes.reset(0);
    pieces->clear();
    piece_bytes = requested;
    return false;
  }
  return true;
}
#endif

// Where the data ends: at the first short read or the first Ctrl-Z. The
// LFs and pieces beyond are dropped.
void cut_at_end(std::size_t piece_bytes, OrbitList* list,
                std::vector<Piece>* pieces) {
  std::size_t end = list->size;
  for (std::size_t p = 0; p < pieces->size(); ++p) {
    const Piece& piece = (*pieces)[p];
    const std::size_t stop = std::min(
        piece.ctrl_z, piece.short_read ? p * piece_bytes + piece.got : kNone);
    if (stop != kNone) {
      end = std::min(end, stop);
      pieces->resize(p + 1);
      break;
    }
  }
  list->size = end;
  std::vector<std::uint64_t>& ends = pieces->back().line_ends;
  while (!ends.empty() && ends.back() >= end) ends.pop_back();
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

bool load_orbit_list(std::FILE* file, const AngleConstants& angles,
                     WorkerPool& pool, const TermsNeeded& needed,
                     const ListReading& reading, OrbitList* list) {
  std::size_t piece_bytes = reading.piece_bytes;  // 0: chosen by the size
  *list = OrbitList();
  std::vector<Piece> pieces;
  bool read = false;
#if DCR_POSITIONED_READS
  if (!reading.as_stream)
    read = read_by_pieces(file, pool, piece_bytes, list, &pieces);
#endif
  if (!read) read_as_stream(file, pool, piece_bytes, list, &pieces);
  cut_at_end(piece_bytes, list, &pieces);
  const char* bytes = list->bytes.data();
  const std::size_t size = list->size;

  // The records (RecordReader's rules): record k ends at the k-th LF and
  // loses a CR right before it; the piece after the last LF is a record
  // unless that leaves it empty.
  std::size_t lines = 0;
  std::uint64_t start = 0;
  for (Piece& piece : pieces) {
    piece.first_record = lines;
    piece.first_start = start;
    lines += piece.line_ends.size();
    piece.end_record = lines;
    if (!piece.line_ends.empty()) start = piece.line_ends.back() + 1;
  }
  std::size_t tail = size - start;
  if (tail > 0 && bytes[size - 1] == '\r') --tail;
  const std::size_t records = lines + (tail > 0 ? 1 : 0);
  pieces.back().end_record = records;
  list->records = records;
  list->record_start.reset(records);
  list->record_length.reset(records);
  list->record_kind.reset(records);

  // Each record, its kind, and the dates of the orbit lines.
  Uninitialized<std::uint8_t> date_read;
  Uninitialized<std::int8_t> date_month, date_day;
  date_read.reset(records);
  date_month.reset(records);
  date_day.reset(records);
  std::atomic<bool> directive{false};
  pool.run(pieces.size(), [&](std::size_t p) {
    Piece& piece = pieces[p];
    std::uint64_t from = piece.first_start;
    for (std::size_t k = piece.first_record; k < piece.end_record; ++k) {
      std::uint64_t to = k < lines ? piece.line_ends[k - piece.first_record]
                                   : std::uint64_t(size);
      const std::uint64_t next = to + 1;
      if (to > from && bytes[to - 1] == '\r') --to;
      list->record_start[k] = from;
      list->record_length[k] =
          std::uint8_t(std::min<std::uint64_t>(to - from, kLineLength));
      from = next;
      const LineBuffer line = list->line(k);
      const LineKind kind = classify_line(line, nullptr);
      list->record_kind[k] = std::uint8_t(kind);
      if (kind == LineKind::Directive) directive = true;
      if (kind != LineKind::Orbit) continue;
      ++piece.orbits;
      int month = 0, day = 0;
      const DateRead read = read_month_day(line, &month, &day);
      date_read[k] = std::uint8_t(read);
      date_month[k] = std::int8_t(month);  // two columns: -9 ... 99
      date_day[k] = std::int8_t(day);
      if (read != DateRead::Neither) piece.last_month = std::int8_t(month);
    }
    std::vector<std::uint64_t>().swap(piece.line_ends);
  });
  list->has_directive = directive;
  if (list->has_directive || records > UINT32_MAX) return false;

  // Orbit lines in list order, the month each leaves in the state, and its
  // day number before the year wrap.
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
  list->other_records.resize(records - orbits);
  pool.run(pieces.size(), [&](std::size_t p) {
    const Piece& piece = pieces[p];
    std::size_t o = first_orbit[p];
    std::size_t other = piece.first_record - first_orbit[p];
    std::int8_t month = month_before[p];
    for (std::size_t k = piece.first_record; k < piece.end_record; ++k) {
      if (list->kind(k) != LineKind::Orbit) {
        list->other_records[other++] = std::uint32_t(k);
        continue;
      }
      const DateRead read = DateRead(date_read[k]);
      if (read != DateRead::Neither) month = date_month[k];
      list->orbit_record[o] = std::uint32_t(k);
      list->month[o] = month;
      list->base_day[o] =
          read == DateRead::Both
              ? std::int16_t(day_number(0, date_month[k], date_day[k]))
              : std::int16_t(0);
      ++o;
    }
  });
  date_read.reset(0);
  date_month.reset(0);
  date_day.reset(0);

  // The day index: a counting sort by class and base day.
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
  const int days = list->max_day - list->min_day + 1;
  const std::size_t span = std::size_t(days);
  list->day_offsets.assign(kDayClasses * span + 1, 0);
  const auto row = [&](std::size_t o) {
    return std::size_t(day_class(o)) * span +
           std::size_t(list->base_day[o] - list->min_day);
  };
  for (std::size_t o = 0; o < orbits; ++o) ++list->day_offsets[row(o) + 1];
  for (std::size_t r = 1; r < list->day_offsets.size(); ++r)
    list->day_offsets[r] += list->day_offsets[r - 1];
  list->slot_ordinal.reset(orbits);
  {
    std::vector<std::uint32_t> next(list->day_offsets.begin(),
                                    list->day_offsets.end() - 1);
    for (std::size_t o = 0; o < orbits; ++o)
      list->slot_ordinal[next[row(o)]++] = std::uint32_t(o);
  }

  // The terms and the screen of every orbit line, in slot order.
  list->terms.reset(orbits);
  list->screens.reset(orbits);
  list->completion.reset(new std::atomic<std::uint8_t>[orbits]);
  list->with_s_terms = needed.s;
  std::atomic<std::size_t> first_unreadable{OrbitList::npos};
  pool.run(tasks_for(orbits), [&](std::size_t t) {
    const std::size_t to = std::min(orbits, (t + 1) * kRecordsPerTask);
    for (std::size_t s = t * kRecordsPerTask; s < to; ++s) {
      const std::size_t record = list->orbit_record[list->slot_ordinal[s]];
      const LineBuffer line = list->line(record);
      OrbitTerms terms{};
      if (!read_elements(line, angles.rad, &terms.elements)) {
        std::size_t seen = first_unreadable.load();
        while (record < seen &&
               !first_unreadable.compare_exchange_weak(seen, record)) {
        }
        continue;
      }
      fill_plane_terms(terms);  // sin_incl for D as well
      list->terms[s] = terms;
      list->screens[s] = screen_of(terms);
    }
  });
  list->first_unreadable = first_unreadable;
  list->indexed = list->first_unreadable == OrbitList::npos;
  return list->indexed;
}
