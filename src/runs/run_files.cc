#include "runs/run_files.h"

#include <algorithm>
#include <string>

#include "platform/file_system.h"
#include "platform/signals.h"
#include "table/line_rules.h"
#include "table/record_io.h"

namespace {

// True when the name can go to the system as it is: a NUL byte would make
// it open a shorter name than the one given.
bool whole_name(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

std::FILE* open_input(const std::string& name) {
  return whole_name(name) ? open_for_reading(name.c_str()) : nullptr;
}

// Checks that an old output can be replaced and creates the temporary file,
// with interruptions armed before it exists.
bool stage_output(const std::string& name, const RunConsole& console,
                  FailureWhere replace_step, FailureWhere create_step,
                  StagedOutput* output, Failure* failure) {
  if (!output_replaceable(name.c_str())) {
    *failure = {FailureKind::OutputReplace, replace_step};
    return false;
  }
  arm_interruption(console.interrupted_report, console.stream,
                   console.descriptor);
  if (!whole_name(name) || !begin_output(name.c_str(), output)) {
    hold_interruption();
    release_interruption();
    *failure = {FailureKind::OutputCreate, create_step};
    return false;
  }
  interruption_removes(*output);
  return true;
}

// Flushes and closes the output of a run that ended (`ran` false when it
// failed, *failure set), renames it into place and disarms interruptions.
//   returns false when the run failed, or else the close or the rename did
bool finish_output(RecordWriter& writer, StagedOutput& output, bool ran,
                   FailureWhere close_step, Failure* failure) {
  const bool flushed = writer.flush();
  // Held before the close: an interruption must not reach for a file that
  // is being closed.
  hold_interruption();
  const bool closed = close_output(output);
  // A run without the memory it needs ends before it writes: the old output
  // stays, rather than an empty one in its place.
  const bool abandoned = !ran && failure->kind == FailureKind::NoMemory;
  if (abandoned) abandon_output(output);
  const bool committed = !abandoned && commit_output(output);
  release_interruption();
  if (!ran) return false;
  if (!flushed || !closed) {
    *failure = {FailureKind::OutputWrite, close_step};
    return false;
  }
  if (!committed) {
    *failure = {FailureKind::OutputReplace, close_step};
    return false;
  }
  return true;
}

}  // namespace

std::string single_file_output_name(std::string_view name) {
  constexpr std::string_view kExtension = ".DCR";
  std::size_t p = 1;  // 0-based: the search starts at the second byte
  while (p < name.size() && name[p] != '.' && name[p] != ' ') ++p;
  p = std::min(p, name.size());
  std::string output(name.substr(0, p));
  output += kExtension;
  if (p + kExtension.size() < name.size())
    output += name.substr(p + kExtension.size());
  return output;
}

bool annotate_file(std::string_view input_name, std::string_view output_name,
                   ProcessorState& state, const AngleConstants& angles,
                   const RunConsole& console, Failure* failure,
                   const SingleFileOptions& options) {
  const std::string input_text(input_name), output_text(output_name);
  std::FILE* input = open_input(input_text);
  if (input == nullptr) {
    *failure = {FailureKind::InputOpen, FailureWhere::SingleFileOpenInput};
    return false;
  }
  // x.DCR, x.DCRold, or x.dcr where case is ignored, would name the input:
  // the run would write over the table it reads.
  bool named = true;
  if (output_text.empty()) {
    *failure = {FailureKind::OutputNameTooLong,
                FailureWhere::SingleFileOutputName};
    named = false;
  } else if (output_text == input_text ||
             same_file(input_text.c_str(), output_text.c_str())) {
    *failure = {FailureKind::OutputIsInput, FailureWhere::SingleFileOutputName};
    named = false;
  }
  StagedOutput output;
  if (!named ||
      !stage_output(output_text, console, FailureWhere::SingleFileDeleteOutput,
                    FailureWhere::SingleFileCreateOutput, &output, failure)) {
    std::fclose(input);
    return false;
  }
  reset_for_run(state, false);
  RecordWriter writer(output.file);
  const RunContext context{angles, writer, console.stream};
  bool ran = false;
  if (!writer.ready())
    *failure = {FailureKind::NoMemory, FailureWhere::SingleFileRun};
  else
    ran = run_single_file(input, state, context, failure, options);
  std::fclose(input);
  return finish_output(writer, output, ran, FailureWhere::SingleFileClose,
                       failure);
}

bool match_files(std::string_view parents_name,
                 std::string_view orbit_list_name, std::string_view output_name,
                 ProcessorState& state, const AngleConstants& angles,
                 const RunConsole& console, Failure* failure,
                 const TwoFileOptions& options) {
  const std::string parents_text(parents_name),
      orbit_list_text(orbit_list_name), output_text(output_name);
  std::FILE* parents = open_input(parents_text);
  if (parents == nullptr) {
    *failure = {FailureKind::InputOpen, FailureWhere::TwoFileOpenParents};
    return false;
  }
  std::FILE* orbits = open_input(orbit_list_text);
  if (orbits == nullptr) {
    std::fclose(parents);
    *failure = {FailureKind::InputOpen, FailureWhere::TwoFileOpenOrbitList};
    return false;
  }
  StagedOutput output;
  bool staged = false;
  if (output_text == parents_text || output_text == orbit_list_text ||
      same_file(output_text.c_str(), parents_text.c_str()) ||
      same_file(output_text.c_str(), orbit_list_text.c_str())) {
    *failure = {FailureKind::OutputIsInput, FailureWhere::TwoFileDeleteOutput};
  } else {
    staged =
        stage_output(output_text, console, FailureWhere::TwoFileDeleteOutput,
                     FailureWhere::TwoFileCreateOutput, &output, failure);
  }
  if (!staged) {
    std::fclose(parents);
    std::fclose(orbits);
    return false;
  }
  RecordWriter writer(output.file);
  const RunContext context{angles, writer, console.stream};
  bool ran = false;
  if (!writer.ready())
    *failure = {FailureKind::NoMemory, FailureWhere::TwoFileRun};
  else
    ran = run_two_file(parents, orbits, state, context, failure, options);
  std::fclose(parents);
  std::fclose(orbits);
  return finish_output(writer, output, ran, FailureWhere::TwoFileClose,
                       failure);
}
