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

// One line of a batch: what the walk decided, what a worker computed.
struct BatchLine {
  LineStep step;
  std::int32_t reference = 0;  // a comparison's in Batch::references
  LineValues values;
  std::int32_t length = 0;     // the line without trailing blanks
};

struct Batch {
  explicit Batch(int capacity)
      : lines(std::size_t(capacity)), plans(std::size_t(capacity)) {}

  std::vector<LineBuffer> lines;
  std::vector<BatchLine> plans;
  std::vector<OrbitElements> references;  // those its comparisons use
  int count = 0;                          // lines held
};

// Reads lines into the batch and takes each through step_line, in line
// order: everything that decides what a later line becomes. `state` runs
// ahead of the writer; its reference is that of the section in hand.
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
    BatchLine& plan = batch.plans[std::size_t(batch.count)];
    ++batch.count;
    plan.step = step_line(line, state, angles.rad);
    if (plan.step.unreadable) return false;
    if (plan.step.reference) {
      state.reference = plan.step.elements;
      batch.references.push_back(state.reference);
    }
    plan.reference = std::int32_t(batch.references.size()) - 1;
  }
  return true;
}

// The costly part, for any batch in any order: compute_line for every
// orbit line, and the length of every line without its trailing blanks.
void compute_batch(Batch& batch, const AngleConstants& angles) {
  // The terms of the reference in hand, filled once for all its lines: a
  // section's comparison lines follow each other and use one reference.
  OrbitTerms reference{};
  std::int32_t reference_filled = -1;
  for (std::size_t k = 0; k < std::size_t(batch.count); ++k) {
    LineBuffer& line = batch.lines[k];
    BatchLine& plan = batch.plans[k];
    if (plan.step.comparison && plan.reference != reference_filled) {
      reference = OrbitTerms{};
      reference.elements = batch.references[std::size_t(plan.reference)];
      fill_terms(plan.step.mode, reference, angles);
      reference_filled = plan.reference;
    }
    plan.values = plan.step.unreadable
                      ? LineValues()
                      : compute_line(plan.step, line, reference, angles);
    plan.length = trimmed_length(line);
  }
}

// Takes the lines of the batch into the kept fields and writes their
// records, in line order, and ends the run where process_line would: at an
// unreadable element field before the line (a generated header still goes
// out first), after a line whose records made a write fail.
bool write_batch(Batch& batch, const RunContext& context, KeptFields& kept,
                 Failure* failure) {
  for (std::size_t k = 0; k < std::size_t(batch.count); ++k) {
    const LineBuffer& line = batch.lines[k];
    const BatchLine& plan = batch.plans[k];
    write_generated_header(plan.step, context.output);
    take_line(plan.step, line, plan.values, kept);
    if (plan.step.unreadable || plan.values.unreadable) {
      *failure = {FailureKind::ElementUnreadable, FailureWhere::SingleFileRun};
      return false;
    }
    write_reference_records(plan.step, kept, context);
    write_line(plan.step, line, plan.length, context.output);
    if (context.output.failed()) {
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
           const RunContext& context, KeptFields& kept, Failure* failure) {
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

  void write(const RunContext& context, KeptFields& kept) {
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
  // The kept fields follow the written lines here, apart from the state the
  // walk runs ahead with.
  KeptFields kept = state;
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
  static_cast<KeptFields&>(state) = kept;
  return true;
}
