#include "matching/two_file_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>

#include "criteria/criteria.h"
#include "matching/input_records.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "platform/threads.h"
#include "matching/process_line.h"
#include "table/line_format.h"
#include "util/growing_array.h"
#include "util/ordered_pipeline.h"
#include "util/worker_team.h"

namespace {

// The lines of the parent file, held compactly: each its length (a byte)
// and its bytes without trailing blanks, so that an empty line takes one
// byte.
class ParentLines {
 public:
  // Reads every line.
  //   returns false when the memory for them cannot be had
  bool read(InputRecords& reader) {
    if (reader.positioned() && !bytes_.reserve(std::size_t(reader.size()) + 1))
      return false;
    LineBuffer line;
    while (reader.read(line))
      if (!add(line)) return false;
    return true;
  }

  // Holds one more line.
  //   returns false when the memory for it cannot be had
  bool add(const LineBuffer& line) {
    const int length = trimmed_length(line);
    const char n = char(length);
    return bytes_.append(&n, 1) &&
           bytes_.append(line.data(), std::size_t(length));
  }

  // Where the lines are read from, and the number of the next, from 0.
  struct Cursor {
    std::size_t at = 0, line = 0;
  };
  bool next(Cursor* cursor, LineBuffer* line) const {
    if (cursor->at >= bytes_.size()) return false;
    const auto n = std::size_t(std::uint8_t(bytes_[cursor->at]));
    std::memcpy(line->data(), bytes_.data() + cursor->at + 1, n);
    std::memset(line->data() + n, ' ', line->size() - n);
    cursor->at += n + 1;
    ++cursor->line;
    return true;
  }

  // The TermBits the modes of the parents' directives read.
  unsigned directive_terms() const {
    Cursor cursor;
    LineBuffer line;
    unsigned terms = 0;
    while (next(&cursor, &line)) {
      int directive = 0;
      if (classify_line(line, &directive) == LineKind::Directive)
        terms |= kDirectives[directive].mode.terms();
    }
    return terms;
  }

 private:
  GrowingArray<char> bytes_;
};

// The state after a parent line whose step is given (reference or not).
void take_parent_line(LineBuffer& line, ProcessorState& state,
                      const AngleConstants& angles, LineStep* step) {
  state.orbit_count = 0;  // as the run sets it before each parent line
  OrbitElements elements;
  step_line(line, state, angles.rad, step, &elements);
  if (!step->reference) return;
  LineValues values;
  compute_line(*step, line, OrbitTerms{}, angles, &values);
  take_line(*step, line, elements, values, state);
}

// What a pass over the list leaves in the state for the parents after it:
// the mode of its last directive, its list references through the line
// rules, and the month of its last comparison line.
//   returns false when a list reference cannot be read back
bool take_pass(const OrbitList& list, ProcessorState& state,
               const AngleConstants& angles) {
  for (std::size_t k = 0; k < list.sections.size(); ++k) {
    const ListSection& section = list.sections[k];
    if (k > 0) {
      take_directive(section.mode, state);
      LineBuffer line;
      if (!list.line(section.first_ordinal, &line)) return false;
      LineStep step;
      OrbitElements elements;
      step_line(line, state, angles.rad, &step, &elements);
      LineValues values;
      compute_line(step, line, OrbitTerms{}, angles, &values);
      take_line(step, line, elements, values, state);
    }
    if (section.last_month != kCarriedMonth)
      state.current_month = section.last_month;
  }
  if (list.directive) take_directive(list.last_mode, state);
  return true;
}

// The jobs of the parent orbit lines, from the state as the reset left it:
// every parent line through the line rules, each pass through take_pass;
// up to the first parent whose elements do not read (the run ends there),
// and after the first pass none when the list has an orbit line whose
// elements do not read (the first pass ends the run). Without a list, the
// first job alone.
//   returns false when the memory for them cannot be had
bool foresee_jobs(const ParentLines& parents, const ProcessorState& state,
                  const OrbitList* list, const AngleConstants& angles,
                  GrowingArray<ParentJob>* jobs) {
  ProcessorState ahead = state;
  ParentLines::Cursor cursor;
  LineBuffer line;
  while (parents.next(&cursor, &line)) {
    LineStep step;
    take_parent_line(line, ahead, angles, &step);
    if (!step.reference) continue;
    if (step.unreadable) break;
    ParentJob job = job_of_state(ahead, angles);
    job.parent_line = cursor.line - 1;
    if (!jobs->push_back(job)) return false;
    if (list == nullptr || list->unreadable != UINT64_MAX ||
        !take_pass(*list, ahead, angles))
      break;
  }
  return true;
}

// Sets the state as the loop leaves it after orbit line o of the list, a
// comparison line of section k: the counts, and the line through the line
// rules from the month the state held before it.
void settle(const OrbitList& list, std::size_t k, std::uint64_t o,
            std::int32_t pass_month, ProcessorState& state,
            const AngleConstants& angles) {
  const ListSection& section = list.sections[k];
  const std::uint64_t n = o + 1;  // list orbit lines of the pass so far
  state.orbit_count =
      std::int32_t(k == 0 ? n + 1 : n - section.first_ordinal) - 1;
  state.orbit_lines = std::int32_t(n);  // the parent, less this line
  // The month the state holds after line o is its own when readable, and
  // else the one it held before: either way month_after(o).
  const int month = list.month_after(o);
  state.current_month = month != kCarriedMonth ? month : pass_month;
  LineBuffer line;
  if (!list.line(o, &line)) {
    state.orbit_count += 1;
    state.orbit_lines += 1;
    return;
  }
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

// Takes the number of orbit lines in the list from the state at the end of
// the run's first pass: the parent line and every orbit line of the list.
void count_list_orbits(const ProcessorState& state, TwoFileStats* stats) {
  if (stats != nullptr && stats->list_orbits == 0)
    stats->list_orbits = std::size_t(state.orbit_lines - 1);
}

// The member pairs of a parent's match, made beside it on any thread (their
// parent set when the table adopts them).
struct MemberBlock {
  MemberPair* pairs = nullptr;  // malloc's
  std::size_t count = 0;
  MemberBlock() = default;
  MemberBlock(const MemberBlock&) = delete;
  MemberBlock& operator=(const MemberBlock&) = delete;
  ~MemberBlock() { std::free(pairs); }
  // The pairs of the match, under the parent of that index among the
  // parent orbit lines (none when the memory cannot be had: the writer then
  // adds them one by one).
  void make(const Match& match, const ParentJob& job, std::size_t parent) {
    std::free(pairs);
    count = match.lines.size();
    pairs = static_cast<MemberPair*>(std::malloc(count * sizeof(MemberPair) + 1));
    if (pairs == nullptr) return;
    for (std::size_t k = 0; k < count; ++k) {
      const Match::Line& line = match.lines[k];
      pairs[k] = make_pair(std::uint32_t(parent), line.ordinal, 0,
                           line.head.data(),
                           std::abs(job.reference_day - line.line_day), line.first,
                           line.second);
    }
  }
};

// The parent orbit line just processed, for the membership table.
void begin_member_parent(MemberTable* members, std::uint64_t parent_line,
                         const ProcessorState& state) {
  if (members == nullptr) return;
  members->begin_parent({.line = parent_line,
                         .id = state.reference_id,
                         .mode = state.mode,
                         .limits = limits_for(state.reference_id,
                                              state.choice)});
}

// An orbit line of the list kept by the parent, as the state holds it after
// process_line wrote it; `head` its first bytes before that.
void add_member(MemberTable* members, std::uint64_t ordinal,
                std::uint64_t line, const LineBuffer& head,
                const ProcessorState& state) {
  if (members == nullptr) return;
  members->add(ordinal, line, head.data(),
               std::abs(state.reference_day - state.line_day), state.first,
               state.second);
}

// process_line on a line of the list, counting it in the stats when it is
// an orbit line that was written.
LineResult process_list_line(LineBuffer& line, ProcessorState& state,
                             const RunContext& context, TwoFileStats* stats,
                             Failure* failure) {
  const std::int32_t orbits_seen = state.orbit_lines;
  const LineResult result = process_line(line, state, context, failure);
  if (stats != nullptr && result == LineResult::Written &&
      state.orbit_lines != orbits_seen)
    ++stats->accepted;
  return result;
}

// Writes one pass over the indexed list: its lines that are not orbit
// lines through process_line, its list references through process_line,
// the accepted orbit lines of each section from its match, and the state as
// the pass leaves it.
class PassWriter {
 public:
  PassWriter(const OrbitList& list, ProcessorState& state,
             const RunContext& context, TwoFileStats* stats,
             MemberTable* members)
      : list_(list),
        state_(state),
        context_(context),
        stats_(stats),
        members_(members) {
    cache_.reset(new (std::nothrow) Cached[list.sections.size()]);
  }

  // The pass of the parent just processed; `match` is the match of section
  // 0 for the state as it stands, or nullptr when there is none; `pairs`
  // its member pairs, made beside it, or nullptr (the writer takes them).
  bool write(const Match* match, MemberBlock* pairs, Failure* failure) {
    pairs_ = match != nullptr ? pairs : nullptr;
    failure_ = failure;
    pass_month_ = state_.current_month;
    others_ = OtherRecords::Cursor();
    for (std::size_t k = 0; k < list_.sections.size(); ++k) {
      const ListSection& section = list_.sections[k];
      std::unique_ptr<Match> own;
      if (k > 0) {
        if (!write_others(section.first_ordinal)) return false;
        LineBuffer line;
        if (!list_.line(section.first_ordinal, &line)) return cut_short();
        if (process_list_line(line, state_, context_, stats_, failure_) ==
            LineResult::Failed)
          return false;
        match = section_match(k);
      } else if (match == nullptr) {
        own.reset(new (std::nothrow) Match);
        if (own != nullptr &&
            match_parent(list_, section, job_of_state(state_, context_.angles),
                         context_.angles, own.get()))
          match = own.get();
      }
      if (!write_section(k, match)) return false;
    }
    if (list_.unreadable != UINT64_MAX) {
      // The first pass ends at the orbit line whose elements do not read.
      if (!write_others(list_.unreadable)) return false;
      LineBuffer line;
      if (!list_.line(list_.unreadable, &line)) return cut_short();
      if (process_line(line, state_, context_, failure_) ==
          LineResult::Failed) {
        locate_line(failure_, FailureFile::OrbitList,
                    list_.unreadable_record + 1);
        return false;
      }
    }
    return write_others(UINT64_MAX);
  }

 private:
  // A line of the list that no longer reads as when it was indexed.
  bool cut_short() {
    *failure_ = {FailureKind::InputRead, FailureWhere::TwoFileRun,
                 FailureFile::OrbitList};
    return false;
  }

  struct Cached {
    bool made = false;
    ParentJob job;
    Match match;
  };

  // The match of section k >= 1 for the state after its reference: the one
  // made before for the same state, or a new one; nullptr when it cannot be
  // made.
  const Match* section_match(std::size_t k) {
    if (cache_ == nullptr) return nullptr;
    Cached& cached = cache_[k];
    if (cached.made && job_fits(cached.job, state_)) return &cached.match;
    cached.made = false;
    cached.job = job_of_state(state_, context_.angles);
    cached.match = Match();
    if (!match_parent(list_, list_.sections[k], cached.job, context_.angles,
                      &cached.match))
      return nullptr;
    cached.made = true;
    return &cached.match;
  }

  // The comparison lines of section k: the accepted ones from the match,
  // or, without one, every one through process_line.
  bool write_section(std::size_t k, const Match* match) {
    const ListSection& section = list_.sections[k];
    const std::uint64_t first = section.first_ordinal + (k > 0 ? 1 : 0);
    if (first >= section.end_ordinal) return true;  // none
    if (match == nullptr) {
      for (std::uint64_t o = first; o < section.end_ordinal; ++o) {
        if (!write_others(o)) return false;
        LineBuffer line;
        if (!list_.line(o, &line)) return cut_short();
        const LineBuffer head = line;
        const LineResult result =
            process_list_line(line, state_, context_, stats_, failure_);
        if (result == LineResult::Failed) return false;
        if (k == 0 && result == LineResult::Written)
          add_member(members_, o, 0, head, state_);
      }
      return true;
    }
    if (stats_ != nullptr) stats_->accepted += match->lines.size();
    if (k == 0 && members_ != nullptr) {
      if (pairs_ != nullptr && pairs_->pairs != nullptr) {
        members_->adopt(pairs_->pairs, pairs_->count);
        pairs_->pairs = nullptr;
      } else {
        for (const Match::Line& accepted : match->lines)
          members_->add(accepted.ordinal, 0, accepted.head.data(),
                        std::abs(state_.reference_day - accepted.line_day),
                        accepted.first, accepted.second);
      }
    }
    for (const Match::Line& accepted : match->lines) {
      if (!write_others(accepted.ordinal)) return false;
      context_.output.write_record(match->text.data() + accepted.offset,
                                   accepted.length);
      if (context_.output.failed()) {
        settle(list_, k, accepted.ordinal, pass_month_, state_,
               context_.angles);
        *failure_ = {FailureKind::OutputWrite, FailureWhere::TwoFileRun};
        return false;
      }
    }
    settle(list_, k, section.end_ordinal - 1, pass_month_, state_,
           context_.angles);
    return true;
  }

  // The records that are not orbit lines, up to those before orbit line
  // `limit`. When one cannot be written, the state becomes the loop's: the
  // orbit lines before it settled, then the record's own step.
  bool write_others(std::uint64_t limit) {
    LineBuffer line;
    while (list_.others.next(&others_, limit, &line)) {
      const ProcessorState before = state_;
      const LineBuffer record = line;
      if (process_line(line, state_, context_, failure_) !=
          LineResult::Failed)
        continue;
      state_ = before;
      const std::uint64_t o = others_.ordinal;  // orbit lines before it
      if (o > 0) {
        const std::size_t k = list_.section_of(o - 1);
        const ListSection& section = list_.sections[k];
        if (o - 1 >= section.first_ordinal + (k > 0 ? 1 : 0) &&
            o - 1 < section.end_ordinal)
          settle(list_, k, o - 1, pass_month_, state_, context_.angles);
      }
      line = record;
      (void)process_line(line, state_, context_, failure_);
      return false;
    }
    return true;
  }

  const OrbitList& list_;
  ProcessorState& state_;
  const RunContext& context_;
  TwoFileStats* stats_;
  MemberTable* members_;
  MemberBlock* pairs_ = nullptr;
  std::unique_ptr<Cached[]> cache_;
  Failure* failure_ = nullptr;
  std::int32_t pass_month_ = 0;
  OtherRecords::Cursor others_;
};

// The parent lines and their passes through the index, from where the
// cursor stands: a parent whose job is given with its match (of section 0)
// uses it when the state is as foreseen; any other parent is matched here.
class IndexedRun {
 public:
  IndexedRun(const ParentLines& parents, const OrbitList& list,
             ProcessorState& state, const RunContext& context,
             TwoFileStats* stats, MemberTable* members)
      : parents_(parents),
        state_(state),
        context_(context),
        writer_(list, state, context, stats, members),
        stats_(stats),
        members_(members) {}

  // The parent lines up to the job's (all of them without one), and the
  // pass of each parent orbit line among them.
  bool write_parents(const ParentJob* job, const Match* match,
                     MemberBlock* pairs, Failure* failure) {
    LineBuffer line;
    while (parents_.next(&cursor_, &line)) {
      const std::size_t p = cursor_.line - 1;
      state_.orbit_count = 0;
      if (process_line(line, state_, context_, failure) ==
          LineResult::Failed) {
        locate_line(failure, FailureFile::ParentFile, p + 1);
        return false;
      }
      if (state_.orbit_lines == 0) continue;
      begin_member_parent(members_, p + 1, state_);
      const bool foreseen =
          job != nullptr && p == job->parent_line && job_fits(*job, state_);
      if (stats_ != nullptr) {
        ++stats_->fast_passes;
        if (foreseen && match != nullptr) {
          stats_->candidates += match->candidates;
          stats_->evaluated += match->evaluated;
        }
      }
      if (!writer_.write(foreseen ? match : nullptr, pairs, failure))
        return false;
      count_list_orbits(state_, stats_);
      state_.orbit_lines = 0;
      if (job != nullptr && p >= job->parent_line) return true;
    }
    state_.orbit_count = 0;
    return true;
  }

 private:
  const ParentLines& parents_;
  ProcessorState& state_;
  const RunContext& context_;
  PassWriter writer_;
  TwoFileStats* stats_;
  MemberTable* members_;
  ParentLines::Cursor cursor_;
};

// The parents whose passes were foreseen, on the ordered pipeline: each
// parent matched against section 0 of the list on any thread, its parent
// lines and pass written in parent order.
class IndexedPasses {
 public:
  static constexpr StageOrder kStages[] = {StageOrder::AnyOrder,
                                           StageOrder::InOrder};

  IndexedPasses(const GrowingArray<ParentJob>& jobs, const OrbitList& list,
                IndexedRun& run, const AngleConstants& angles,
                std::size_t slots, bool members)
      : jobs_(jobs),
        list_(list),
        run_(run),
        angles_(angles),
        members_(members),
        matches_(new (std::nothrow) Slot[slots]) {}

  bool ready() const { return matches_ != nullptr; }

  bool run_stage(int stage, std::size_t job, std::size_t slot) {
    Slot& s = matches_[slot];
    if (stage == 0) {
      s.match = Match();
      s.made = match_parent(list_, list_.sections[0], jobs_[job], angles_,
                            &s.match);
      if (s.made && members_) s.pairs.make(s.match, jobs_[job], job);
      return true;
    }
    const bool written =
        run_.write_parents(&jobs_[job], s.made ? &s.match : nullptr,
                           members_ ? &s.pairs : nullptr, &failure_);
    s.match = Match();
    if (!written) failed_ = true;
    return written;
  }
  std::size_t held_bytes(std::size_t slot) const {
    return matches_[slot].match.text.size();
  }

  bool failed() const { return failed_; }
  const Failure& failure() const { return failure_; }

 private:
  struct Slot {
    Match match;
    bool made = false;
    MemberBlock pairs;
  };
  const GrowingArray<ParentJob>& jobs_;
  const OrbitList& list_;
  IndexedRun& run_;
  const AngleConstants& angles_;
  bool members_;  // member pairs made beside each match
  std::unique_ptr<Slot[]> matches_;
  bool failed_ = false;
  Failure failure_;
};

// The run through the index: the jobs foreseen, the pipeline over them,
// then the parent lines after the last.
bool run_indexed(const ParentLines& parents, const OrbitList& list,
                 WorkerTeam& team, ProcessorState& state,
                 const RunContext& context, const TwoFileOptions& options,
                 Failure* failure) {
  GrowingArray<ParentJob> jobs;
  if (!foresee_jobs(parents, state, &list, context.angles, &jobs))
    jobs.clear();  // each parent is then matched as it is written
  IndexedRun run(parents, list, state, context, options.stats,
                 options.members);
  // Eight parents in flight per thread, so that a thread held up elsewhere
  // keeps none waiting for long.
  const std::size_t lead = std::size_t(team.helpers() + 1) * 8;
  IndexedPasses indexed(jobs, list, run, context.angles, lead,
                        options.members != nullptr);
  if (indexed.ready() && !jobs.empty()) {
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
  }
  return run.write_parents(nullptr, nullptr, nullptr, failure);
}

// The straightforward loop over streams: each parent line through
// process_line, each parent orbit line followed by a pass of the loop over
// the list, read from its file.
template <class NextParent>
bool run_loop(const NextParent& next_parent, InputRecords& orbits,
              ProcessorState& state, const RunContext& context,
              const TwoFileOptions& options, Failure* failure) {
  TwoFileStats* stats = options.stats;
  LineBuffer line;
  std::uint64_t parent_line = 0;
  while (next_parent(&line)) {
    ++parent_line;
    state.orbit_count = 0;
    if (process_line(line, state, context, failure) == LineResult::Failed) {
      locate_line(failure, FailureFile::ParentFile, parent_line);
      return false;
    }
    if (state.orbit_lines == 0) continue;
    begin_member_parent(options.members, parent_line, state);
    if (stats != nullptr) ++stats->sequential_passes;
    std::uint64_t list_line = 0, ordinal = 0;
    bool parents_section = true;  // before the list's first directive
    while (orbits.read(line)) {
      ++list_line;
      const LineKind kind = classify_line(line);
      if (kind == LineKind::Directive) parents_section = false;
      const LineBuffer head = line;
      const LineResult result =
          process_list_line(line, state, context, stats, failure);
      if (result == LineResult::Failed) {
        locate_line(failure, FailureFile::OrbitList, list_line);
        return false;
      }
      if (kind != LineKind::Orbit) continue;
      if (parents_section && result == LineResult::Written)
        add_member(options.members, ordinal, list_line, head, state);
      ++ordinal;
    }
    // Each pass reads the list again: one cut short meanwhile would give
    // this parent fewer lines than the one before.
    if (orbits.cut_short()) {
      *failure = {FailureKind::InputRead, FailureWhere::TwoFileRun,
                  FailureFile::OrbitList};
      return false;
    }
    orbits.rewind();
    count_list_orbits(state, stats);
    state.orbit_lines = 0;
  }
  state.orbit_count = 0;
  return true;
}

constexpr std::size_t kSpareBytes = std::size_t(4) << 20;

bool no_memory(Failure* failure) {
  *failure = {FailureKind::NoMemory, FailureWhere::TwoFileRun};
  return false;
}

}  // namespace

void resolve_member_lines(const OrbitList& list, MemberTable* members) {
  if (members == nullptr) return;
  GrowingArray<std::uint64_t> others;  // orbit lines before each
  OtherRecords::Cursor cursor;
  LineBuffer line;
  while (list.others.next(&cursor, UINT64_MAX, &line))
    if (!others.push_back(cursor.ordinal)) {
      members->resolve_lines([](std::uint64_t) { return std::uint64_t(0); });
      return;
    }
  members->resolve_lines([&](std::uint64_t o) {
    return o + 1 +
           std::uint64_t(std::upper_bound(others.begin(), others.end(), o) -
                         others.begin());
  });
}

bool foresee_passes(const std::vector<LineBuffer>& parent_lines,
                    const OrbitList& list, const AngleConstants& angles,
                    GrowingArray<ParentJob>* jobs,
                    const CriterionChoice* choice) {
  ParentLines parents;
  for (const LineBuffer& line : parent_lines)
    if (!parents.add(line)) return false;
  ProcessorState state;
  state.choice = choice;
  reset_for_run(state, true);
  return foresee_jobs(parents, state, &list, angles, jobs);
}

bool run_two_file(std::FILE* parent_file, std::FILE* orbit_file,
                  ProcessorState& state, const RunContext& context,
                  Failure* failure, const TwoFileOptions& options) {
  reset_for_run(state, true);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Both inputs are read up to the size they have now, right after they
  // were opened.
  InputRecords parent_reader(parent_file), orbit_reader(orbit_file);
  if (!parent_reader.ready() || !orbit_reader.ready())
    return no_memory(failure);
  ParentLines parents;
  const bool held = parents.read(parent_reader);
  if (!held) {
    // Without the memory for the parent file, the loop reads it as well.
    parent_reader.rewind();
    return run_loop([&](LineBuffer* line) { return parent_reader.read(*line); },
                    orbit_reader, state, context, options, failure);
  }
  ParentLines::Cursor cursor;
  const auto next_parent = [&](LineBuffer* line) {
    return parents.next(&cursor, line);
  };
  // The list is read only when a parent orbit line reads, as in the loop.
  GrowingArray<ParentJob> first;
  if (!foresee_jobs(parents, state, nullptr, context.angles, &first))
    return run_loop(next_parent, orbit_reader, state, context, options,
                    failure);
  const bool indexable = !first.empty() && orbit_reader.positioned();
  if (!indexable)
    return run_loop(next_parent, orbit_reader, state, context, options,
                    failure);
  WorkerTeam team(thread_count(options.threads) - 1);
  TermsNeeded needed;
  needed.terms = state.choice != nullptr && state.choice->mode
                     ? state.choice->mode->terms()
                     : kDefaultMode.terms() | parents.directive_terms();
  ListReading reading;
  reading.piece_bytes = options.list_piece_bytes;
  // Room kept aside while the index takes what it can, so that the small
  // allocations of the passes still find some when it took nearly all.
  void* spare = std::malloc(kSpareBytes);
  std::unique_ptr<OrbitList> list(new (std::nothrow) OrbitList);
  const ListLoad load =
      list == nullptr
          ? ListLoad::NoMemory
          : load_orbit_list(orbit_file, orbit_reader.start(),
                            orbit_reader.size(), context.angles, team, needed,
                            reading, list.get());
  std::free(spare);
  const Clock::time_point loaded_at = Clock::now();
  bool ran = false;
  if (load == ListLoad::Indexed) {
    ran = run_indexed(parents, *list, team, state, context, options, failure);
    resolve_member_lines(*list, options.members);
  } else {
    // Without the memory for the index, the loop reads the list as a
    // stream, pass after pass.
    list.reset();
    ran = run_loop(next_parent, orbit_reader, state, context, options,
                   failure);
  }
  if (options.stats != nullptr) {
    options.stats->load_seconds =
        std::chrono::duration<double>(loaded_at - start).count();
    options.stats->passes_seconds =
        std::chrono::duration<double>(Clock::now() - loaded_at).count();
  }
  return ran;
}
