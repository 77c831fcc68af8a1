// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
// Without arguments, the dialogue; "dcr import ..." and "dcr export ..." read
// other formats in and write the results out; "dcr chance ..." estimates the
// matches of a two-file run that chance would give.
#include <cstdio>
#include <string_view>

#include "catalogue/command_arguments.h"
#include "catalogue/export_command.h"
#include "catalogue/import_command.h"
#include "catalogue/messages.h"
#include "chance/chance_command.h"
#include "dialogue/dialogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  set_binary_console();
  ignore_write_signals();
  const ConsoleStreams console = open_console();
  int status = 2;
  if (argc <= 1) {
    status = run_dialogue(console.in, console.out) ? 0 : 1;
  } else {
    // Tables and CSV go to standard output as they are; the messages go
    // through the console's own stream.
    const std::string_view command = argv[1];
    if (command == "import") {
      status = import_command(argc - 1, argv + 1, stdout, console.err);
    } else if (command == "export") {
      status = export_command(argc - 1, argv + 1, stdout, console.err);
    } else if (command == "chance") {
      // The report names the parents in code page 932: through the console.
      status = chance_command(argc - 1, argv + 1, console.out, console.err);
    } else {
      write_message(console.err, message::unknown_command(command));
      write_message(console.err, message::commands());
    }
    std::fflush(stdout);
  }
  close_console(console);
  return status;
}
