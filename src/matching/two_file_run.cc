#include "matching/two_file_run.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

#include "criteria/criteria.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "platform/file_reading.h"
#include "platform/threads.h"
#include "runs/process_line.h"
#include "table/line_format.h"
#include "util/ordered_pipeline.h"
#include "util/worker_team.h"

std::vector<ParentJob> foresee_jobs(const std::vector<LineBuffer>& parents,
                                    const ProcessorState& state,
                                    const AngleConstants& angles) {
  std::vector<ParentJob> jobs;
  ProcessorState ahead = state;
  for (std::size_t p = 0; p < parents.size(); ++p) {
    LineBuffer line = parents[p];
    ahead.orbit_count = 0;  // as the run sets it before each parent line
    LineStep step;
    OrbitElements elements;
    step_line(line, ahead, angles.rad, &step, &elements);
    if (!step.reference) continue;
    LineValues values;
    compute_line(step, line, OrbitTerms{}, angles, &values);
    take_line(step, line, elements, values, ahead);
    if (step.unreadable) break;
    ParentJob job;
    job.parent_line = p;
    job.mode = step.mode;
    job.reference = orbit_terms(ahead.reference, angles);
    job.screen = screen_of(job.reference);
    job.reference_day = ahead.reference_day;
    job.reference_month = ahead.reference_month;
    job.reference_id = ahead.reference_id;
    jobs.push_back(job);
  }
  return jobs;
}

namespace {

// The same elements to the last bit (-0 is not 0).
bool same_bits(const OrbitElements& a, const OrbitElements& b) {
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  return bits(a.e) == bits(b.e) && bits(a.q) == bits(b.q) &&
         bits(a.arg_peri) == bits(b.arg_peri) && bits(a.node) == bits(b.node) &&
         bits(a.incl) == bits(b.incl);
}

// True when the state holds what the job foresaw.
bool job_fits(const ParentJob& job, const ProcessorState& state) {
  return job.mode == state.mode && job.reference_day == state.reference_day &&
         job.reference_month == state.reference_month &&
         job.reference_id == state.reference_id &&
         job.carried_month == state.current_month &&
         same_bits(job.reference.elements, state.reference);
}

// Sets the state as the straightforward loop leaves it after the parent line
// of `job` and the first n orbit lines of the list (with the lines around
// them): the last of those lines through the line rules, from the month the
// state held before it.
void settle_pass(const OrbitList& list, const ParentJob& job, std::size_t n,
                 ProcessorState& state, const AngleConstants& angles) {
  state.orbit_count = std::int32_t(n == 0 ? 1 : n);
  state.child_active = state.orbit_count;
  if (n == 0) return;
  const std::size_t o = n - 1;
  // The month the state holds after line o is its own when readable, and
  // else the one it held before: either way list.month[o].
  state.current_month =
      list.month[o] != kCarriedMonth ? list.month[o] : job.carried_month;
  LineBuffer line = list.line(list.orbit_record[o]);
  LineStep step;
  OrbitElements unused;  // the line is a comparison
  step_line(line, state, angles.rad, &step, &unused);
  OrbitTerms reference{};
  reference.elements = state.reference;
  fill_terms(step.mode, reference, angles);
  LineValues values;
  compute_line(step, line, reference, angles, &values);
  take_line(step, line, state.reference, values, state);
}

// The passes of the straightforward loop itself over the list, for the
// parents the index does not serve: every line of the list through
// process_line, on the real state. The list in memory when it was read;
// otherwise its stream, rewound after each pass (for a list that cannot be
// read again, a pipe, the rewind fails and the passes after the first read
// what the pipe still gives, as in the loop).
class ListPasses {
 public:
  // Reads the list from the stream's position when there is no list.
  ListPasses(std::FILE* file, const OrbitList* list)
      : list_(list), reader_(file) {}

  bool pass(ProcessorState& state, const RunContext& context,
            Failure* failure) {
    LineBuffer line;
    std::uint64_t number = 0;  // of the line, 1-based
    const auto process = [&] {
      ++number;
      if (process_line(line, state, context, failure) != LineResult::Failed)
        return true;
      locate_line(failure, FailureFile::OrbitList, number);
      return false;
    };
    if (list_ != nullptr) {
      for (std::size_t k = 0; k < list_->record_count(); ++k) {
        line = list_->line(k);
        if (!process()) return false;
      }
      return true;
    }
    while (reader_.read(line)) {
      if (!process()) return false;
    }
    reader_.rewind();
    return true;
  }

 private:
  const OrbitList* list_;
  RecordReader reader_;
};

// The pass of one parent from its match: the lines that are not orbit lines
// through process_line, the accepted orbit lines as matched, in list order,
// then the state as the pass leaves it.
bool write_pass(const OrbitList& list, const ParentJob& job, const Match& match,
                ProcessorState& state, const RunContext& context,
                Failure* failure) {
  const std::vector<std::uint32_t>& others = list.other_records;
  std::size_t next_other = 0;
  // Writes the lines that are not orbit lines before record `limit`.
  const auto write_others = [&](std::size_t limit) {
    for (; next_other < others.size() && others[next_other] < limit;
         ++next_other) {
      LineBuffer line = list.line(others[next_other]);
      if (process_line(line, state, context, failure) == LineResult::Failed) {
        settle_pass(list, job, others[next_other] - next_other, state,
                    context.angles);
        return false;
      }
    }
    return true;
  };
  for (const Match::Line& accepted : match.lines) {
    if (!write_others(list.orbit_record[accepted.ordinal])) return false;
    context.output.write_record(match.text.data() + accepted.offset,
                                accepted.length);
    if (context.output.failed()) {
      settle_pass(list, job, accepted.ordinal + std::size_t(1), state,
                  context.angles);
      *failure = {FailureKind::OutputWrite, FailureWhere::TwoFileRun};
      return false;
    }
  }
  if (!write_others(list.record_count())) return false;
  settle_pass(list, job, list.orbit_count(), state, context.angles);
  return true;
}

// The parents whose passes go through the index, on the ordered pipeline:
// each parent matched against the list on any thread, its parent line and
// pass written in parent order. A parent whose state is not what was
// foreseen ends the pipeline before its pass, which the loop then makes.
class IndexedPasses {
 public:
  static constexpr StageOrder kStages[] = {StageOrder::AnyOrder,
                                           StageOrder::InOrder};

  IndexedPasses(const std::vector<LineBuffer>& parents,
                const std::vector<ParentJob>& jobs, const OrbitList& list,
                ProcessorState& state, const RunContext& context,
                std::size_t slots, TwoFileStats* stats)
      : parents_(parents),
        jobs_(jobs),
        list_(list),
        state_(state),
        context_(context),
        matches_(slots),
        stats_(stats) {}

  bool run_stage(int stage, std::size_t job, std::size_t slot) {
    Match& match = matches_[slot];
    if (stage == 0) {
      match = Match();
      match_parent(list_, jobs_[job], context_.angles, &match);
      return true;
    }
    const bool written = write_job(jobs_[job], match);
    match = Match();
    return written;
  }
  std::size_t held_bytes(std::size_t slot) const {
    return matches_[slot].text.size();
  }

  // Where the pipeline left the run: the next parent line, and whether the
  // pass of the one before it is still to be made; or the failure that
  // ends the run.
  std::size_t next_parent() const { return next_parent_; }
  bool pass_pending() const { return pass_pending_; }
  bool failed() const { return failed_; }
  const Failure& failure() const { return failure_; }

 private:
  // The parent lines up to the job's, then its pass.
  bool write_job(const ParentJob& job, const Match& match) {
    while (next_parent_ < parents_.size()) {
      const std::size_t p = next_parent_++;
      state_.orbit_count = 0;
      LineBuffer line = parents_[p];
      if (process_line(line, state_, context_, &failure_) ==
          LineResult::Failed) {
        locate_line(&failure_, FailureFile::ParentFile, p + 1);
        failed_ = true;
        return false;
      }
      if (state_.child_active == 0) continue;
      if (p != job.parent_line || !job_fits(job, state_)) {
        pass_pending_ = true;  // not as foreseen
        return false;
      }
      if (stats_ != nullptr) {
        ++stats_->fast_passes;
        stats_->candidates += match.candidates;
        stats_->evaluated += match.evaluated;
        stats_->accepted += match.lines.size();
      }
      if (!write_pass(list_, job, match, state_, context_, &failure_)) {
        failed_ = true;
        return false;
      }
      state_.child_active = 0;
      return true;
    }
    return false;
  }

  const std::vector<LineBuffer>& parents_;
  const std::vector<ParentJob>& jobs_;
  const OrbitList& list_;
  ProcessorState& state_;
  const RunContext& context_;
  std::vector<Match> matches_;
  TwoFileStats* stats_;
  std::size_t next_parent_ = 0;
  bool pass_pending_ = false;
  bool failed_ = false;
  Failure failure_;
};

// The parent lines of the file.
std::vector<LineBuffer> read_parents(std::FILE* file) {
  std::vector<LineBuffer> parents;
  RecordReader reader(file);
  LineBuffer line;
  while (reader.read(line)) parents.push_back(line);
  return parents;
}

// Reads the list for the jobs, and sets the month each pass begins with:
// kept from before the run for the first, the last readable month of the
// list after it.
ListLoad load_for_jobs(std::FILE* file, WorkerTeam& team,
                       const ProcessorState& state, const RunContext& context,
                       const TwoFileOptions& options,
                       std::vector<ParentJob>& jobs, OrbitList* list) {
  TermsNeeded needed;
  for (const ParentJob& job : jobs)
    if (job.mode == CriterionMode::DAndS) needed.s = true;
  ListReading reading;
  reading.as_stream = options.read_list_as_stream;
  reading.piece_bytes = options.list_piece_bytes;
  const ListLoad load =
      load_orbit_list(file, context.angles, team, needed, reading, list);
  for (std::size_t k = 0; k < jobs.size(); ++k)
    jobs[k].carried_month = k == 0 || list->last_month == kCarriedMonth
                                ? state.current_month
                                : list->last_month;
  return load;
}

// The passes through the index: as many parents as the pipeline serves,
// from the first. *next_parent and *pass_pending say where the loop goes on.
//   returns false with *failure set when the run must end the program
bool run_indexed_passes(const std::vector<LineBuffer>& parents,
                        const std::vector<ParentJob>& jobs,
                        const OrbitList& list, WorkerTeam& team,
                        ProcessorState& state, const RunContext& context,
                        const TwoFileOptions& options, Failure* failure,
                        std::size_t* next_parent, bool* pass_pending) {
  // Eight parents in flight per thread, so that a thread held up elsewhere
  // keeps none waiting for long.
  const std::size_t lead = std::size_t(team.helpers() + 1) * 8;
  IndexedPasses indexed(parents, jobs, list, state, context, lead,
                        options.stats);
  run_ordered_pipeline(team,
                       {.stages = IndexedPasses::kStages,
                        .stage_count = 2,
                        .items = jobs.size(),
                        .lead = lead,
                        .held_limit = options.pending_bytes},
                       indexed);
  if (indexed.failed()) {
    *failure = indexed.failure();
    return false;
  }
  *next_parent = indexed.next_parent();
  *pass_pending = indexed.pass_pending();
  return true;
}

// The straightforward loop from parent line `next_parent` on (after the
// pass of the line before it when it is pending): each parent line through
// process_line, each parent orbit line followed by a pass of the loop over
// the list.
bool run_loop(const std::vector<LineBuffer>& parents, std::size_t next_parent,
              bool pass_pending, ListPasses& passes, ProcessorState& state,
              const RunContext& context, TwoFileStats* stats,
              Failure* failure) {
  const auto pass = [&] {
    if (stats != nullptr) ++stats->sequential_passes;
    if (!passes.pass(state, context, failure)) return false;
    state.child_active = 0;
    return true;
  };
  if (pass_pending && !pass()) return false;
  for (std::size_t p = next_parent; p < parents.size(); ++p) {
    state.orbit_count = 0;
    LineBuffer line = parents[p];
    if (process_line(line, state, context, failure) == LineResult::Failed) {
      locate_line(failure, FailureFile::ParentFile, p + 1);
      return false;
    }
    if (state.child_active != 0 && !pass()) return false;
  }
  state.orbit_count = 0;
  return true;
}

}  // namespace

bool run_two_file(std::FILE* parent_file, std::FILE* orbit_file,
                  ProcessorState& state, const RunContext& context,
                  Failure* failure, const TwoFileOptions& options) {
  reset_for_run(state, true);
  const std::vector<LineBuffer> parents = read_parents(parent_file);
  // A list that cannot be read again is read as the loop reads it. The list
  // is read only when a parent orbit line reads, as in the loop.
  std::vector<ParentJob> jobs;
  if (can_read_again(orbit_file))
    jobs = foresee_jobs(parents, state, context.angles);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  WorkerTeam team(jobs.empty() ? 0 : thread_count(options.threads) - 1);
  OrbitList list;
  bool in_memory = false, indexed = false;
  if (!jobs.empty()) {
    const long list_start = std::ftell(orbit_file);
    const ListLoad load =
        load_for_jobs(orbit_file, team, state, context, options, jobs, &list);
    in_memory = load != ListLoad::NoMemory;
    indexed = load == ListLoad::Indexed;
    // Without the memory for the list, the loop reads it as a stream.
    if (!in_memory) std::fseek(orbit_file, list_start, SEEK_SET);
  }
  const Clock::time_point loaded_at = Clock::now();
  std::size_t next_parent = 0;
  bool pass_pending = false;
  if (indexed &&
      !run_indexed_passes(parents, jobs, list, team, state, context, options,
                          failure, &next_parent, &pass_pending))
    return false;
  ListPasses passes(orbit_file, in_memory ? &list : nullptr);
  if (!run_loop(parents, next_parent, pass_pending, passes, state, context,
                options.stats, failure))
    return false;
  if (options.stats != nullptr) {
    options.stats->load_seconds =
        std::chrono::duration<double>(loaded_at - start).count();
    options.stats->passes_seconds =
        std::chrono::duration<double>(Clock::now() - loaded_at).count();
  }
  return true;
}
