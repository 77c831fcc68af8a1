#include "runs/single_file_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "table/line_format.h"

namespace {

// What the walk in line order decided for one line.
enum LineFlag : std::uint8_t {
  kHeaderBefore = 1,    // the generated header goes before the line
  kProgressBefore = 2,  // the progress line goes to the console first
  kReference = 4,       // the reference of its section
  kComparison = 8,      // compared with Batch::references[reference]
  kUnreadable = 16,     // a reference with an unreadable element field
  kLabelAfter = 32,     // a label line follows the line
};

struct LinePlan {
  std::uint8_t flags = 0;
  CriterionMode mode = CriterionMode::DAndDPrime;  // of the generated header,
                                                   // the values, the labels
  std::int32_t reference = 0;
  std::int32_t reference_count = 0;  // for the progress line
};

// What a worker computed for one line.
struct LineValues {
  bool unreadable = false;  // a comparison line: an element field
  std::int32_t length = 0;  // the line without trailing blanks
  LineDate date;            // of an orbit line
  float d = 0, dp = 0;      // what the mode computes; 0 otherwise
  OrbitElements current;
};

struct Batch {
  explicit Batch(int capacity)
      : lines(std::size_t(capacity)),
        plans(std::size_t(capacity)),
        values(std::size_t(capacity)) {}

  std::vector<LineBuffer> lines;
  std::vector<LinePlan> plans;
  std::vector<LineValues> values;
  std::vector<OrbitElements> references;  // those its comparisons use
  int count = 0;                          // lines held
};

// Reads lines into the batch and takes, in line order, every step of
// process_line that decides what a later line becomes: classification, the
// mode, the section and its reference, the header and label records, the
// progress lines. What depends only on a line and its reference is left to
// compute_batch, the dates and the values kept from line to line to
// write_batch.
//   returns false when the batch ends the run's input: the end of the file,
//   or a reference with an unreadable element field, its last line
bool walk_batch(RecordReader& input, ProcessorState& state,
                const AngleConstants& angles, Batch& batch) {
  batch.count = 0;
  batch.references.clear();
  if (state.orbit_count >= 1) batch.references.push_back(state.reference);
  const int capacity = int(batch.lines.size());
  while (batch.count < capacity) {
    LineBuffer& line = batch.lines[std::size_t(batch.count)];
    if (!input.read(line)) return false;
    LinePlan& plan = batch.plans[std::size_t(batch.count)];
    ++batch.count;
    plan = LinePlan();
    // Only a directive changes the mode, and its own line takes no records
    // of a mode.
    plan.mode = state.mode;
    CriterionMode directive_mode = CriterionMode::DAndDPrime;
    switch (classify_line(line, &directive_mode)) {
      case LineKind::Directive:
        state.mode = directive_mode;
        state.orbit_count = 0;
        break;
      case LineKind::Header:
        state.header_seen = true;
        if (state.orbit_count >= 1) relabel_header(line, state.mode);
        break;
      case LineKind::Orbit:
        ++state.orbit_count;
        ++state.child_active;
        if (state.orbit_count >= 2) {
          plan.flags |= kComparison;
          plan.reference = std::int32_t(batch.references.size()) - 1;
          break;
        }
        plan.flags |= kReference;
        if (!state.header_seen) {
          state.header_seen = true;
          plan.flags |= kHeaderBefore;
        }
        if (!read_elements(line, angles.rad, &state.reference)) {
          plan.flags |= kUnreadable;
          return false;
        }
        std::memcpy(state.reference_id.data(), column_ptr(line, kIdColumn),
                    kIdWidth);
        ++state.reference_count;
        if (progress_due(state.reference_count)) {
          plan.flags |= kProgressBefore;
          plan.reference_count = state.reference_count;
        }
        batch.references.push_back(state.reference);
        break;
      case LineKind::Other:
        break;
    }
    if (state.orbit_count == 1) plan.flags |= kLabelAfter;
  }
  return true;
}

// The costly part, for any batch in any order: the dates of the orbit lines,
// the elements and the criteria of each comparison line with its values in
// the line, and the length of every line without its trailing blanks.
void compute_batch(Batch& batch, const AngleConstants& angles) {
  // The terms of the reference in hand, filled once for all its lines: a
  // section's comparison lines follow each other and use one reference.
  OrbitTerms reference{};
  std::int32_t reference_filled = -1;
  for (std::size_t k = 0; k < std::size_t(batch.count); ++k) {
    LineBuffer& line = batch.lines[k];
    const LinePlan& plan = batch.plans[k];
    LineValues& values = batch.values[k];
    values = LineValues();
    if (plan.flags & (kReference | kComparison))
      values.date = read_line_date(line);
    if (plan.flags & kComparison) {
      if (!read_elements(line, angles.rad, &values.current)) {
        values.unreadable = true;
        continue;
      }
      if (plan.reference != reference_filled) {
        reference = OrbitTerms{};
        reference.elements = batch.references[std::size_t(plan.reference)];
        fill_terms(plan.mode, reference, angles);
        reference_filled = plan.reference;
      }
      OrbitTerms current{};
      current.elements = values.current;
      fill_terms(plan.mode, current, angles);
      compute_values(plan.mode, reference, current, angles, &values.d,
                     &values.dp);
      put_values(line, plan.mode, values.d, values.dp);
    }
    values.length = trimmed_length(line);
  }
}

// Writes the records of the batch in order, and ends the run where
// process_line would: at an unreadable element field before the line (a
// generated header still goes out first), after a line whose records made a
// write fail. Takes the dates and values into the kept fields of `kept`,
// which follow the lines as they are written.
bool write_batch(const Batch& batch, const RunContext& context,
                 ProcessorState& kept, Failure* failure) {
  RecordWriter& output = context.output;
  for (std::size_t k = 0; k < std::size_t(batch.count); ++k) {
    const LineBuffer& line = batch.lines[k];
    const LinePlan& plan = batch.plans[k];
    const LineValues& values = batch.values[k];
    if (plan.flags & kHeaderBefore) {
      const std::string_view header = generated_header(plan.mode);
      output.write_record(header.data(), header.size());
    }
    if ((plan.flags & kUnreadable) || values.unreadable) {
      *failure = {FailureKind::ElementUnreadable, FailureWhere::SingleFileRun};
      return false;
    }
    if (plan.flags & kProgressBefore) {
      write_progress(column_ptr(line, kIdColumn), plan.reference_count,
                     context.console);
    }
    if (plan.flags & kReference) {
      take_reference_date(values.date, kept);
      kept.d = 0;
      kept.dp = 0;
    } else if (plan.flags & kComparison) {
      // The value a mode does not compute is still the reference's 0.
      take_comparison_date(values.date, kept);
      kept.current = values.current;
      kept.d = values.d;
      kept.dp = values.dp;
    }
    output.write_record(line.data(), std::size_t(values.length));
    if (plan.flags & kLabelAfter) write_label_line(plan.mode, output);
    if (output.failed()) {
      *failure = {FailureKind::OutputWrite, FailureWhere::SingleFileRun};
      return false;
    }
  }
  return true;
}

// The batches in flight, in a ring: the calling thread walks them, the
// workers compute them in any order, one writer writes them in order.
class Pipeline {
 public:
  Pipeline(int workers, int batch_lines, Batch&& first) : workers_(workers) {
    // Enough batches that the walk and the writer never keep the workers
    // waiting for long; at 1024 lines each still only a few megabytes.
    const int slots = 4 * workers + 2;
    slots_.reserve(std::size_t(slots));
    slots_.push_back(std::move(first));
    while (int(slots_.size()) < slots) slots_.emplace_back(batch_lines);
    stages_.assign(std::size_t(slots), Stage::Free);
    stages_[0] = Stage::Walked;
    walked_ = 1;
  }

  // Walks the rest of the input while the batches are computed and written.
  //   returns false with *failure set when the writer ended the run
  bool run(RecordReader& input, ProcessorState& state,
           const RunContext& context, ProcessorState& kept, Failure* failure) {
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers_) + 1);
    for (int k = 0; k < workers_; ++k)
      threads.emplace_back([this, &context] { compute(context.angles); });
    threads.emplace_back([this, &context, &kept] { write(context, kept); });
    bool more = true;
    for (long batch = walked_; more; ++batch) {
      const std::size_t slot = slot_of(batch);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        slot_free_.wait(lock, [&] {
          return stages_[slot] == Stage::Free || writer_failed_;
        });
        if (writer_failed_) break;
      }
      more = walk_batch(input, state, context.angles, slots_[slot]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stages_[slot] = Stage::Walked;
        walked_ = batch + 1;
      }
      work_ready_.notify_one();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      input_ended_ = true;
    }
    work_ready_.notify_all();
    computed_.notify_all();
    for (std::thread& thread : threads) thread.join();
    if (writer_failed_) *failure = writer_failure_;
    return !writer_failed_;
  }

 private:
  enum class Stage { Free, Walked, Computed };

  std::size_t slot_of(long batch) const {
    return std::size_t(batch % long(slots_.size()));
  }

  void compute(const AngleConstants& angles) {
    for (;;) {
      long batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ready_.wait(lock, [&] {
          return taken_ < walked_ || input_ended_ || writer_failed_;
        });
        if (taken_ == walked_ || writer_failed_) return;
        batch = taken_++;
      }
      compute_batch(slots_[slot_of(batch)], angles);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stages_[slot_of(batch)] = Stage::Computed;
      }
      computed_.notify_one();
    }
  }

  void write(const RunContext& context, ProcessorState& kept) {
    for (long batch = 0;; ++batch) {
      const std::size_t slot = slot_of(batch);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        computed_.wait(lock, [&] {
          return stages_[slot] == Stage::Computed ||
                 (input_ended_ && batch == walked_);
        });
        if (stages_[slot] != Stage::Computed) return;
      }
      Failure failure;
      const bool written = write_batch(slots_[slot], context, kept, &failure);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stages_[slot] = Stage::Free;
        if (!written) {
          writer_failed_ = true;
          writer_failure_ = failure;
        }
      }
      if (!written) {
        slot_free_.notify_all();
        work_ready_.notify_all();
        return;
      }
      slot_free_.notify_one();
    }
  }

  const int workers_;
  std::vector<Batch> slots_;

  std::mutex mutex_;  // guards everything below
  std::condition_variable work_ready_;  // a batch walked, or the end
  std::condition_variable computed_;    // a batch computed, or the end
  std::condition_variable slot_free_;   // a batch written, or a failure
  std::vector<Stage> stages_;
  long walked_ = 0;  // batches handed over by the walk
  long taken_ = 0;   // batches taken by a worker
  bool input_ended_ = false;
  bool writer_failed_ = false;
  Failure writer_failure_;
};

}  // namespace

bool run_single_file(RecordReader& input, ProcessorState& state,
                     const RunContext& context, Failure* failure,
                     const SingleFileOptions& options) {
  const int batch_lines = std::max(1, options.batch_lines);
  Batch first(batch_lines);
  // The dates and values kept from line to line follow the written lines
  // here, apart from the state the walk runs ahead with.
  ProcessorState kept = state;
  bool ok;
  if (!walk_batch(input, state, context.angles, first)) {
    compute_batch(first, context.angles);
    ok = write_batch(first, context, kept, failure);
  } else {
    const int workers =
        options.workers > 0
            ? options.workers
            : std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
    Pipeline pipeline(workers, batch_lines, std::move(first));
    ok = pipeline.run(input, state, context, kept, failure);
  }
  if (!ok) return false;
  state.reference_month = kept.reference_month;
  state.reference_day = kept.reference_day;
  state.current = kept.current;
  state.current_month = kept.current_month;
  state.line_day = kept.line_day;
  state.d = kept.d;
  state.dp = kept.dp;
  return true;
}
