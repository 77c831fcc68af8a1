#include "processor_state.h"

void reset_for_run(ProcessorState& state, bool two_file) {
  const CriterionChoice* choice = state.choice;
  static_cast<RunFields&>(state) = RunFields();
  state.two_file = two_file;
  state.choice = choice;
  if (choice != nullptr && choice->mode) state.mode = *choice->mode;
}
