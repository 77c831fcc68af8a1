// What the console shows a person on a UTF-8 terminal: the texts of the
// program as characters, line ends written as LF.
#ifndef DCR_TESTS_CONSOLE_TEXTS_H_
#define DCR_TESTS_CONSOLE_TEXTS_H_

namespace utf8_text {
extern const char kPrompt[];  // the prompt, without a line end
extern const char kPause[];   // the pause of the explanation pages
// The explanation pages, the three pauses included.
extern const char kExplanationPages[];
}  // namespace utf8_text

#endif  // DCR_TESTS_CONSOLE_TEXTS_H_
