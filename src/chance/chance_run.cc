#include "chance/chance_run.h"

#include "chance/realisation_pass.h"
#include "platform/file_reading.h"
#include "matching/input_records.h"
#include "matching/orbit_list.h"
#include "matching/two_file_run.h"
#include "table/line_format.h"
#include "util/growing_array.h"
#include "util/worker_team.h"

namespace {

// The 1-based number of the first orbit line among the parent lines whose
// elements do not read, or 0.
std::size_t first_unreadable(const std::vector<LineBuffer>& lines, float rad) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    OrbitElements ignored;
    if (classify_line(lines[k], nullptr) == LineKind::Orbit &&
        !read_elements(lines[k], rad, &ignored))
      return k + 1;
  }
  return 0;
}

// The realisations of the inputs on the team's threads, into *result.
ChanceStatus estimate(ChanceInputs& inputs, const ChanceOptions& options,
                      const AngleConstants& angles, WorkerTeam& team,
                      ChanceResult* result) {
  RealisationPass pass;
  switch (pass.prepare(inputs.list, inputs.jobs, angles, team,
                       options.members)) {
    case RealisationPass::Prepared::Done:
      break;
    case RealisationPass::Prepared::NoMemory:
      return ChanceStatus::NoMemory;
    case RealisationPass::Prepared::ListChanged:
      return ChanceStatus::ListUnread;
  }
  if (!estimate_chance(pass, options, team, &result->estimates))
    return ChanceStatus::NoMemory;
  result->jobs = inputs.jobs;
  result->heading.realisations = options.realisations;
  result->heading.seed = options.seed;
  result->heading.orbits = pass.orbit_count();
  result->heading.parents = inputs.jobs.size();
  result->heading.active = pass.active().size();
  result->heading.dense = pass.dense_count();
  return ChanceStatus::Done;
}

}  // namespace

ChanceStatus read_chance_inputs(std::FILE* parent_file, std::FILE* list_file,
                                const AngleConstants& angles, WorkerTeam& team,
                                ChanceInputs* inputs, std::size_t* line,
                                const CriterionChoice* choice) {
  InputRecords parent_reader(parent_file), list_reader(list_file);
  if (!parent_reader.ready() || !list_reader.ready())
    return ChanceStatus::NoMemory;
  std::vector<LineBuffer> parents;
  for (LineBuffer record; parent_reader.read(record);) parents.push_back(record);
  *line = first_unreadable(parents, angles.rad);
  if (*line != 0) return ChanceStatus::UnreadableParent;

  if (!list_reader.positioned()) return ChanceStatus::ListUnread;
  TermsNeeded needed;
  if (choice != nullptr && choice->mode) {
    needed.terms = choice->mode->terms();
  } else {
    needed.terms = kDefaultMode.terms();
    for (const LineBuffer& parent : parents) {
      int directive = 0;
      if (classify_line(parent, &directive) == LineKind::Directive)
        needed.terms |= kDirectives[directive].mode.terms();
    }
  }
  OrbitList& list = inputs->list;
  switch (load_orbit_list(list_file, list_reader.start(), list_reader.size(),
                          angles, team, needed, ListReading(), &list)) {
    case ListLoad::Indexed:
      break;
    case ListLoad::TooLarge:
      return ChanceStatus::TooLarge;
    case ListLoad::NoMemory:
      return ChanceStatus::NoMemory;
  }
  if (list.directive) return ChanceStatus::Directive;
  if (list.unreadable != UINT64_MAX) {
    *line = std::size_t(list.unreadable_record) + 1;
    return ChanceStatus::UnreadableOrbit;
  }
  // The passes as the two-file run foresees them: the month each begins
  // with included.
  GrowingArray<ParentJob> jobs;
  if (!foresee_passes(parents, list, angles, &jobs, choice))
    return ChanceStatus::NoMemory;
  inputs->jobs.assign(jobs.begin(), jobs.end());
  return ChanceStatus::Done;
}

namespace {

// One run on `threads` threads.
void run_once(std::FILE* parent_file, std::FILE* list_file,
              const ChanceOptions& options, int threads, ChanceResult* result) {
  *result = ChanceResult();
  if (options.members != nullptr) options.members->clear();
  const AngleConstants angles = make_angle_constants();
  WorkerTeam team(threads - 1);
  ChanceInputs inputs;
  result->status = read_chance_inputs(parent_file, list_file, angles, team,
                                      &inputs, &result->line, options.choice);
  if (result->status == ChanceStatus::Done)
    result->status = estimate(inputs, options, angles, team, result);
}

}  // namespace

void run_chance(std::FILE* parent_file, std::FILE* list_file,
                const ChanceOptions& options, int threads,
                ChanceResult* result) {
  // Every thread holds pieces of the list as it is indexed and
  // realisations of its own: where their memory runs short, half as many
  // threads, down to one, as the two-file run makes do with the threads it
  // gets. The report is the same with any number. Both files are read from
  // where they stand, by positions, so that a run can begin again.
  std::uint64_t parents_at = 0, list_at = 0, rest = 0;
  const bool again = regular_file_rest(parent_file, &parents_at, &rest) &&
                     regular_file_rest(list_file, &list_at, &rest);
  for (int n = threads;; n = (n + 1) / 2) {
    run_once(parent_file, list_file, options, n, result);
    result->threads = n;
    if (result->status != ChanceStatus::NoMemory || n == 1 || !again ||
        !seek_to(parent_file, parents_at) || !seek_to(list_file, list_at))
      return;
  }
}
