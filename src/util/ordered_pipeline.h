// The pattern of both runs: compute item k on any thread, write item k in
// order, with a bounded lead.
//
// Items 0, 1, 2 ... pass through a list of stages, each of which takes its
// items either in item order, one at a time (reading a stream, settling what
// crosses from item to item, writing the output), or on any thread, several
// at once, in any order (the costly work). The single-file run reads a
// range of the table, walks its lines, formats it and writes it; the
// two-file run matches a parent against the list, and writes its pass.
//
// The threads are the team's helpers and the calling thread. With more
// threads than twice the stages in item order (unless the shape says
// otherwise), each of those stages keeps to the first thread that takes
// it, which takes nothing else (a reader or writer thread of its own); the
// others take the stages in any order. Otherwise every thread takes
// whatever stage of whatever item is ready, the stages in item order first
// (they hold up the rest), later stages before earlier ones (so that the
// items in flight drain), keeping to a stage in item order while it can go
// on. With no helper the calling thread runs every stage of every item in
// turn.
#ifndef DCR_UTIL_ORDERED_PIPELINE_H_
#define DCR_UTIL_ORDERED_PIPELINE_H_

#include <cstddef>
#include <cstdint>

#include "util/worker_team.h"

enum class StageOrder {
  InOrder,   // item after item, one at a time
  AnyOrder,  // any thread, several items at once, in any order
};

struct PipelineShape {
  const StageOrder* stages = nullptr;  // in the order each item takes them
  int stage_count = 0;
  // The items, or SIZE_MAX for as many as there are until a stage says an
  // item is the last.
  std::size_t items = SIZE_MAX;
  // Items in flight at most (begun, not yet through the last stage): the
  // slots of the caller's work; item k uses slot k % lead.
  std::size_t lead = 1;
  // The bytes the items in flight may hold (Work::held_bytes) before only
  // the oldest of them may go on through the stages in any order and no
  // new item is begun.
  std::size_t held_limit = SIZE_MAX;
  // With threads enough to spare, the stages in item order keep to threads
  // of their own (below). False where those stages are short: a thread of
  // their own would wait most of the time, which the work in any order
  // cannot spare.
  bool in_order_threads = true;
};

// Runs the items through the stages. `work` provides:
//   bool run_stage(int stage, std::size_t item, std::size_t slot)
//     runs one stage of one item; false says that the item is the last: it
//     goes on through its remaining stages, and no later item goes further
//     (a later one in flight is dropped once its running stage returns)
//   std::size_t held_bytes(std::size_t slot)
//     the bytes the item in the slot holds after its latest stage
// The work's slots must not be touched by the caller until the call returns.
//   returns the items that went through every stage
template <class Work>
std::size_t run_ordered_pipeline(WorkerTeam& team, const PipelineShape& shape,
                                 Work& work);

// ---------------------------------------------------------------------------

struct PipelineWork {
  bool (*run_stage)(void* work, int stage, std::size_t item, std::size_t slot);
  std::size_t (*held_bytes)(void* work, std::size_t slot);
  void* work;
};
std::size_t run_ordered_pipeline(WorkerTeam& team, const PipelineShape& shape,
                                 const PipelineWork& work);

template <class Work>
std::size_t run_ordered_pipeline(WorkerTeam& team, const PipelineShape& shape,
                                 Work& work) {
  const PipelineWork erased = {
      [](void* w, int stage, std::size_t item, std::size_t slot) {
        return static_cast<Work*>(w)->run_stage(stage, item, slot);
      },
      [](void* w, std::size_t slot) {
        return static_cast<Work*>(w)->held_bytes(slot);
      },
      &work};
  return run_ordered_pipeline(team, shape, erased);
}

#endif  // DCR_UTIL_ORDERED_PIPELINE_H_
