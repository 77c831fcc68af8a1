#include "processor_state.h"

void reset_for_run(ProcessorState& state, bool two_file) {
  state.two_file = two_file;
  state.mode = CriterionMode::DAndDPrime;
  state.orbit_count = 0;
  state.header_seen = false;
  state.child_active = 0;
  state.reference_count = 0;
}
