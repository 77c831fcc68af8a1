#include "runs/single_file_run.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/threads.h"
#include "table/line_format.h"
#include "util/ordered_pipeline.h"
#include "util/worker_team.h"

namespace {

constexpr std::size_t kMaxBatchesInFlight = 64;

// What step_line decided for one line of a batch.
struct Stepped {
  LineStep step;
  std::int32_t reference = 0;  // its reference in Batch::references
};

// What a worker computed for one line of a batch.
struct Computed {
  LineValues values;
  std::int32_t length = 0;  // the line without trailing blanks
};

// The arrays are apart so that each stage touches only what it needs: the
// batches in flight hold megabytes, far more than the caches.
struct Batch {
  explicit Batch(int capacity)
      : lines(std::size_t(capacity)),
        stepped(std::size_t(capacity)),
        computed(std::size_t(capacity)) {}

  std::vector<LineBuffer> lines;
  std::vector<Stepped> stepped;
  std::vector<Computed> computed;
  std::vector<OrbitElements> references;  // those its lines use
  int count = 0;                          // lines held
  std::uint64_t first_line = 0;  // the number of its first line, 1-based
};

// Reads lines into the batch, as many as it holds.
//   returns false when the input ended (at the end of the file, or at a
//   read error)
bool read_batch(RecordReader& input, std::uint64_t first_line, Batch& batch) {
  batch.first_line = first_line;
  batch.count = 0;
  const int capacity = int(batch.lines.size());
  while (batch.count < capacity) {
    if (!input.read(batch.lines[std::size_t(batch.count)])) return false;
    ++batch.count;
  }
  return true;
}

// Takes the lines of the batch through step_line, in line order: everything
// that decides what a later line becomes. `state` runs ahead of the writer;
// its reference is that of the section in hand.
//   returns false when a reference's elements do not read: its line ends
//   the run, and the batch there
bool step_batch(ProcessorState& state, float rad, Batch& batch) {
  batch.references.clear();
  if (state.orbit_count >= 1) batch.references.push_back(state.reference);
  std::int32_t reference = std::int32_t(batch.references.size()) - 1;
  for (int k = 0; k < batch.count; ++k) {
    Stepped& stepped = batch.stepped[std::size_t(k)];
    OrbitElements elements;
    step_line(batch.lines[std::size_t(k)], state, rad, &stepped.step,
              &elements);
    if (stepped.step.unreadable) {
      batch.count = k + 1;
      return false;
    }
    if (stepped.step.reference) {
      state.reference = elements;
      batch.references.push_back(elements);
      ++reference;
    }
    stepped.reference = reference;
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
    const Stepped& stepped = batch.stepped[k];
    Computed& computed = batch.computed[k];
    if (stepped.step.comparison && stepped.reference != reference_filled) {
      reference = OrbitTerms{};
      reference.elements = batch.references[std::size_t(stepped.reference)];
      fill_terms(stepped.step.mode, reference, angles);
      reference_filled = stepped.reference;
    }
    if (stepped.step.unreadable)
      computed.values = LineValues();
    else
      compute_line(stepped.step, line, reference, angles, &computed.values);
    computed.length = trimmed_length(line);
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
    const LineStep& step = batch.stepped[k].step;
    const Computed& computed = batch.computed[k];
    write_generated_header(step, context.output);
    // The elements of a reference that read, as the walk read them.
    const bool taken = step.reference && !step.unreadable;
    take_line(step, line,
              taken ? batch.references[std::size_t(batch.stepped[k].reference)]
                    : kept.reference,
              computed.values, kept);
    if (step.unreadable || computed.values.unreadable) {
      *failure = {FailureKind::ElementUnreadable, FailureWhere::SingleFileRun};
      locate_line(failure, FailureFile::Table, batch.first_line + k);
      return false;
    }
    write_reference_records(step, kept, context);
    write_trimmed(line, computed.length, context.output);
    write_records_after(step, context.output);
    if (context.output.failed()) {
      *failure = {FailureKind::OutputWrite, FailureWhere::SingleFileRun};
      return false;
    }
  }
  return true;
}

// The batches of the run on the ordered pipeline: read in order, stepped
// in order, computed anywhere, written in order. Reading and stepping are
// stages of their own, so that with threads to spare each has a thread.
class SingleFileWork {
 public:
  static constexpr StageOrder kStages[] = {
      StageOrder::InOrder, StageOrder::InOrder, StageOrder::AnyOrder,
      StageOrder::InOrder};

  // `batches[0]` holds the first batch, read and stepped already; `read`
  // and `stepped` are what that said.
  SingleFileWork(RecordReader& input, ProcessorState& state, KeptFields& kept,
                 const RunContext& context, std::vector<Batch>& batches,
                 bool read, bool stepped)
      : input_(input),
        state_(state),
        kept_(kept),
        context_(context),
        batches_(batches),
        first_read_(read),
        first_stepped_(stepped),
        next_line_(batches[0].first_line + std::uint64_t(batches[0].count)) {}

  bool run_stage(int stage, std::size_t item, std::size_t slot) {
    Batch& batch = batches_[slot];
    switch (stage) {
      case 0: {
        if (item == 0) return first_read_;
        const bool more = read_batch(input_, next_line_, batch);
        next_line_ += std::uint64_t(batch.count);
        return more;
      }
      case 1:
        return item == 0 ? first_stepped_
                         : step_batch(state_, context_.angles.rad, batch);
      case 2:
        compute_batch(batch, context_.angles);
        return true;
      default:
        if (write_batch(batch, context_, kept_, &failure_)) return true;
        failed_ = true;
        return false;
    }
  }
  std::size_t held_bytes(std::size_t) const { return 0; }

  bool failed() const { return failed_; }
  const Failure& failure() const { return failure_; }

 private:
  RecordReader& input_;
  ProcessorState& state_;
  KeptFields& kept_;
  const RunContext& context_;
  std::vector<Batch>& batches_;
  const bool first_read_, first_stepped_;
  std::uint64_t next_line_;  // the number of the next line to read
  bool failed_ = false;
  Failure failure_;
};

}  // namespace

bool run_single_file(RecordReader& input, ProcessorState& state,
                     const RunContext& context, Failure* failure,
                     const SingleFileOptions& options) {
  const int batch_lines = std::max(1, options.batch_lines);
  // The kept fields follow the written lines here, apart from the state the
  // walk runs ahead with.
  KeptFields kept = state;
  std::vector<Batch> batches(1, Batch(batch_lines));
  const bool read = read_batch(input, 1, batches[0]);
  const bool stepped = step_batch(state, context.angles.rad, batches[0]);
  if (!read || !stepped) {
    // The whole run in one batch: no thread is started.
    compute_batch(batches[0], context.angles);
    if (!write_batch(batches[0], context, kept, failure)) return false;
  } else {
    const int threads = thread_count(options.threads);
    // Enough batches in flight that the reader and the writer never keep
    // the others waiting for long; at 1024 lines each still only a few
    // megabytes.
    const std::size_t lead = std::min<std::size_t>(
        4 * std::size_t(threads) + 2, kMaxBatchesInFlight);
    batches.resize(lead, Batch(batch_lines));
    WorkerTeam team(threads - 1);
    SingleFileWork work(input, state, kept, context, batches, read, stepped);
    run_ordered_pipeline(team,
                         {.stages = SingleFileWork::kStages,
                          .stage_count = 4,
                          .lead = lead},
                         work);
    if (work.failed()) {
      *failure = work.failure();
      return false;
    }
  }
  static_cast<KeptFields&>(state) = kept;
  return true;
}
