#include "dialogue/explanation.h"

#include "dialogue/console.h"

namespace {
// "Enter で 続き :"
constexpr std::string_view kPauseText = "Enter \x82\xc5 \x91\xb1\x82\xab :";
}  // namespace

bool show_explanation(std::FILE* in, std::FILE* out, Failure* failure) {
  for (int k = 0; k < kExplanationPageCount; ++k) {
    const ExplanationEntry& entry = kExplanationPages[k];
    if (!entry.pause) {
      write_console_line(out, entry.text);
      continue;
    }
    write_console_prompt(out, kPauseText);
    AnswerBuffer ignored;
    if (!read_console_line(in, ignored)) {
      *failure = {FailureKind::ConsoleEnd, FailureWhere::ExplanationPause};
      return false;
    }
  }
  return true;
}
