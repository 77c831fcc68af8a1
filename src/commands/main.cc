// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
// Without arguments the dialogue; with them the command line for scripts
// (dcr annotate, match, import, export, chance; dcr --help).
#include <cstdio>
#include <string>

#include "commands/command_line.h"
#include "messages/messages.h"
#include "dialogue/dialogue.h"
#include "dialogue/failure_report.h"
#include "messages/catalogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  set_binary_console();
  ignore_write_signals();
  // Until the console is open, memory that runs out is reported in
  // Japanese, in UTF-8 where DCR_CONSOLE asks for it: nothing can be built
  // for it then. エラー：メモリが足りません。
  install_last_resort(
      console_forced_utf8()
          ? std::string_view("\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc\xef\xbc\x9a"
                             "\xe3\x83\xa1\xe3\x83\xa2\xe3\x83\xaa\xe3\x81\x8c"
                             "\xe8\xb6\xb3\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b"
                             "\xe3\x82\x93\xe3\x80\x82\r\n")
          : std::string_view("\x83G\x83\x89\x81[\x81" "F\x83\x81\x83\x82\x83\x8a"
                             "\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
                             "\x81" "B\r\n"),
      argc <= 1 ? 1 : 2);
  const bool dialogue = argc <= 1;
  // The commands speak the user's language; the dialogue speaks Japanese.
  if (!dialogue && !user_language_is_japanese())
    set_message_language(Language::English);
  const ConsoleStreams console =
      open_console(dialogue ? ConsoleUse::Dialogue : ConsoleUse::Commands);
  // A command's console that DCR_CONSOLE=utf-8 asks for but that could not
  // convert (memory too short to load iconv's modules): messages in
  // English, whose ASCII is UTF-8 too, not code page 932 bytes that the
  // terminal would garble.
  if (!dialogue && console_forced_utf8() && console.err == stderr)
    set_message_language(Language::English);
  // What the console gets, in its encoding, when memory runs out where
  // nothing else can report it.
  static const std::string no_memory =
      dialogue ? console_bytes(ConsoleChannel::Output,
                               failure_report_bytes(
                                   {FailureKind::NoMemory, FailureWhere::Prompt}))
               : no_memory_report();
  install_last_resort(no_memory, dialogue ? 1 : 2);
  int status = 0;
  if (dialogue) {
    status = run_dialogue(console.in, console.out) ? 0 : 1;
  } else {
    // Tables and CSV go to standard output as they are; the messages go
    // through the console's own stream.
    status = run_command_line(argc, argv, stdout, console.err);
    std::fflush(stdout);
  }
  close_console(console);
  return status;
}
