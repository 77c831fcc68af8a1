#include "matching/two_file_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "criteria/criteria.h"
#include "table/line_format.h"
#include "matching/acceptance.h"
#include "matching/match_bounds.h"
#include "matching/orbit_list.h"
#include "runs/process_line.h"
#include "util/parallel.h"

namespace {

// What the state holds for the pass of one parent orbit line, foreseen from
// the parent lines before it: the fast path matches with it on a thread
// while earlier parents are still being written.
struct ParentJob {
  std::size_t parent_line = 0;  // index among the parent lines
  CriterionMode mode = CriterionMode::DAndDPrime;
  OrbitTerms reference{};
  Screen screen{0, 0, 0, 0, 0, 0, 0};
  std::int32_t reference_day = 0;
  std::int32_t reference_month = 0;
  std::array<char, 6> reference_id = {};
  std::int32_t carried_month = 0;  // current_month when the pass begins
};

// The jobs of every parent orbit line up to the first whose elements do not
// read (the run ends there): the parent lines through the line rules, on a
// copy of the state as the reset left it, with the parent's kept fields.
std::vector<ParentJob> foresee_jobs(const std::vector<LineBuffer>& parents,
                                    const ProcessorState& state,
                                    const AngleConstants& angles) {
  std::vector<ParentJob> jobs;
  ProcessorState ahead = state;
  for (std::size_t p = 0; p < parents.size(); ++p) {
    LineBuffer line = parents[p];
    ahead.orbit_count = 0;  // as the run sets it before each parent line
    const LineStep step = step_line(line, ahead, angles.rad);
    if (!step.reference) continue;
    take_line(step, line, compute_line(step, line, OrbitTerms{}, angles),
              ahead);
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

// The orbit lines of the list accepted for one parent, with the values in
// their columns, in list order.
struct Match {
  struct Line {
    std::uint32_t ordinal;  // of the orbit line in the list
    std::uint32_t length;   // trimmed
    std::size_t offset;     // in text
  };
  std::vector<Line> lines;
  std::vector<char> text;
  std::size_t candidates = 0, evaluated = 0;
};

// The pass of one parent over the indexed list, without writing: the orbit
// lines inside the day window that accept_child accepts, as process_line
// would write them.
void match_parent(const OrbitList& list, const ParentJob& job,
                  const AngleConstants& angles, Match* match) {
  const Limits& limits = limits_for(job.reference_id);
  KeptFields scratch;  // the fields accept_child reads
  scratch.reference_day = job.reference_day;
  scratch.reference_id = job.reference_id;
  const int r = job.reference_day;
  const Bounds bounds = bounds_for(job.mode, limits, angles);
  OrbitTerms scratch_terms{};
  const auto consider = [&](int day_class, int shift) {
    // line_day = base day + shift; |r - line_day| <= limits.days
    std::size_t begin = 0, end = 0;
    if (day_class == kCarried)
      list.slots(kCarried, 0, 0, &begin, &end);
    else
      list.slots(day_class, r - shift - limits.days, r - shift + limits.days,
                 &begin, &end);
    match->candidates += end - begin;
    for (std::size_t s = begin; s < end; ++s) {
      if (surely_rejected(bounds, job.screen, list.screens[s])) continue;
      ++match->evaluated;
      const OrbitTerms& current = list.terms[s];
      float d = 0, dp = 0;
      // D reads the elements and sin(i) alone; the others need every term.
      compute_values(job.mode, job.reference,
                     job.mode == CriterionMode::DOnly
                         ? current
                         : list.complete_terms(s, angles, &scratch_terms),
                     angles, &d, &dp);
      const std::uint32_t ordinal = list.slot_ordinal[s];
      scratch.line_day = list.base_day[ordinal] + shift;
      scratch.d = d;
      scratch.dp = dp;
      LineBuffer line = list.line(list.orbit_record[ordinal]);
      if (!accept_child(scratch, line)) continue;
      put_values(line, job.mode, d, dp);
      const int length = trimmed_length(line);
      match->lines.push_back(
          {ordinal, std::uint32_t(length), match->text.size()});
      match->text.insert(match->text.end(), line.data(), line.data() + length);
    }
  };
  const int rm = job.reference_month;
  consider(kOtherMonth, 0);
  consider(kJanuary, year_wrap(rm, 1));
  consider(kDecember, year_wrap(rm, 12));
  const int carried_day = year_wrap(rm, job.carried_month);
  if (std::abs(r - carried_day) <= limits.days) consider(kCarried, carried_day);
  std::sort(match->lines.begin(), match->lines.end(),
            [](const Match::Line& a, const Match::Line& b) {
              return a.ordinal < b.ordinal;
            });
}

// Matches the jobs on the pool's threads, a bounded way ahead of the
// writer: job k is taken only when job k - window is written, so that the
// matches wait in a ring of `window` slots.
class Matcher {
 public:
  Matcher(const OrbitList& list, const std::vector<ParentJob>& jobs,
          const AngleConstants& angles, WorkerPool& pool,
          std::size_t pending_limit)
      : list_(list),
        jobs_(jobs),
        angles_(angles),
        pool_(pool),
        pending_limit_(pending_limit),
        window_(std::size_t(std::max(pool.helpers(), 1)) * 8),
        slots_(window_) {
    if (pool_.helpers() == 0) return;  // matched by wait() itself
    task_ = [this] { work(); };
    pool_.start(task_);
    running_ = true;
  }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  ~Matcher() { stop(); }

  // Waits until job k is matched; jobs are waited for in order.
  const Match& wait(std::size_t k) {
    Slot& slot = slots_[k % window_];
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_) {
      lock.unlock();
      slot.match = Match();
      match_parent(list_, jobs_[k], angles_, &slot.match);
      lock.lock();
      slot.job = k;
    }
    ready_.wait(lock, [&] { return slot.job == k; });
    return slot.match;
  }

  // Job k is written: its lines may go.
  void release(std::size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[k % window_];
      pending_ -= slot.match.text.size();
      slot.match = Match();
      slot.job = kNoJob;
      consumed_ = k + 1;
    }
    room_.notify_all();
  }

  void stop() {
    if (!running_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    pool_.finish();
    running_ = false;
  }

 private:
  static constexpr std::size_t kNoJob = SIZE_MAX;
  struct Slot {
    std::size_t job = kNoJob;  // the job whose match it holds
    Match match;
  };

  void work() {
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The job the writer needs next may always start; the others wait
        // while the window is full or too many bytes wait to be written.
        room_.wait(lock, [&] {
          return stopping_ || next_ >= jobs_.size() || next_ == consumed_ ||
                 (next_ < consumed_ + window_ && pending_ < pending_limit_);
        });
        if (stopping_ || next_ >= jobs_.size()) return;
        k = next_++;
      }
      Match match;
      match_parent(list_, jobs_[k], angles_, &match);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ += match.text.size();
        Slot& slot = slots_[k % window_];
        slot.match = std::move(match);
        slot.job = k;
      }
      ready_.notify_all();
    }
  }

  const OrbitList& list_;
  const std::vector<ParentJob>& jobs_;
  const AngleConstants& angles_;
  WorkerPool& pool_;
  const std::size_t pending_limit_;
  const std::size_t window_;
  std::function<void()> task_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0, consumed_ = 0, pending_ = 0;
  bool stopping_ = false;
  bool running_ = false;
};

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
  const LineStep step = step_line(line, state, angles.rad);
  OrbitTerms reference{};
  reference.elements = state.reference;
  fill_terms(step.mode, reference, angles);
  take_line(step, line, compute_line(step, line, reference, angles), state);
}

// A pass of the straightforward loop: every line of the list through
// process_line, on the real state.
bool sequential_pass(const OrbitList& list, ProcessorState& state,
                     const RunContext& context, Failure* failure) {
  for (std::size_t k = 0; k < list.record_count(); ++k) {
    LineBuffer line = list.line(k);
    if (process_line(line, state, context, failure) == LineResult::Failed)
      return false;
  }
  return true;
}

// A pass of the straightforward loop on the list's stream itself, rewound
// after it: for a list that cannot be positioned (a pipe), where the
// rewind fails and the passes after the first read what the pipe still
// gives.
bool streaming_pass(RecordReader& reader, ProcessorState& state,
                    const RunContext& context, Failure* failure) {
  LineBuffer line;
  while (reader.read(line)) {
    if (process_line(line, state, context, failure) == LineResult::Failed)
      return false;
  }
  reader.rewind();
  return true;
}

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

}  // namespace

bool run_two_file(std::FILE* parent_file, std::FILE* orbit_file,
                  ProcessorState& state, const RunContext& context,
                  Failure* failure, const TwoFileOptions& options) {
  reset_for_run(state, true);
  std::vector<LineBuffer> parents;
  {
    RecordReader reader(parent_file);
    LineBuffer line;
    while (reader.read(line)) parents.push_back(line);
  }
  // A list that cannot be positioned is read as the loop reads it.
  std::unique_ptr<RecordReader> stream;
  if (std::ftell(orbit_file) < 0)
    stream = std::make_unique<RecordReader>(orbit_file);
  std::vector<ParentJob> jobs;
  if (stream == nullptr) jobs = foresee_jobs(parents, state, context.angles);

  // The list is read only when a parent orbit line reads, as in the loop.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const int threads = thread_count(options.threads);
  // The calling thread works too: it shares the reading of the list, and it
  // writes while the helpers match.
  WorkerPool pool(!jobs.empty() ? threads - 1 : 0);
  OrbitList list;
  bool loaded = false;
  TermsNeeded needed;
  for (const ParentJob& job : jobs)
    if (job.mode == CriterionMode::DAndS) needed.s = true;
  const auto load = [&] {
    loaded = true;
    ListReading reading;
    reading.as_stream = options.read_list_as_stream;
    reading.piece_bytes = options.list_piece_bytes;
    return load_orbit_list(orbit_file, context.angles, pool, needed, reading,
                           &list);
  };
  bool fast = !jobs.empty() && load();
  std::unique_ptr<Matcher> matcher;
  if (fast) {
    // The month the state holds when each pass begins: kept from before the
    // run for the first, the last readable month of the list after it.
    for (std::size_t k = 0; k < jobs.size(); ++k)
      jobs[k].carried_month = k == 0 || list.last_month == kCarriedMonth
                                  ? state.current_month
                                  : list.last_month;
    matcher = std::make_unique<Matcher>(list, jobs, context.angles, pool,
                                        options.pending_bytes);
  }
  const Clock::time_point loaded_at = Clock::now();
  if (options.stats != nullptr)
    options.stats->load_seconds =
        std::chrono::duration<double>(loaded_at - start).count();

  std::size_t next_job = 0;
  for (std::size_t p = 0; p < parents.size(); ++p) {
    state.orbit_count = 0;
    LineBuffer line = parents[p];
    if (process_line(line, state, context, failure) == LineResult::Failed)
      return false;
    if (state.child_active == 0) continue;
    // A pass over the list for this parent orbit line.
    if (fast && !(next_job < jobs.size() && jobs[next_job].parent_line == p &&
                  job_fits(jobs[next_job], state))) {
      // Not as foreseen: the loop itself from here on.
      matcher->stop();
      fast = false;
    }
    bool ran;
    if (stream != nullptr) {
      if (options.stats != nullptr) ++options.stats->sequential_passes;
      ran = streaming_pass(*stream, state, context, failure);
    } else if (fast) {
      const Match& match = matcher->wait(next_job);
      if (options.stats != nullptr) {
        ++options.stats->fast_passes;
        options.stats->candidates += match.candidates;
        options.stats->evaluated += match.evaluated;
        options.stats->accepted += match.lines.size();
      }
      ran = write_pass(list, jobs[next_job], match, state, context, failure);
      matcher->release(next_job);
      ++next_job;
    } else {
      if (!loaded) (void)load();
      if (options.stats != nullptr) ++options.stats->sequential_passes;
      ran = sequential_pass(list, state, context, failure);
    }
    if (!ran) return false;
    state.child_active = 0;
  }
  state.orbit_count = 0;
  if (options.stats != nullptr)
    options.stats->passes_seconds =
        std::chrono::duration<double>(Clock::now() - loaded_at).count();
  return true;
}
