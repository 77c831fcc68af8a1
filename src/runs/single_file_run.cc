#include "runs/single_file_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/memory.h"
#include "platform/threads.h"
#include "table/line_format.h"
#include "table/record_io.h"
#include "table/record_ranges.h"
#include "util/ordered_pipeline.h"
#include "util/worker_team.h"

namespace {

constexpr std::size_t kMaxRangesInFlight = 34;
constexpr std::size_t kStackRange = 4096;  // a range's bytes, short of memory

// The most one line writes: a generated header, the line and a label line,
// each with its CR LF.
constexpr std::size_t kMostPerLine =
    77 + 2 + std::size_t(kLineLength) + 2 + std::size_t(kLabelLineLength) + 2;

// A range's output goes over its own bytes, from `headroom` bytes before
// them, each line's records over the lines before it and never past the
// next line's start: every line is read before anything is written where
// it lies. Memory touched for the first time is costly, and this halves
// it. A table with CR LF line ends writes at most its own bytes and its
// label lines, with LF line ends one byte more per line: 1/80 of a table
// of orbits, a quarter of the range's bytes is room to spare. A range whose
// output needs more (label lines after many short sections, LF line ends
// on short lines) is formatted further as it is written, once the lines
// that fit are.
constexpr std::size_t headroom(std::size_t range_bytes) {
  return range_bytes / 4 + kMostPerLine;
}

// The memory of one range in flight: the headroom and its bytes
// (RangeReader::buffer_size).
constexpr std::size_t slot_size(std::size_t range_bytes) {
  return headroom(range_bytes) + 1 + range_bytes + RangeReader::kTail;
}

// The kind of a line as classify_line gave it, and a directive's number, in
// one byte: a range may hold as many lines as bytes.
class LineClass {
 public:
  LineClass(LineKind kind, int directive)
      : bits_(std::uint8_t(int(kind) << 4 | directive)) {}
  LineKind kind() const { return LineKind(bits_ >> 4); }
  const CriterionMode& directive_mode() const {
    return kDirectives[bits_ & 15].mode;
  }

 private:
  std::uint8_t bits_;
};

// A progress line, due once the output before its reference's records is
// with the writer.
struct Progress {
  std::size_t offset;  // in the range's output
  std::int32_t reference_count;
  std::array<char, kIdWidth> reference_id;
};

// The orbit lines of a range that the kept fields come from. take_line sets
// each kept field from the last orbit line of one sort before it:
//   the last reference            reference, reference_id (first, second: 0)
//   the last reference whose month reads           reference_month
//   the last reference whose month and day read    reference_day
//   the last comparison           current, first, second
//   the last comparison whose month reads          current_month
//   the last orbit line (one of the above)         line_day, from the
//                                 reference_day, or the month fields, of
//                                 the lines before it
// Taken in line order, these lines of each range leave the kept fields as
// every line would: the line that sets a field last is among them, and so
// is every line the last line_day reads a field of.
class LastTaken {
 public:
  LastTaken() { clear(); }
  void clear() { sort_.fill(-1); }

  // Notes an orbit line whose elements read.
  void note(std::size_t index, const LineStep& step, const LineBuffer& line,
            const OrbitElements& reference, const LineValues& values) {
    int free = 0;
    while (std::find(sort_.begin(), sort_.end(), free) != sort_.end()) ++free;
    pool_[std::size_t(free)] = {index, step, line, reference, values};
    const DateRead read = values.date.read;
    if (step.reference) {
      sort_[kReference] = free;
      if (read != DateRead::Neither) sort_[kReferenceMonth] = free;
      if (read == DateRead::Both) sort_[kReferenceDay] = free;
    } else {
      sort_[kComparison] = free;
      if (read != DateRead::Neither) sort_[kComparisonMonth] = free;
    }
  }

  // Takes the lines noted into the kept fields, in line order.
  void take_into(KeptFields& kept) const {
    const Taken* last = nullptr;
    for (;;) {
      const Taken* next = nullptr;
      for (const int k : sort_) {
        if (k < 0) continue;
        const Taken& t = pool_[std::size_t(k)];
        if ((last == nullptr || t.index > last->index) &&
            (next == nullptr || t.index < next->index))
          next = &t;
      }
      if (next == nullptr) return;
      take_line(next->step, next->line, next->reference, next->values, kept);
      last = next;
    }
  }

 private:
  enum Sort {
    kReference,
    kReferenceMonth,
    kReferenceDay,
    kComparison,
    kComparisonMonth,
    kSorts
  };
  struct Taken {
    std::size_t index;  // of the line in its range
    LineStep step;
    LineBuffer line;
    OrbitElements reference;  // a reference's elements
    LineValues values;
  };
  std::array<Taken, kSorts + 1> pool_;  // one more than the sorts: free
  std::array<int, kSorts> sort_;        // a line of pool_, -1 for none
};

// One range of the table through the stages, in a slot of the run's
// memory (slot_size). The arrays are reused from range to range, and keep
// the size the largest needed.
struct Range {
  Range(char* slot, std::size_t range_bytes)
      : room(headroom(range_bytes)),
        bytes(slot + room, slot_size(range_bytes) - room),
        output(slot, slot_size(range_bytes)) {}

  const std::size_t room;  // the headroom before its bytes

  // Read and classified, on any thread.
  RecordRange bytes;
  std::vector<LineClass> classes;      // of every line that begins in it
  std::vector<std::uint32_t> orbit_at;  // where each of its orbit lines is

  // Walked, in line order: how the range begins.
  RunFields fields;
  OrbitElements reference;   // the reference of the section in hand
  std::uint64_t first_line = 0;  // the number of its first line, 1-based
  std::size_t count = 0;     // its lines, up to a reference that ends the run

  // Formatted, on any thread, over its bytes; then where the formatting
  // stands, should the output fill up.
  RecordBuffer output;
  std::vector<Progress> progress;
  LastTaken taken;
  std::size_t at = 0;       // where the next line begins
  std::size_t line = 0;     // the next line's index
  OrbitTerms terms{};       // of the reference, once a comparison needs them
  bool terms_filled = false;
  std::size_t unreadable_offset = 0;  // where the unreadable line's records
                                      // begin in the output
};

enum class Formatted {
  All,         // every line of the range
  Unreadable,  // up to the line range.line, whose elements do not read
  Full,        // up to the line range.line, for which the output has no room
};

// Reads range k and classifies its lines.
//   returns false when the data ends in it
bool read_range(RangeReader& reader, std::uint64_t k, Range& range) {
  const bool more = reader.read(k, &range.bytes);
  range.classes.clear();
  range.orbit_at.clear();
  RecordSplitter::Record record;
  for (std::size_t at = range.bytes.first(), start = at;
       range.bytes.next(&at, &record); start = at) {
    LineBuffer line;
    range.bytes.fill(record, line);
    int directive = 0;
    const LineKind kind = classify_line(line, &directive);
    range.classes.emplace_back(kind, directive);
    if (kind == LineKind::Orbit)
      range.orbit_at.push_back(std::uint32_t(start));
  }
  return more;
}

// The reference's elements for step_classified_line, from the range.
struct ReferenceLine {
  const RecordRange& bytes;
  std::size_t at;
  float rad;

  static bool read(const void* source, OrbitElements* elements) {
    const ReferenceLine& r = *static_cast<const ReferenceLine*>(source);
    std::size_t at = r.at;
    RecordSplitter::Record record;
    LineBuffer line;
    if (!r.bytes.next(&at, &record)) return false;
    r.bytes.fill(record, line);
    return read_elements(line, r.rad, elements);
  }
};

// Walks the lines of the range in line order by their kinds, from the run
// fields and the reference as the range begins, and leaves them as it ends.
//   returns false when a reference's elements do not read: its line ends
//   the run, and the range there
bool walk_range(RunFields& fields, OrbitElements& reference,
                std::uint64_t* next_line, float rad, Range& range) {
  range.fields = fields;
  range.reference = reference;
  range.first_line = *next_line;
  range.count = range.classes.size();
  std::size_t orbit = 0;
  bool more = true;
  for (std::size_t k = 0; k < range.count; ++k) {
    const LineClass c = range.classes[k];
    const bool orbit_line = c.kind() == LineKind::Orbit;
    const ReferenceLine source{range.bytes,
                               orbit_line ? range.orbit_at[orbit] : 0, rad};
    LineStep step;
    OrbitElements elements;
    step_classified_line(c.kind(), c.directive_mode(), fields,
                         &ReferenceLine::read, &source, &step, &elements);
    if (orbit_line) ++orbit;
    if (step.unreadable) {
      range.count = k + 1;
      more = false;
      break;
    }
    if (step.reference) reference = elements;
  }
  *next_line += range.count;
  range.output.clear();
  range.progress.clear();
  range.taken.clear();
  range.at = range.bytes.first();
  range.line = 0;
  range.terms_filled = false;
  return more;
}

// Takes the lines of the range through the line rules from where the
// formatting stands, as process_line would, into the range's output.
Formatted format_range(Range& range, const AngleConstants& angles) {
  for (; range.line < range.count; ++range.line) {
    std::size_t at = range.at;
    RecordSplitter::Record record;
    LineBuffer line;
    if (!range.bytes.next(&at, &record)) break;  // not reached: counted
    // The line's records end before the next line begins.
    if (range.output.size() + kMostPerLine > range.room + at)
      return Formatted::Full;
    range.bytes.fill(record, line);
    LineStep step;
    OrbitElements elements;  // a reference's
    const LineClass c = range.classes[range.line];
    step_line(line, c.kind(), c.directive_mode(), range.fields, angles.rad,
              &step, &elements);
    const std::size_t records_start = range.output.size();
    write_generated_header(step, range.output);
    if (step.kind == LineKind::Orbit) {
      if (step.reference && !step.unreadable) {
        range.reference = elements;
        range.terms_filled = false;
      }
      // The terms of the reference, once for all the lines compared with
      // it.
      if (step.comparison && !range.terms_filled) {
        range.terms = OrbitTerms{};
        range.terms.elements = range.reference;
        fill_terms(step.mode, range.terms, angles);
        range.terms_filled = true;
      }
      LineValues values;
      compute_line(step, line, range.terms, angles, &values);
      if (step.unreadable || values.unreadable) {
        range.unreadable_offset = records_start;
        return Formatted::Unreadable;
      }
      range.taken.note(range.line, step, line, elements, values);
      if (step.progress) {
        Progress p{records_start, step.reference_count, {}};
        std::copy_n(column_ptr(line, kIdColumn), kIdWidth,
                    p.reference_id.begin());
        range.progress.push_back(p);
      }
    }
    write_trimmed(line, range.output);
    write_records_after(step, range.output);
    range.at = at;
  }
  return Formatted::All;
}

// Writes the range's output and its progress lines in order, formatting
// what did not fit as it goes, and takes its lines into the kept fields.
// Ends the run where process_line would: before a progress line when a
// write has failed by then, at an unreadable element field (its generated
// header still goes out first), after a range whose writes failed.
bool write_range(Range& range, Formatted formatted,
                 const AngleConstants& angles, const RunContext& context,
                 KeptFields& kept, Failure* failure) {
  RecordWriter& output = context.output;
  const auto write_up_to = [&](std::size_t* done, std::size_t offset) {
    output.write_formatted(range.output.data() + *done, offset - *done);
    *done = offset;
    if (!output.failed()) return true;
    *failure = {FailureKind::OutputWrite, FailureWhere::SingleFileRun};
    return false;
  };
  for (;;) {
    std::size_t done = 0;
    for (const Progress& p : range.progress) {
      if (!write_up_to(&done, p.offset)) return false;
      write_progress(p.reference_count, p.reference_id, context);
    }
    if (formatted == Formatted::Unreadable) {
      if (!write_up_to(&done, range.unreadable_offset)) return false;
      output.write_formatted(range.output.data() + done,
                             range.output.size() - done);
      *failure = {FailureKind::ElementUnreadable, FailureWhere::SingleFileRun};
      locate_line(failure, FailureFile::Table, range.first_line + range.line);
      return false;
    }
    if (!write_up_to(&done, range.output.size())) return false;
    if (formatted == Formatted::All) break;
    range.output.clear();
    range.progress.clear();
    formatted = format_range(range, angles);
  }
  range.taken.take_into(kept);
  return true;
}

// The ranges of the run on the ordered pipeline.
class SingleFileWork {
 public:
  // Range 0 is in ranges[0], read already; `more` is what that said.
  SingleFileWork(RangeReader& reader, ProcessorState& state, KeptFields& kept,
                 const RunContext& context, std::vector<Range>& ranges,
                 bool more)
      : reader_(reader),
        fields_(state),
        reference_(state.reference),
        kept_(kept),
        context_(context),
        ranges_(ranges),
        formatted_(ranges.size(), Formatted::All),
        first_more_(more) {
    stages_[0] =
        reader.any_order() ? StageOrder::AnyOrder : StageOrder::InOrder;
  }

  const StageOrder* stages() const { return stages_; }

  bool run_stage(int stage, std::size_t item, std::size_t slot) {
    Range& range = ranges_[slot];
    switch (stage) {
      case 0:
        return item == 0 ? first_more_ : read_range(reader_, item, range);
      case 1:
        return walk_range(fields_, reference_, &next_line_,
                          context_.angles.rad, range);
      case 2:
        formatted_[slot] = format_range(range, context_.angles);
        return formatted_[slot] != Formatted::Unreadable;
      default:
        if (write_range(range, formatted_[slot], context_.angles, context_,
                        kept_, &failure_))
          return true;
        failed_ = true;
        return false;
    }
  }
  std::size_t held_bytes(std::size_t) const { return 0; }

  bool failed() const { return failed_; }
  const Failure& failure() const { return failure_; }
  // The run fields after the last range walked.
  const RunFields& fields() const { return fields_; }

 private:
  RangeReader& reader_;
  StageOrder stages_[4] = {StageOrder::AnyOrder, StageOrder::InOrder,
                           StageOrder::AnyOrder, StageOrder::InOrder};
  // The walk runs ahead of the writer, with fields and a reference of its
  // own; the kept fields follow the written lines.
  RunFields fields_;
  OrbitElements reference_;
  std::uint64_t next_line_ = 1;
  KeptFields& kept_;
  const RunContext& context_;
  std::vector<Range>& ranges_;
  std::vector<Formatted> formatted_;  // by slot
  const bool first_more_;
  bool failed_ = false;
  Failure failure_;
};

}  // namespace

bool run_single_file(std::FILE* input, ProcessorState& state,
                     const RunContext& context, Failure* failure,
                     const SingleFileOptions& options) {
  std::size_t range_bytes =
      std::clamp<std::size_t>(options.range_bytes, 1, std::size_t(1) << 30);
  // The first range, read at once into memory of its own: a table of one
  // range is annotated without starting a thread, and touches no more
  // memory than it needs. Short of memory, small ranges on the stack.
  std::unique_ptr<char, void (*)(void*)> first(
      static_cast<char*>(std::malloc(slot_size(range_bytes))), std::free);
  char stack_slot[slot_size(kStackRange)];
  if (first == nullptr) range_bytes = std::min(range_bytes, kStackRange);
  RangeReader reader(input, range_bytes);
  std::vector<Range> ranges;
  ranges.emplace_back(first != nullptr ? first.get() : stack_slot, range_bytes);
  const bool more = read_range(reader, 0, ranges[0]);
  // The other ranges in flight, in one block, which huge pages serve with
  // a few faults at its first touch instead of one every 4 KiB. Short of
  // memory, one range at a time, on the calling thread.
  const int threads = more ? thread_count(options.threads) : 1;
  std::size_t lead = std::min<std::size_t>(2 * std::size_t(threads) + 2,
                                           kMaxRangesInFlight);
  std::unique_ptr<char, void (*)(void*)> block(nullptr, free_pages);
  if (threads > 1)
    block.reset(static_cast<char*>(
        allocate_pages((lead - 1) * slot_size(range_bytes))));
  if (block == nullptr) lead = 1;
  ranges.reserve(lead);
  for (std::size_t k = 1; k < lead; ++k)
    ranges.emplace_back(block.get() + (k - 1) * slot_size(range_bytes),
                        range_bytes);
  KeptFields kept = state;
  WorkerTeam team(lead > 1 ? threads - 1 : 0);
  SingleFileWork work(reader, state, kept, context, ranges, more);
  // The walk and the writer take little time: every thread formats.
  run_ordered_pipeline(team,
                       {.stages = work.stages(),
                        .stage_count = 4,
                        .lead = lead,
                        .in_order_threads = false},
                       work);
  if (work.failed()) {
    *failure = work.failure();
    return false;
  }
  static_cast<RunFields&>(state) = work.fields();
  static_cast<KeptFields&>(state) = kept;
  return true;
}
