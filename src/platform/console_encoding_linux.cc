// Linux: the terminal's encoding from its locale; the translating streams
// of platform/utf8_console.h where that is UTF-8.
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/console_encoding.h"
#include "platform/text_encoding.h"
#include "platform/utf8_console.h"

namespace {

// What open_console decided: whether the console speaks UTF-8 on standard
// output (and so for the answers and the file names) and on standard error.
bool g_output_utf8 = false;
bool g_error_utf8 = false;

enum class Forced { No, Cp932, Utf8 };

Forced forced_encoding() {
  const char* value = std::getenv("DCR_CONSOLE");
  if (value == nullptr) return Forced::No;
  if (strcasecmp(value, "cp932") == 0) return Forced::Cp932;
  if (strcasecmp(value, "utf-8") == 0) return Forced::Utf8;
  return Forced::No;
}

// True when the locale that the environment names for LC_CTYPE (LC_ALL,
// LC_CTYPE or LANG) has the character set UTF-8. The program's own locale
// stays "C": a locale object of its own is asked, so that nothing else the
// program does can change with the user's locale.
bool locale_is_utf8() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (locale == locale_t{}) return false;  // not installed: "C" is used
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 =
      strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
  freelocale(locale);
  return utf8;
}

}  // namespace

bool console_forced_utf8() { return forced_encoding() == Forced::Utf8; }

ConsoleStreams open_console(ConsoleUse use) {
  ConsoleStreams console{stdin, stdout, stderr};
  const Forced forced = forced_encoding();
  const bool locale_utf8 = forced == Forced::No && locale_is_utf8();
  auto speaks_utf8 = [&](int fd) {
    if (forced != Forced::No) return forced == Forced::Utf8;
    return locale_utf8 && (use == ConsoleUse::Commands || isatty(fd) == 1);
  };
  const bool output_utf8 =
      use == ConsoleUse::Dialogue && speaks_utf8(STDOUT_FILENO);
  const bool error_utf8 = speaks_utf8(STDERR_FILENO);
  if ((!output_utf8 && !error_utf8) || !cp932_conversion_available())
    return console;
  if (output_utf8) {
    std::FILE* out = open_utf8_writer(stdout);
    std::FILE* in = open_utf8_reader(stdin);
    if (out != nullptr && in != nullptr) {
      // As standard output buffers: by lines on a terminal, so that the
      // progress lines show as they come.
      std::setvbuf(out, nullptr, isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF,
                   BUFSIZ);
      console.out = out;
      console.in = in;
      g_output_utf8 = true;
    } else {
      if (out != nullptr) std::fclose(out);
      if (in != nullptr) std::fclose(in);
    }
  }
  if (error_utf8) {
    std::FILE* err = open_utf8_writer(stderr);
    if (err != nullptr) {
      std::setvbuf(err, nullptr, _IONBF, 0);
      console.err = err;
      g_error_utf8 = true;
    }
  }
  return console;
}

void close_console(const ConsoleStreams& console) {
  for (std::FILE* stream : {console.out, console.err}) {
    if (stream == stdout || stream == stderr)
      std::fflush(stream);
    else
      std::fclose(stream);
  }
  if (console.in != stdin) std::fclose(console.in);
}

std::string console_bytes(ConsoleChannel channel, std::string_view cp932_text) {
  const bool utf8 =
      channel == ConsoleChannel::Output ? g_output_utf8 : g_error_utf8;
  return utf8 ? cp932_to_utf8(cp932_text) : std::string(cp932_text);
}

std::string file_system_name(std::string_view cp932_name) {
  if (!g_output_utf8) return std::string(cp932_name);
  std::string utf8;
  return utf8_name_from_cp932(cp932_name, &utf8) ? utf8 : std::string();
}

std::string console_name(std::string_view name) {
  // Where nothing converts, the console is code page 932 bytes on both
  // streams, and a UTF-8 name shows best as it is.
  if (!is_utf8(name) || !cp932_conversion_available()) return std::string(name);
  return cp932_from_utf8(name);
}

bool console_input_is_utf8(std::FILE* in) { return is_utf8_reader(in); }

bool user_language_is_japanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale(value);
    return locale.starts_with("ja") &&
           (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' ||
            locale[2] == '@');
  }
  return false;
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }
