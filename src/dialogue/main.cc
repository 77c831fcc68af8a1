// dcr: similarity of meteor orbits (D, D' and S criteria) in orbit tables.
// Without arguments, the dialogue; "dcr import ..." and "dcr export ..." read
// other formats in and write the results out.
#include <cstdio>
#include <string_view>

#include "catalogue/command_arguments.h"
#include "catalogue/export_command.h"
#include "catalogue/import_command.h"
#include "catalogue/messages.h"
#include "dialogue/dialogue.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  set_binary_console();
  if (argc <= 1) {
    const bool ended_normally = run_dialogue(stdin, stdout);
    std::fflush(stdout);
    return ended_normally ? 0 : 1;
  }
  const std::string_view command = argv[1];
  int status = 2;
  if (command == "import") {
    status = import_command(argc - 1, argv + 1, stdout, stderr);
  } else if (command == "export") {
    status = export_command(argc - 1, argv + 1, stdout, stderr);
  } else {
    write_message(stderr, message::unknown_command(command));
    write_message(stderr, message::commands());
  }
  std::fflush(stdout);
  return status;
}
