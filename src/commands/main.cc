// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
// Without arguments the dialogue; with them the command line for scripts
// (dcr annotate, match, import, export, chance; dcr --help).
#include <cstdio>

#include "commands/command_line.h"
#include "dialogue/dialogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  set_binary_console();
  ignore_write_signals();
  const ConsoleStreams console = open_console();
  int status = 0;
  if (argc <= 1) {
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
