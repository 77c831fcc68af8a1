#include "matching/orbit_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/file_reading.h"
#include "platform/memory.h"
#include "table/days.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

constexpr std::uint64_t kNone = UINT64_MAX;
// Read past the end of a piece: enough for the 89 bytes a record keeps, its
// CR LF, and the byte that says whether a longer record goes on.
constexpr std::size_t kOverlap = kLineLength + 3;
// The fewest bytes an orbit line keeps: up to its last decimal point.
constexpr std::size_t kOrbitMinimum = 77;

// The size of the pieces of a list of `size` bytes: as asked, or (0) about
// eight pieces per thread, so that a thread held up elsewhere delays little,
// between 64 KiB and 1 MiB.
std::size_t piece_size(std::size_t requested, std::uint64_t size,
                       const WorkerTeam& team) {
  if (requested > 0) return requested;
  const std::uint64_t threads = std::uint64_t(team.helpers()) + 1;
  return std::size_t(std::clamp<std::uint64_t>(
      size / (threads * 8), std::uint64_t(64) << 10, std::uint64_t(1) << 20));
}

// What a piece keeps of an orbit line until the list is indexed.
struct PieceOrbit {
  std::uint64_t place;  // offset from the list's start << 8 | length
  OrbitElements elements;
  std::int16_t day;     // day number; 0 unless month and day both read
  std::uint8_t month;   // its month field, or kCarriedMonth, as a byte
                        // (month_of)
  std::uint8_t flags;   // kElementsRead, kPlain
};
constexpr std::uint8_t kElementsRead = 1, kPlain = 2;

// A month (-9 ... 99, or kCarriedMonth) as a byte, and back.
std::uint8_t month_byte(int month) { return std::uint8_t(month & 0xff); }
int month_of(std::uint8_t byte) { return byte >= 128 ? int(byte) - 256 : byte; }
static_assert(sizeof(PieceOrbit) == 32);

// The orbit lines of a piece, in its share of one array for all: an orbit
// line keeps at least 77 bytes and ends with an LF, so a piece of n bytes
// holds at most n / 78 + 1 of them.
struct PieceOrbits {
  PieceOrbit* data = nullptr;
  std::size_t count = 0, capacity = 0;
  std::size_t size() const { return count; }
  bool push_back(const PieceOrbit& orbit) {
    if (count == capacity) return false;
    data[count++] = orbit;
    return true;
  }
  const PieceOrbit* begin() const { return data; }
  const PieceOrbit* end() const { return data + count; }
};

std::size_t orbits_within(std::uint64_t bytes) {
  return std::size_t(bytes / (kOrbitMinimum + 1)) + 1;
}

struct PieceDirective {
  std::uint64_t orbits_before;  // orbit lines of the piece before it
  CriterionMode mode;
};

// One piece of the list: the records that start in bytes [from, to), read
// and parsed by one thread.
struct Piece {
  std::uint64_t from = 0, to = 0;
  std::uint64_t data_end = kNone;  // a Ctrl-Z or a short read in it
  std::uint64_t records = 0;
  PieceOrbits orbits;
  GrowingArray<PieceDirective> directives;
  OtherRecords::Chunk* others = nullptr;  // owned until merged
  std::uint64_t unreadable = kNone;       // its first, among its orbits
  std::uint64_t unreadable_record = 0;    // and its record
  bool failed = false;                    // out of memory
  ~Piece() { delete others; }
};

bool put_varint(GrowingArray<char>& bytes, std::uint64_t value) {
  char buffer[10];
  int n = 0;
  do {
    buffer[n++] = char((value & 0x7f) | (value >= 0x80 ? 0x80 : 0));
    value >>= 7;
  } while (value != 0);
  return bytes.append(buffer, std::size_t(n));
}

std::uint64_t get_varint(const char* bytes, std::size_t* at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = std::uint8_t(bytes[(*at)++]);
    value |= std::uint64_t(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Takes one record of a piece.
void take_record(const RecordSplitter::Record& record, const char* readable_end,
                 std::uint64_t offset, const AngleConstants& angles,
                 std::uint64_t* others_since, Piece* piece) {
  LineBuffer line;
  RecordSplitter::to_line(record, readable_end, line);
  const std::uint64_t record_number = piece->records++;
  int directive = 0;
  const LineKind kind = classify_line(line, &directive);
  const CriterionMode& mode = kDirectives[directive].mode;
  if (kind == LineKind::Orbit) {
    PieceOrbit orbit;
    orbit.place = offset << 8 | record.length;
    const LineDate date = read_line_date(line);
    orbit.day = std::int16_t(date.read == DateRead::Both ? date.day_number : 0);
    orbit.month =
        month_byte(date.read == DateRead::Neither ? kCarriedMonth : date.month);
    orbit.flags = 0;
    if (read_elements(line, angles.rad, &orbit.elements)) {
      OrbitTerms terms{};
      terms.elements = orbit.elements;
      fill_d_terms(terms);  // sin(i) as the criteria compute it
      orbit.flags = kElementsRead |
                    (in_q_bins(orbit.elements, terms.sin_incl) ? kPlain : 0);
    } else if (piece->unreadable == kNone) {
      piece->unreadable = piece->orbits.size();
      piece->unreadable_record = record_number;
    }
    if (!piece->orbits.push_back(orbit)) piece->failed = true;
    ++*others_since;
    return;
  }
  if (kind == LineKind::Directive &&
      !piece->directives.push_back({piece->orbits.size(), mode}))
    piece->failed = true;
  const int length = trimmed_length(line);
  GrowingArray<char>& bytes = piece->others->bytes;
  const char n = char(length);
  if (!put_varint(bytes, *others_since) || !bytes.append(&n, 1) ||
      !bytes.append(line.data(), std::size_t(length)))
    piece->failed = true;
  *others_since = 0;
}

// Buffers for the pieces, one for each thread at a time, so that their
// pages are touched once.
class PieceBuffers {
 public:
  PieceBuffers(std::size_t count, std::size_t bytes) : bytes_(bytes) {
    (void)free_.reserve(count);
  }
  ~PieceBuffers() {
    for (char* buffer : free_) std::free(buffer);
  }
  char* take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        char* buffer = free_.back();
        (void)free_.resize(free_.size() - 1);  // smaller: never fails
        return buffer;
      }
    }
    return static_cast<char*>(std::malloc(bytes_));
  }
  void give_back(char* buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.push_back(buffer)) std::free(buffer);
  }

 private:
  std::size_t bytes_;
  std::mutex mutex_;
  GrowingArray<char*> free_;
};

// Reads and splits the records that start in the piece, by the rules of
// RecordSplitter: from the byte before it (a record starts after an LF),
// to kOverlap bytes beyond it (a record that runs on keeps 89 bytes).
void read_piece(std::FILE* file, std::uint64_t start, std::uint64_t size,
                const AngleConstants& angles, PieceBuffers& buffers,
                Piece* piece) {
  piece->others = new (std::nothrow) OtherRecords::Chunk;
  const std::uint64_t read_from = piece->from == 0 ? 0 : piece->from - 1;
  const std::uint64_t read_to = std::min<std::uint64_t>(size, piece->to + kOverlap);
  const std::size_t n = std::size_t(read_to - read_from);
  char* bytes = buffers.take();
  if (piece->others == nullptr || bytes == nullptr) {
    if (bytes != nullptr) buffers.give_back(bytes);
    piece->failed = true;
    return;
  }
  const std::size_t got = read_at(file, bytes, n, start + read_from);
  std::size_t end = got;
  if (got < n) piece->data_end = read_from + got;  // the end, or an error
  const std::size_t ctrl_z = RecordSplitter::data_end(bytes, got);
  if (ctrl_z < got) {
    end = ctrl_z;
    piece->data_end = read_from + ctrl_z;
  }
  std::size_t at = 0;
  if (piece->from > 0) {
    const void* lf = std::memchr(bytes, '\n', end);
    at = lf == nullptr ? end : std::size_t(static_cast<const char*>(lf) - bytes) + 1;
  }
  const std::size_t own_end = std::size_t(piece->to - read_from);
  RecordSplitter splitter;
  RecordSplitter::Record record;
  std::uint64_t others_since = 0;
  while (at < own_end && at < end && !piece->failed) {
    const std::size_t record_start = at;
    const bool whole = splitter.next(bytes, &at, end, &record);
    if (!whole && !splitter.finish(&record)) break;
    take_record(record, bytes + end, read_from + record_start, angles,
                &others_since, piece);
    if (!whole) break;
  }
  buffers.give_back(bytes);
  piece->others->bytes.shrink_to_fit();
}

DayClass day_class(int month) {
  return month == kCarriedMonth ? kCarried
         : month == 1           ? kJanuary
         : month == 12          ? kDecember
                                : kOtherMonth;
}

// The layout of a section's index from its comparison lines: rows of single
// days when there are orbits enough for them, else one row of all days per
// class; bins of q when there are many orbits per row.
void lay_out(ListSection& section, std::size_t comparisons, int min_day,
             int max_day, std::size_t* rows) {
  section.min_day = min_day;
  section.days = max_day - min_day + 1;
  const std::size_t day_rows = std::size_t(kDayClasses) * std::size_t(section.days);
  section.grouped_days = day_rows * 2 > comparisons + 64;
  if (section.grouped_days) section.days = 1;
  const std::size_t plain_rows = std::size_t(kDayClasses) * std::size_t(section.days);
  section.bins = comparisons >= plain_rows * kQBins * 4 ? kQBins + 1 : 2;
  section.first_row = *rows;
  *rows += plain_rows * std::size_t(section.bins);
}

int q_bin(float q, int bins) {
  if (bins <= 2) return 0;
  const float scaled = q * kQBinsPerUnit;
  return scaled < 1 ? 0 : scaled >= float(bins - 2) ? bins - 2 : int(scaled);
}

// The row of a comparison line in its section's index.
std::size_t row_of(const ListSection& section, const PieceOrbit& orbit,
                   DayClass c) {
  return OrbitList::row_of(section, c, orbit.day, orbit.elements.q,
                           (orbit.flags & kPlain) != 0);
}

// Fills the slot from the orbit: its screen, elements and ordinal.
void fill_slot(OrbitList* list, std::size_t s, const PieceOrbit& orbit,
               std::uint64_t o) {
  OrbitTerms terms{};
  terms.elements = orbit.elements;
  fill_plane_terms(terms);
  list->set_slot(s, terms, orbit.day, std::uint32_t(o));
}

}  // namespace

bool in_q_bins(const OrbitElements& o, double sin_incl) {
  return std::isfinite(o.e) && std::isfinite(o.q) &&
         std::fabs(o.arg_peri) <= 1000 && std::fabs(o.node) <= 1000 &&
         std::fabs(o.incl) <= 1000 && sin_incl >= 0;
}

std::size_t OrbitList::row_of(const ListSection& section, int day_class,
                              int day, float q, bool in_bins) {
  const int day_index = section.grouped_days ? 0 : day - section.min_day;
  const int bin = in_bins ? q_bin(q, section.bins) : section.bins - 1;
  return row(section, day_class, day_index) + std::size_t(bin);
}

void OrbitList::share_rows(std::size_t shares, std::size_t* first_row) const {
  const std::size_t rows = row_offsets.size() - 1;
  const std::size_t slots = row_offsets[rows];
  for (std::size_t t = 0, row = 0; t <= shares; ++t) {
    const std::size_t slot = slots / shares * t + std::min(t, slots % shares);
    while (row < rows && row_offsets[row] < slot) ++row;
    first_row[t] = t == shares ? rows : row;
  }
}

void OrbitList::set_slot(std::size_t s, const OrbitTerms& terms,
                         std::int16_t base_day, std::uint32_t o) {
  const Screen screen = screen_of(terms);
  e[s] = screen.e;
  q[s] = screen.q;
  x[s] = screen.x;
  y[s] = screen.y;
  z[s] = screen.z;
  flags[s] = std::uint8_t((screen.sin_sign + 1) | screen.usable << 2);
  day[s] = base_day;
  angles[s] = {terms.elements.arg_peri, terms.elements.node,
               terms.elements.incl};
  ordinal[s] = o;
}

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

OtherRecords::~OtherRecords() {
  for (Chunk* chunk : chunks) delete chunk;
}

bool OtherRecords::next(Cursor* cursor, std::uint64_t limit,
                        LineBuffer* line) const {
  for (;;) {
    if (cursor->chunk >= chunks.size()) return false;
    const Chunk& chunk = *chunks[cursor->chunk];
    if (cursor->at == 0) cursor->ordinal = chunk.first_ordinal;
    if (cursor->at < chunk.bytes.size()) break;
    ++cursor->chunk;
    cursor->at = 0;
  }
  const Chunk& chunk = *chunks[cursor->chunk];
  std::size_t at = cursor->at;
  const std::uint64_t ordinal = cursor->ordinal + get_varint(chunk.bytes.data(), &at);
  if (ordinal > limit) return false;
  const auto length = std::size_t(std::uint8_t(chunk.bytes[at++]));
  std::memcpy(line->data(), chunk.bytes.data() + at, length);
  std::memset(line->data() + length, ' ', line->size() - length);
  cursor->at = at + length;
  cursor->ordinal = ordinal;
  return true;
}

bool TermsCache::reset(std::size_t slots, unsigned terms) {
  with_s_ = (terms & kSTerms) != 0;
  slots_ = slots;
  // Room for every slot, and for the entries of blocks left part used.
  // Entry numbers, plus 2, fit the 32 bits of the index.
  chunk_count_ = std::min<std::size_t>((slots + slots / 4 + kChunk - 1) / kChunk + 1,
                                       (UINT32_MAX - 2) / kChunk);
  chunks_.reset(new (std::nothrow) std::atomic<Entry*>[chunk_count_]);
  if (!index_.reset(slots) || (chunk_count_ > 0 && chunks_ == nullptr))
    return false;
  for (std::size_t s = 0; s < slots; ++s)
    new (&index_[s]) std::atomic<std::uint32_t>(0);
  for (std::size_t c = 0; c < chunk_count_; ++c)
    chunks_[c].store(nullptr, std::memory_order_relaxed);
  return true;
}

void TermsCache::clear() {
  for (std::size_t s = 0; s < slots_; ++s)
    index_[s].store(0, std::memory_order_relaxed);
  used_.store(0, std::memory_order_relaxed);
}

void TermsCache::fill(const OrbitElements& elements,
                      const AngleConstants& angles, Entry* entry) const {
  OrbitTerms terms{};
  terms.elements = elements;
  fill_plane_terms(terms);
  fill_perihelion_terms(terms, angles);
  if (with_s_) fill_s_terms(terms, angles);
  *entry = {terms.sin_incl, terms.cos_incl, terms.sin_beta,
            terms.cos_beta, terms.lambda,   terms.peri_longitude};
}

const TermsCache::Entry& TermsCache::get(std::size_t s,
                                         const OrbitElements& elements,
                                         const AngleConstants& angles,
                                         Block* block, Entry* scratch) const {
  std::atomic<std::uint32_t>& index = index_[s];
  std::uint32_t seen = index.load(std::memory_order_acquire);
  if (seen >= 2) {
    const std::uint32_t k = seen - 2;
    return chunks_[k / kChunk].load(std::memory_order_relaxed)[k % kChunk];
  }
  if (seen != 0 || !index.compare_exchange_strong(seen, 1,
                                                  std::memory_order_acq_rel)) {
    fill(elements, angles, scratch);  // another thread fills it
    return *scratch;
  }
  if (block->next == block->end) {
    const std::uint32_t first = used_.fetch_add(kBlock, std::memory_order_relaxed);
    if (first / kChunk >= chunk_count_) {
      used_.store(std::uint32_t(chunk_count_ * kChunk), std::memory_order_relaxed);
      index.store(0, std::memory_order_release);  // the cache is full
      fill(elements, angles, scratch);
      return *scratch;
    }
    *block = {first, first + kBlock};
  }
  const std::uint32_t k = block->next++;
  std::atomic<Entry*>& slot = chunks_[k / kChunk];
  Entry* chunk = slot.load(std::memory_order_acquire);
  if (chunk == nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    chunk = slot.load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = static_cast<Entry*>(allocate_pages(kChunk * sizeof(Entry)));
      slot.store(chunk, std::memory_order_release);
    }
  }
  if (chunk == nullptr) {
    index.store(0, std::memory_order_release);
    fill(elements, angles, scratch);
    return *scratch;
  }
  Entry& entry = chunk[k % kChunk];
  fill(elements, angles, &entry);
  index.store(k + 2, std::memory_order_release);
  return entry;
}

TermsCache::~TermsCache() { release(); }

void TermsCache::release() {
  for (std::size_t c = 0; c < chunk_count_; ++c)
    if (chunks_ != nullptr) free_pages(chunks_[c].load());
  chunks_.reset();
  chunk_count_ = 0;
  index_.clear();
  slots_ = 0;
  used_.store(0, std::memory_order_relaxed);
}

void OrbitList::release_slots() {
  slot_arrays.clear();
  e = q = x = y = z = nullptr;
  angles = nullptr;
  ordinal = nullptr;
  day = nullptr;
  flags = nullptr;
  terms.release();
}

bool OrbitList::reset_slots(std::size_t slots) {
  // Each array on a cache line of its own, the widest types first.
  constexpr std::size_t kLine = 64;
  const auto rounded = [](std::size_t bytes) {
    return (bytes + kLine - 1) / kLine * kLine;
  };
  const std::size_t floats = rounded(slots * sizeof(float));
  const std::size_t sizes[] = {floats,
                               floats,
                               floats,
                               floats,
                               floats,
                               rounded(slots * sizeof(Angles)),
                               rounded(slots * sizeof(std::uint32_t)),
                               rounded(slots * sizeof(std::int16_t)),
                               rounded(slots)};
  std::size_t total = 0;
  for (const std::size_t size : sizes) total += size;
  if (!slot_arrays.reset(total)) return false;
  std::byte* at = slot_arrays.data();
  const auto next = [&](std::size_t k) {
    std::byte* array = at;
    at += sizes[k];
    return array;
  };
  e = reinterpret_cast<float*>(next(0));
  q = reinterpret_cast<float*>(next(1));
  x = reinterpret_cast<float*>(next(2));
  y = reinterpret_cast<float*>(next(3));
  z = reinterpret_cast<float*>(next(4));
  angles = reinterpret_cast<Angles*>(next(5));
  ordinal = reinterpret_cast<std::uint32_t*>(next(6));
  day = reinterpret_cast<std::int16_t*>(next(7));
  flags = reinterpret_cast<std::uint8_t*>(next(8));
  return true;
}

bool OrbitList::line(std::uint64_t o, LineBuffer* line) const {
  const std::size_t n = length_of(o);
  if (read_at(file, line->data(), n, offset_of(o)) != n) return false;
  std::memset(line->data() + n, ' ', line->size() - n);
  return true;
}

std::size_t OrbitList::section_of(std::uint64_t o) const {
  std::size_t lo = 0, hi = sections.size();
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (sections[mid].first_ordinal <= o)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}


ListLoad load_orbit_list(std::FILE* file, std::uint64_t start,
                         std::uint64_t size, const AngleConstants& angles,
                         WorkerTeam& team, const TermsNeeded& needed,
                         const ListReading& reading, OrbitList* list) {
  list->file = file;
  list->start = start;
  // Pass 1, in pieces on every thread: the records, their kinds, and of
  // the orbit lines the dates and the elements.
  const std::uint64_t piece_bytes = piece_size(reading.piece_bytes, size, team);
  const std::size_t piece_count =
      std::max<std::size_t>(1, std::size_t((size + piece_bytes - 1) / piece_bytes));
  std::unique_ptr<Piece[]> pieces(new (std::nothrow) Piece[piece_count]);
  const std::size_t per_piece = orbits_within(piece_bytes);
  Uninitialized<PieceOrbit> piece_orbits;
  if (pieces == nullptr ||
      !piece_orbits.reset(per_piece * piece_count))
    return ListLoad::NoMemory;
  {
    PieceBuffers buffers(std::size_t(team.helpers()) + 1,
                         std::size_t(piece_bytes) + kOverlap + 1);
    team.run(piece_count, [&](std::size_t k) {
      Piece& piece = pieces[k];
      piece.from = k * piece_bytes;
      piece.to = std::min<std::uint64_t>(size, piece.from + piece_bytes);
      piece.orbits.data = piece_orbits.data() + k * per_piece;
      piece.orbits.capacity = per_piece;
      read_piece(file, start, size, angles, buffers, &piece);
    });
  }
  // The data ends at the first Ctrl-Z, or where a read fell short.
  std::uint64_t data_end = size;
  for (std::size_t k = 0; k < piece_count; ++k) {
    if (pieces[k].failed) return ListLoad::NoMemory;
    data_end = std::min(data_end, pieces[k].data_end);
  }
  std::size_t kept = 0;
  while (kept < piece_count && (kept == 0 || pieces[kept].from < data_end))
    ++kept;

  // The orbit lines and the other records in list order; the sections.
  std::uint64_t orbits = 0;
  unsigned terms = needed.terms;  // and those of the sections' modes
  for (std::size_t k = 0; k < kept; ++k) {
    Piece& piece = pieces[k];
    if (piece.unreadable != kNone && list->unreadable == kNone) {
      list->unreadable = orbits + piece.unreadable;
      list->unreadable_record = list->records + piece.unreadable_record;
    }
    piece.others->first_ordinal = orbits;
    if (!list->others.chunks.push_back(piece.others)) return ListLoad::NoMemory;
    piece.others = nullptr;
    for (const PieceDirective& d : piece.directives) {
      const std::uint64_t at = orbits + d.orbits_before;
      list->directive = true;
      list->last_mode = d.mode;
      terms |= d.mode.terms();
      if (list->sections.empty() && !list->sections.push_back(ListSection()))
        return ListLoad::NoMemory;
      ListSection& last = list->sections.back();
      if (list->sections.size() > 1 && last.first_ordinal == at) {
        last.mode = d.mode;  // the last directive before its orbit lines
      } else {
        ListSection next;
        next.first_ordinal = at;
        next.mode = d.mode;
        if (!list->sections.push_back(next)) return ListLoad::NoMemory;
      }
    }
    orbits += piece.orbits.size();
    list->records += piece.records;
  }
  if (list->sections.empty() && !list->sections.push_back(ListSection()))
    return ListLoad::NoMemory;
  // Sections end where the next begins; none begins at or after the first
  // unreadable orbit line, or at the end.
  const std::uint64_t indexed_end = std::min(orbits, list->unreadable);
  std::size_t sections = 1;
  while (sections < list->sections.size() &&
         list->sections[sections].first_ordinal < indexed_end)
    ++sections;
  (void)list->sections.resize(sections);
  for (std::size_t k = 0; k < sections; ++k)
    list->sections[k].end_ordinal = k + 1 < sections
                                        ? list->sections[k + 1].first_ordinal
                                        : indexed_end;
  list->orbits = orbits;
  if (orbits >= UINT32_MAX) return ListLoad::TooLarge;

  // Pass 2, in order: the month the state holds after each orbit line (a
  // list reference sets none), the day range of each section.
  if (!list->location.reset(orbits)) return ListLoad::NoMemory;
  struct Range {
    int min_day = INT32_MAX, max_day = INT32_MIN;
    std::size_t comparisons = 0;
  };
  std::unique_ptr<Range[]> ranges(new (std::nothrow) Range[sections]);
  if (ranges == nullptr) return ListLoad::NoMemory;
  int carried = kCarriedMonth;
  const auto each_orbit = [&](const auto& body) {
    std::uint64_t o = 0;
    std::size_t section = 0;
    for (std::size_t k = 0; k < kept; ++k) {
      for (const PieceOrbit& orbit : pieces[k].orbits) {
        while (section + 1 < sections &&
               list->sections[section + 1].first_ordinal <= o)
          ++section;
        const bool reference =
            section > 0 && list->sections[section].first_ordinal == o;
        body(o, orbit, section, reference);
        ++o;
      }
    }
  };
  each_orbit([&](std::uint64_t o, const PieceOrbit& orbit, std::size_t section,
                 bool reference) {
    const int month = month_of(orbit.month);
    if (!reference && month != kCarriedMonth) carried = month;
    list->location[o] = (orbit.place >> 8) << 16 | (orbit.place & 0xff) << 8 |
                        month_byte(carried);
    if (reference || o >= indexed_end) return;
    ListSection& s = list->sections[section];
    Range& range = ranges[section];
    range.min_day = std::min<int>(range.min_day, orbit.day);
    range.max_day = std::max<int>(range.max_day, orbit.day);
    ++range.comparisons;
    if (month != kCarriedMonth) s.last_month = month;
    if (carried == kCarriedMonth) s.carried = true;
  });
  list->last_month = carried;

  // The index: rows by section, day class, day and bin of q (a counting
  // sort by row, in list order within a row).
  std::size_t rows = 0;
  for (std::size_t k = 0; k < sections; ++k) {
    const Range& range = ranges[k];
    lay_out(list->sections[k], range.comparisons,
            range.comparisons > 0 ? range.min_day : 0,
            range.comparisons > 0 ? range.max_day : 0, &rows);
  }
  if (!list->row_offsets.reset(rows + 1)) return ListLoad::NoMemory;
  std::fill(list->row_offsets.data(), list->row_offsets.data() + rows + 1, 0);
  Uninitialized<std::uint32_t> row_of_orbit;
  if (!row_of_orbit.reset(indexed_end)) return ListLoad::NoMemory;
  each_orbit([&](std::uint64_t o, const PieceOrbit& orbit, std::size_t section,
                 bool reference) {
    if (o >= indexed_end) return;
    if (reference) {
      row_of_orbit[o] = UINT32_MAX;
      return;
    }
    const std::size_t row = row_of(list->sections[section], orbit,
                                   day_class(list->month_after(o)));
    row_of_orbit[o] = std::uint32_t(row);
    ++list->row_offsets[row + 1];
  });
  for (std::size_t r = 1; r <= rows; ++r)
    list->row_offsets[r] += list->row_offsets[r - 1];
  const std::size_t slots = list->row_offsets[rows];
  for (std::size_t k = 0; k < sections; ++k) {
    ListSection& s = list->sections[k];
    s.first_slot = list->row_offsets[s.first_row];
    s.end_slot = k + 1 < sections
                     ? list->row_offsets[list->sections[k + 1].first_row]
                     : slots;
  }
  if (!list->reset_slots(slots) || !list->terms.reset(slots, terms))
    return ListLoad::NoMemory;
  // Pass 3, on every thread: each takes the rows of a share of the slots,
  // and fills their screens.
  const std::size_t shares = std::size_t(team.helpers()) + 1;
  std::unique_ptr<std::size_t[]> share_row(new (std::nothrow) std::size_t[shares + 1]);
  Uninitialized<std::uint32_t> next;
  if (share_row == nullptr || !next.reset(rows + 1)) return ListLoad::NoMemory;
  std::memcpy(next.data(), list->row_offsets.data(), (rows + 1) * sizeof(std::uint32_t));
  list->share_rows(shares, share_row.get());
  team.run(shares, [&](std::size_t t) {
    const std::size_t first = share_row[t], last = share_row[t + 1];
    if (first >= last) return;
    each_orbit([&](std::uint64_t o, const PieceOrbit& orbit, std::size_t,
                   bool) {
      if (o >= indexed_end) return;
      const std::uint32_t row = row_of_orbit[o];
      if (row < first || row >= last) return;
      fill_slot(list, next[row]++, orbit, o);
    });
  });
  return ListLoad::Indexed;
}
