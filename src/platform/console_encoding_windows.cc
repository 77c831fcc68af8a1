// Windows: the console stays code page 932 (chcp 932), and names go to the
// system as the bytes typed; nothing translates.
#include <io.h>
#include <windows.h>

#include "platform/console_encoding.h"

ConsoleStreams open_console(ConsoleUse) { return {stdin, stdout, stderr}; }

void close_console(const ConsoleStreams& console) {
  std::fflush(console.out);
  std::fflush(console.err);
}

std::string console_bytes(ConsoleChannel, std::string_view cp932_text) {
  return std::string(cp932_text);
}

std::string file_system_name(std::string_view cp932_name) {
  return std::string(cp932_name);
}

std::string console_name(std::string_view name) { return std::string(name); }

bool console_input_is_utf8(std::FILE*) { return false; }

bool console_forced_utf8() { return false; }

bool user_language_is_japanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
