#include "runs/run_files.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/file_system.h"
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

// Creates the temporary file of the run's output, or takes the stream
// given for it.
//   returns it, or nullptr with *failure set at the step of the failure
std::FILE* stage_output(OutputSet& outputs, const std::string& name,
                        std::FILE* stream, FailureWhere replace_step,
                        FailureWhere create_step, Failure* failure) {
  if (stream != nullptr) return outputs.add_stream(stream, name);
  std::FILE* file = outputs.stage(name);
  if (file == nullptr)
    *failure = {outputs.failure(), outputs.failure() == FailureKind::OutputReplace
                                       ? replace_step
                                       : create_step};
  return file;
}

// Puts the output of a run that ended (`ran` false when it failed,
// *failure set) in place: after the normal end and after an unreadable
// element field; any other failure keeps the old output.
//   returns false when the run failed, or else the last write, the close
//   or the rename did
// `leave` keeps the output of a normal end staged, for the caller's
// commit.
bool finish_output(RecordWriter& writer, OutputSet& outputs, bool ran,
                   FailureWhere close_step, Failure* failure,
                   bool leave = false) {
  const bool flushed = writer.flush();
  if (!ran && failure->kind != FailureKind::ElementUnreadable) {
    outputs.abandon();
    return false;
  }
  if (!flushed) {
    outputs.abandon();
    *failure = {FailureKind::OutputWrite, close_step};
    return false;
  }
  if (ran && leave) return true;
  if (!outputs.commit()) {
    if (ran) *failure = {outputs.failure(), close_step};
    return false;
  }
  return ran;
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
                   const OutputReports& console, Failure* failure,
                   const SingleFileOptions& options,
                   const RunStreams& streams) {
  const std::string input_text(input_name), output_text(output_name);
  OutputSet outputs(console);
  std::FILE* input =
      streams.input != nullptr ? streams.input : open_input(input_text);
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
  } else if (streams.input == nullptr && streams.output == nullptr &&
             (output_text == input_text ||
              same_file(input_text.c_str(), output_text.c_str()))) {
    *failure = {FailureKind::OutputIsInput, FailureWhere::SingleFileOutputName};
    named = false;
  }
  std::FILE* output =
      named ? stage_output(outputs, output_text, streams.output,
                           FailureWhere::SingleFileDeleteOutput,
                           FailureWhere::SingleFileCreateOutput, failure)
            : nullptr;
  const auto close_input = [&] {
    if (input != streams.input) std::fclose(input);
  };
  if (output == nullptr) {
    close_input();
    return false;
  }
  reset_for_run(state, false);
  RecordWriter writer(output);
  const RunContext context{angles, writer, console.console, options.progress};
  bool ran = false;
  if (!writer.ready())
    *failure = {FailureKind::NoMemory, FailureWhere::SingleFileRun};
  else
    ran = run_single_file(input, state, context, failure, options);
  close_input();
  return finish_output(writer, outputs, ran, FailureWhere::SingleFileClose,
                       failure);
}

bool match_files(std::string_view parents_name,
                 std::string_view orbit_list_name, std::string_view output_name,
                 ProcessorState& state, const AngleConstants& angles,
                 const OutputReports& console, Failure* failure,
                 const TwoFileOptions& options, OutputSet* group,
                 const RunStreams& streams) {
  const std::string parents_text(parents_name),
      orbit_list_text(orbit_list_name), output_text(output_name);
  std::optional<OutputSet> own;
  OutputSet& outputs = group != nullptr ? *group : own.emplace(console);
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
  std::FILE* output = nullptr;
  if (streams.output == nullptr &&
      (output_text == parents_text || output_text == orbit_list_text ||
       same_file(output_text.c_str(), parents_text.c_str()) ||
       same_file(output_text.c_str(), orbit_list_text.c_str()))) {
    *failure = {FailureKind::OutputIsInput, FailureWhere::TwoFileDeleteOutput};
  } else {
    output = stage_output(outputs, output_text, streams.output,
                          FailureWhere::TwoFileDeleteOutput,
                          FailureWhere::TwoFileCreateOutput, failure);
  }
  if (output == nullptr) {
    std::fclose(parents);
    std::fclose(orbits);
    return false;
  }
  RecordWriter writer(output);
  const RunContext context{angles, writer, console.console, options.progress};
  bool ran = false;
  if (!writer.ready())
    *failure = {FailureKind::NoMemory, FailureWhere::TwoFileRun};
  else
    ran = run_two_file(parents, orbits, state, context, failure, options);
  std::fclose(parents);
  std::fclose(orbits);
  return finish_output(writer, outputs, ran, FailureWhere::TwoFileClose,
                       failure, group != nullptr);
}
