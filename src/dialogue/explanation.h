// The explanation pages shown for the answer "?": the D and D' criteria,
// the table layout, the directives, the literature and a worked example.
#ifndef DCR_DIALOGUE_EXPLANATION_H_
#define DCR_DIALOGUE_EXPLANATION_H_

#include <cstdio>
#include <string_view>

#include "failure.h"

// One console line of the pages, or a pause.
struct ExplanationEntry {
  bool pause;             // write the pause text and wait for a line
  std::string_view text;  // code page 932 bytes of the line, without CR LF
};

extern const ExplanationEntry kExplanationPages[];
extern const int kExplanationPageCount;

// Writes the pages to the console, pausing three times; what is typed at a
// pause is ignored.
//   returns false with *failure set when the console ends at a pause
[[nodiscard]] bool show_explanation(std::FILE* in, std::FILE* out,
                                    Failure* failure);

#endif  // DCR_DIALOGUE_EXPLANATION_H_
