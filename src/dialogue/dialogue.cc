#include "dialogue/dialogue.h"

#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/explanation.h"
#include "dialogue/failure_report.h"
#include "platform/file_system.h"
#include "processor_state.h"
#include "runs/line_rules.h"
#include "table/record_io.h"
#include "runs/single_file_run.h"
#include "matching/two_file_run.h"

namespace {

// "軌道ﾌｧｲﾙ名 or 1:親/子ﾌｧｲﾙが別  ?:説明  :"
constexpr std::string_view kPrompt =
    "\x8bO\x93\xb9\xcc\xa7\xb2\xd9\x96\xbc or 1:\x90" "e/\x8eq\xcc\xa7\xb2\xd9"
    "\x82\xaa\x95\xca  ?:\x90\xe0\x96\xbe  :";

// The answer without its trailing blanks.
std::string file_name(const AnswerBuffer& answer) {
  std::size_t n = answer.size();
  while (n > 0 && answer[n - 1] == ' ') --n;
  return std::string(answer.data(), n);
}

// Closes an input file; reading has nothing left to fail.
void close_input(std::FILE* file) { std::fclose(file); }

// Flushes and closes the output.
//   returns false when a buffered write or the close fails
bool close_output(RecordWriter& writer, std::FILE* file) {
  const bool flushed = writer.flush();
  return std::fclose(file) == 0 && flushed;
}

// Deletes an old output of that name and creates the new one, empty.
std::FILE* replace_output(const char* name, FailureWhere delete_step,
                          FailureWhere create_step, Failure* failure) {
  if (file_exists(name) && !delete_file(name)) {
    *failure = {FailureKind::OutputDelete, delete_step};
    return nullptr;
  }
  std::FILE* file = create_for_writing(name);
  if (file == nullptr) *failure = {FailureKind::OutputCreate, create_step};
  return file;
}

bool single_file(const AnswerBuffer& answer, ProcessorState& state,
                 const AngleConstants& angles, std::FILE* console,
                 Failure* failure) {
  const std::string input_name = file_name(answer);
  // A NUL byte would make the system open a shorter name than the one typed.
  std::FILE* input = input_name.find('\0') == std::string::npos
                         ? open_for_reading(input_name.c_str())
                         : nullptr;
  if (input == nullptr) {
    *failure = {FailureKind::InputOpen, FailureWhere::SingleFileOpenInput};
    return false;
  }
  AnswerBuffer output_answer = answer;
  if (!derive_output_name(output_answer)) {
    close_input(input);
    *failure = {FailureKind::OutputNameTooLong,
                FailureWhere::SingleFileOutputName};
    return false;
  }
  const std::string output_name = file_name(output_answer);
  // x.DCR, x.DCRold, or x.dcr where case is ignored, would name the input:
  // deleting it would lose the table.
  if (output_name == input_name ||
      same_file(input_name.c_str(), output_name.c_str())) {
    close_input(input);
    *failure = {FailureKind::OutputIsInput, FailureWhere::SingleFileOutputName};
    return false;
  }
  std::FILE* output =
      replace_output(output_name.c_str(), FailureWhere::SingleFileDeleteOutput,
                     FailureWhere::SingleFileCreateOutput, failure);
  if (output == nullptr) {
    close_input(input);
    return false;
  }
  reset_for_run(state, false);
  RecordReader reader(input);
  RecordWriter writer(output);
  const RunContext context{angles, writer, console};
  const bool ran = run_single_file(reader, state, context, failure);
  close_input(input);
  if (!close_output(writer, output) && ran) {
    *failure = {FailureKind::OutputWrite, FailureWhere::SingleFileClose};
    return false;
  }
  return ran;
}

bool two_file(ProcessorState& state, const AngleConstants& angles,
              std::FILE* console, Failure* failure) {
  std::FILE* parents = open_for_reading(kParentFileName);
  if (parents == nullptr) {
    *failure = {FailureKind::InputOpen, FailureWhere::TwoFileOpenParents};
    return false;
  }
  std::FILE* orbits = open_for_reading(kOrbitListFileName);
  if (orbits == nullptr) {
    close_input(parents);
    *failure = {FailureKind::InputOpen, FailureWhere::TwoFileOpenOrbitList};
    return false;
  }
  std::FILE* output = nullptr;
  if (same_file(kMatchFileName, kParentFileName) ||
      same_file(kMatchFileName, kOrbitListFileName)) {
    *failure = {FailureKind::OutputIsInput, FailureWhere::TwoFileDeleteOutput};
  } else {
    output = replace_output(kMatchFileName, FailureWhere::TwoFileDeleteOutput,
                            FailureWhere::TwoFileCreateOutput, failure);
  }
  if (output == nullptr) {
    close_input(parents);
    close_input(orbits);
    return false;
  }
  RecordWriter writer(output);
  const RunContext context{angles, writer, console};
  const bool ran = run_two_file(parents, orbits, state, context, failure);
  close_input(parents);
  close_input(orbits);
  if (!close_output(writer, output) && ran) {
    *failure = {FailureKind::OutputWrite, FailureWhere::TwoFileClose};
    return false;
  }
  return ran;
}

}  // namespace

bool derive_output_name(AnswerBuffer& answer) {
  constexpr std::string_view kExtension = ".DCR";
  std::size_t p = 1;  // 0-based: the search starts at the second byte
  while (p < answer.size() && answer[p] != '.' && answer[p] != ' ') ++p;
  if (p + kExtension.size() > answer.size()) return false;
  std::memcpy(answer.data() + p, kExtension.data(), kExtension.size());
  return true;
}

bool run_dialogue(std::FILE* in, std::FILE* out) {
  const AngleConstants angles = make_angle_constants();
  ProcessorState state;
  Failure failure;
  for (;;) {
    write_console_prompt(out, kPrompt);
    AnswerBuffer answer;
    if (!read_console_line(in, answer)) {
      failure = {FailureKind::ConsoleEnd, FailureWhere::Prompt};
      break;
    }
    bool ok = true;
    if (answer[0] == ' ') {
      return true;
    } else if (answer[0] == '?') {
      ok = show_explanation(in, out, &failure);
    } else if (answer[0] == '1') {
      ok = two_file(state, angles, out, &failure);
    } else {
      ok = single_file(answer, state, angles, out, &failure);
    }
    if (!ok) break;
  }
  write_failure_report(out, failure);
  return false;
}
