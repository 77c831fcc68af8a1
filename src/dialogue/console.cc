#include "dialogue/console.h"

#include "platform/console_encoding.h"

namespace {

// The first byte of a double-byte code page 932 character.
bool is_lead_byte(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
}

// Blanks the last byte of the answer when it is the first half of a
// character whose second half was cut off.
void drop_cut_character(AnswerBuffer& answer) {
  std::size_t k = 0;
  while (k + 1 < answer.size()) k += is_lead_byte(answer[k]) ? 2 : 1;
  if (k + 1 == answer.size() && is_lead_byte(answer[k])) answer[k] = ' ';
}

}  // namespace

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
  // A line typed on a UTF-8 terminal arrives in whole characters; the answer
  // takes whole ones. Other consoles' bytes are taken as they come.
  if (length > answer.size() && console_input_is_utf8(in))
    drop_cut_character(answer);
  return true;
}
