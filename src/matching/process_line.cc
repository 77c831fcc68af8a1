/*
 * Runs one line through the line rules: step_line classifies it and moves the state, and the
 * generated header goes out first. An orbit line's values are computed against the state's
 * reference and taken into the state before the line and its trailing records are written.
 */
#include "matching/process_line.h"

#include "matching/acceptance.h"

LineResult process_line(LineBuffer& line, ProcessorState& state,
                        const RunContext& context, Failure* failure) {
  const FailureWhere where =
      state.two_file ? FailureWhere::TwoFileRun : FailureWhere::SingleFileRun;
  LineStep step;
  OrbitElements elements;  // a reference's
  step_line(line, state, context.angles.rad, &step, &elements);
  write_generated_header(step, context.output);
  if (step.kind == LineKind::Orbit) {
    OrbitTerms reference{};
    if (step.comparison) {
      reference.elements = state.reference;
      fill_terms(step.mode, reference, context.angles);
    }
    LineValues values;
    compute_line(step, line, reference, context.angles, &values);
    take_line(step, line, elements, values, state);
    // By this check the state has already taken the line, and the generated header is already
    // written.
    if (step.unreadable || values.unreadable) {
      *failure = {FailureKind::ElementUnreadable, where};
      return LineResult::Failed;
    }
    write_reference_records(step, state, context);
    // A rejected orbit line is dropped after the state took it, so nothing of it reaches the
    // output.
    if (state.two_file &&
        !accept_child(state, state.mode,
                      limits_for(state.reference_id, state.choice), line))
      return LineResult::Dropped;
  }
  write_trimmed(line, context.output);
  write_records_after(step, context.output);
  if (context.output.failed()) {
    *failure = {FailureKind::OutputWrite, where};
    return LineResult::Failed;
  }
  return LineResult::Written;
}
