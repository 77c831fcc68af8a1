#include "processor_state.h"

void reset_for_run(ProcessorState& state, bool two_file) {
  static_cast<RunFields&>(state) = RunFields();
  state.two_file = two_file;
}
