#include "dialogue/dialogue.h"

#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/explanation.h"
#include "dialogue/failure_report.h"
#include "platform/console_encoding.h"
#include "processor_state.h"
#include "matching/two_file_run.h"
#include "runs/run_files.h"

namespace {

// The descriptor of standard output, where the dialogue talks: a signal
// handler writes its report there itself.
constexpr int kStandardOutput = 1;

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

// The reports of a run at `step` that is ended from outside, by a signal
// or a lack of memory, as the console's terminal is to get them.
OutputReports run_reports(std::FILE* console, FailureWhere step) {
  return {console, kStandardOutput,
          console_bytes(ConsoleChannel::Output,
                        failure_report_bytes({FailureKind::Interrupted, step})),
          console_bytes(ConsoleChannel::Output,
                        failure_report_bytes({FailureKind::NoMemory, step}))};
}

bool single_file(const AnswerBuffer& answer, ProcessorState& state,
                 const AngleConstants& angles, std::FILE* console,
                 Failure* failure) {
  AnswerBuffer output_answer = answer;
  // An empty output name: none fits, which is reported once the input has
  // opened.
  const std::string output_name =
      derive_output_name(output_answer)
          ? file_system_name(file_name(output_answer))
          : "";
  return annotate_file(file_system_name(file_name(answer)), output_name, state,
                       angles, run_reports(console, FailureWhere::SingleFileRun),
                       failure);
}

bool two_file(ProcessorState& state, const AngleConstants& angles,
              std::FILE* console, Failure* failure) {
  return match_files(kParentFileName, kOrbitListFileName, kMatchFileName,
                     state, angles,
                     run_reports(console, FailureWhere::TwoFileRun), failure);
}

}  // namespace

bool derive_output_name(AnswerBuffer& answer) {
  // Without the blanks that pad the answer: a name with no "." or blank
  // gets ".DCR" where the first of them stood.
  const std::string output = single_file_output_name(file_name(answer));
  if (output.size() > answer.size()) return false;
  answer.fill(' ');
  std::memcpy(answer.data(), output.data(), output.size());
  return true;
}

bool run_dialogue(std::FILE* in, std::FILE* out) {
  const AngleConstants angles = make_angle_constants();
  ProcessorState state;
  Failure failure;
  for (;;) {
    write_console_prompt(out, kPrompt);
    AnswerBuffer answer;
    // A console that can no longer be written to (its reader went away)
    // ends the program as the end of its input does; a run under way was
    // finished first.
    if (std::ferror(out) || !read_console_line(in, answer)) {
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
