#include "chance/chance_run.h"

#include "chance/realisation_pass.h"
#include "matching/orbit_list.h"
#include "matching/two_file_run.h"
#include "processor_state.h"
#include "table/line_format.h"
#include "table/record_io.h"
#include "util/worker_team.h"

namespace {

// The 1-based number of the first orbit line among the lines whose
// elements do not read, or 0.
template <class LineOf>
std::size_t first_unreadable(std::size_t lines, const LineOf& line_of,
                             float rad) {
  for (std::size_t k = 0; k < lines; ++k) {
    const LineBuffer line = line_of(k);
    OrbitElements ignored;
    if (classify_line(line, nullptr) == LineKind::Orbit &&
        !read_elements(line, rad, &ignored))
      return k + 1;
  }
  return 0;
}

}  // namespace

ChanceStatus read_chance_inputs(std::FILE* parent_file, std::FILE* list_file,
                                const AngleConstants& angles, WorkerTeam& team,
                                ChanceInputs* inputs, std::size_t* line) {
  std::vector<LineBuffer> parents;
  RecordReader reader(parent_file);
  for (LineBuffer record; reader.read(record);) parents.push_back(record);
  *line = first_unreadable(
      parents.size(), [&](std::size_t k) { return parents[k]; }, angles.rad);
  if (*line != 0) return ChanceStatus::UnreadableParent;

  ProcessorState state;
  reset_for_run(state, true);
  std::vector<ParentJob>& jobs = inputs->jobs;
  jobs = foresee_jobs(parents, state, angles);
  TermsNeeded needed;
  for (const ParentJob& job : jobs)
    if (job.mode == CriterionMode::DAndS) needed.s = true;
  OrbitList& list = inputs->list;
  switch (load_orbit_list(list_file, angles, team, needed, ListReading(),
                          &list)) {
    case ListLoad::Indexed:
      break;
    case ListLoad::Directive:
      return ChanceStatus::Directive;
    case ListLoad::Unreadable:
      *line = first_unreadable(
          list.record_count(), [&](std::size_t k) { return list.line(k); },
          angles.rad);
      return ChanceStatus::UnreadableOrbit;
    case ListLoad::TooLarge:
      return ChanceStatus::TooLarge;
    case ListLoad::NoMemory:
      return ChanceStatus::NoMemory;
  }
  // The month each pass begins with: kept from before the run for the
  // first, the last readable month of the list after it.
  for (std::size_t k = 0; k < jobs.size(); ++k)
    jobs[k].carried_month = k == 0 || list.last_month == kCarriedMonth
                                ? state.current_month
                                : list.last_month;
  return ChanceStatus::Done;
}

void run_chance(std::FILE* parent_file, std::FILE* list_file,
                const ChanceOptions& options, int threads,
                ChanceResult* result) {
  *result = ChanceResult();
  const AngleConstants angles = make_angle_constants();
  WorkerTeam team(threads - 1);
  ChanceInputs inputs;
  result->status = read_chance_inputs(parent_file, list_file, angles, team,
                                      &inputs, &result->line);
  if (result->status != ChanceStatus::Done) return;
  RealisationPass pass;
  if (!pass.prepare(inputs.list, inputs.jobs, angles, team) ||
      !estimate_chance(pass, options, team, &result->estimates)) {
    result->status = ChanceStatus::NoMemory;
    return;
  }
  result->jobs = inputs.jobs;
  result->heading.realisations = options.realisations;
  result->heading.seed = options.seed;
  result->heading.orbits = inputs.list.orbit_count();
  result->heading.parents = inputs.jobs.size();
  result->heading.active = pass.active().size();
}
