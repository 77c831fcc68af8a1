// The console as raw bytes: lines in, code page 932 text out.
#ifndef DCR_DIALOGUE_CONSOLE_H_
#define DCR_DIALOGUE_CONSOLE_H_

#include <cstdio>
#include <string_view>

#include "orbit_types.h"

// Reads one console line into the answer: its first 20 bytes, padded with
// blanks. A CR right before the LF is not part of the line. From a UTF-8
// terminal (platform/console_encoding.h) the line comes in code page 932
// and a double-byte character that would straddle the 20th byte is left out
// whole: the 20th byte is then a blank.
//   returns false at the end of console input: the input ends before a
//   line, or the line holds a Ctrl-Z byte
[[nodiscard]] bool read_console_line(std::FILE* in, AnswerBuffer& answer);

// Writes the text followed by CR LF.
void write_console_line(std::FILE* out, std::string_view text);

// Writes the text without a line end and flushes it, so that the answer
// is typed after it on the same line.
void write_console_prompt(std::FILE* out, std::string_view text);

#endif  // DCR_DIALOGUE_CONSOLE_H_
