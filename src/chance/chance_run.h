// The chance estimate of a parent file against an orbit list, as dcr chance
// makes it: the files read as a two-file run reads them (a fresh state, as
// a program that has just started holds it), the parents' passes foreseen,
// the list indexed, then the realisations (chance_estimate.h).
#ifndef DCR_CHANCE_CHANCE_RUN_H_
#define DCR_CHANCE_CHANCE_RUN_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "chance/chance_estimate.h"
#include "chance/chance_report.h"
#include "matching/matcher.h"
#include "matching/orbit_list.h"
#include "util/worker_team.h"

// How the run ended.
enum class ChanceStatus {
  Done,
  UnreadableParent,  // a parent orbit line whose elements do not read
  UnreadableOrbit,   // the same in the orbit list
  Directive,         // the orbit list has a directive line (ZEMLO...)
  TooLarge,          // the list has 2^32 orbit lines or more
  NoMemory,
  ListUnread,        // the list cannot be read by positions (a pipe), or
                     // changed while it was read
};

struct ChanceResult {
  ChanceStatus status = ChanceStatus::Done;
  std::size_t line = 0;  // the 1-based line of an unreadable element
  ReportHeading heading;
  std::vector<ParentJob> jobs;  // one per parent orbit line
  std::vector<ParentEstimate> estimates;  // by job
  int threads = 0;  // the threads of the run that ended it
};

// The parent file and the orbit list of a run, read.
struct ChanceInputs {
  std::vector<ParentJob> jobs;  // with the month each pass begins with
  OrbitList list;               // indexed, with the terms the modes need;
                                // its lines are read back from the file
};

// Reads both files (below), up to the estimate; the list's file stays in
// use by inputs->list.
//   returns Done, or why not; *line is set for an unreadable element
ChanceStatus read_chance_inputs(std::FILE* parents, std::FILE* list,
                                const AngleConstants& angles, WorkerTeam& team,
                                ChanceInputs* inputs, std::size_t* line,
                                const CriterionChoice* choice = nullptr);

// Estimates every parent orbit line of the parent file against the orbit
// list, both open in binary mode at their first byte, each read up to the
// size it had when the run began (a read error counts as the end of a
// file, as in the two-file run).
//   threads  the threads to use, the calling one included (1 or more)
// Notes:
//   1) A list with a directive line is refused: in a two-file run the orbit
//      line after it becomes a parent of its own, and the lines after that
//      are matched against that parent, not against the parent of the pass.
//      dcr match shows such a list as it is; a chance estimate of it would
//      estimate something else.
//   2) The whole parent file is checked before the list is read: a parent
//      whose elements do not read would end the two-file run there.
void run_chance(std::FILE* parents, std::FILE* list,
                const ChanceOptions& options, int threads,
                ChanceResult* result);

#endif  // DCR_CHANCE_CHANCE_RUN_H_
