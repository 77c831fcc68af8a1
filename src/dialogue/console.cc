#include "dialogue/console.h"

void write_console_line(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fwrite("\r\n", 1, 2, out);
}

void write_console_prompt(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

bool read_console_line(std::FILE* in, AnswerBuffer& answer) {
  answer.fill(' ');
  std::size_t length = 0;
  int last = 0;
  bool ctrl_z = false;
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') {
    if (c == 0x1a) ctrl_z = true;
    if (length < answer.size()) answer[length] = char(c);
    ++length;
    last = c;
  }
  if (ctrl_z || (c == EOF && length == 0)) return false;
  // The CR of a CR LF, or of a last line without LF.
  if (last == '\r' && --length < answer.size()) answer[length] = ' ';
  if (c == EOF && length == 0) return false;
  return true;
}
