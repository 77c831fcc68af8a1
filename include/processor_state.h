// The state of the line processor. One lives for the whole execution; every
// run resets its run fields with reset_for_run and keeps the rest.
//
// The two parts are structs of their own so that code which hands one part
// from thread to thread (runs/single_file_run.cc) copies it whole: a field
// added to a part cannot be forgotten there.
#ifndef DCR_PROCESSOR_STATE_H_
#define DCR_PROCESSOR_STATE_H_

#include <array>
#include <cstdint>

#include "criteria/criterion_table.h"
#include "orbit_types.h"

// Reset at the start of every run: the kind of run and the section in hand.
// The line rules advance them in line order (table/line_rules.h, step_line).
struct RunFields {
  bool two_file = false;       // the run matches a parent file against a list
  CriterionMode mode = kDefaultMode;  // of the section in hand
  // What the command line chose, or nullptr; kept by reset_for_run. Its
  // mode, when it has one, is the mode of every section.
  const CriterionChoice* choice = nullptr;
  std::int32_t orbit_count = 0;      // orbit lines in this section (two-file:
                                     // since the parent line); 1 while the
                                     // reference is the last orbit seen
  bool header_seen = false;          // a header was read or generated this run
  std::int32_t orbit_lines = 0;      // orbit lines seen; the two-file run
                                     // scans the orbit list while nonzero
  std::int32_t reference_count = 0;  // reference orbits taken this run
};

// Kept from run to run: the reference, the line in hand and its values
// (table/line_rules.h, take_line). A two-file run shows them when a reference
// has an unreadable date: its day and month then come from the previous run.
struct KeptFields {
  OrbitElements reference;
  std::array<char, 6> reference_id = {' ', ' ', ' ', ' ', ' ', ' '};
  std::int32_t reference_month = 0;
  std::int32_t reference_day = 0;    // day number of the reference line
  OrbitElements current;
  std::int32_t current_month = 0;
  std::int32_t line_day = 0;         // day number of the line in hand
  float first = 0;                   // the criterion value of columns 40-43
  float second = 0;                  // the criterion value of columns 45-48
};

struct ProcessorState : RunFields, KeptFields {};

// Resets the run fields for a new run; two_file as given.
void reset_for_run(ProcessorState& state, bool two_file);

#endif  // DCR_PROCESSOR_STATE_H_
