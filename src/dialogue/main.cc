// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
// Without arguments the dialogue; with them the command line for scripts
// (dcr annotate, dcr match, dcr --help).
#include <cstdio>

#include "cli/command_line.h"
#include "dialogue/dialogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  set_binary_console();
  ignore_write_signals();
  const ConsoleStreams console = open_console();
  const int status =
      argc <= 1 ? (run_dialogue(console.in, console.out) ? 0 : 1)
                : run_command_line(argc, argv, console.out, console.err);
  close_console(console);
  return status;
}
