#include "commands/command_line.h"

#include <string>
#include <string_view>
#include <vector>

#include "commands/chance_command.h"
#include "commands/export_command.h"
#include "commands/import_command.h"
#include "commands/run_commands.h"
#include "commands/streams_command.h"
#include "messages/messages.h"

namespace {

// A command's entry point: argv[0] is the command's name.
//   returns the exit status: 0, 1 after a failure, 2 for a wrong command line
using CommandEntry = int (*)(int argc, char** argv, std::FILE* out,
                             std::FILE* err);

struct Command {
  std::string_view name;
  CommandEntry run;
  std::string_view summary;  // one line of ASCII, for dcr --help
  std::vector<std::string_view> (*option_names)();  // from its option table
};

// Every command, in the order dcr --help lists them.
constexpr Command kCommands[] = {
    {"annotate", annotate_command,
     "annotate orbit tables with D and D' (or D, D', D'10, S): NAME.DCR",
     annotate_option_names},
    {"match", match_command,
     "match parent orbits against an orbit list: KIDO-DCR.out",
     match_option_names},
    {"import", import_command,
     "make one orbit table of GMN, CAMS, IAU MDC or JPL catalogues",
     import_option_names},
    {"export", export_command,
     "write the orbit lines of a table dcr wrote as CSV",
     export_option_names},
    {"chance", chance_command,
     "how many of the orbits match keeps would match by chance",
     chance_option_names},
    // Its options are not in a table yet: no names.
    {"streams", streams_command,
     "find the streams of an orbit list, with the chance of each", nullptr},
};

void write_help(std::FILE* out) {
  std::fputs(
      "usage: dcr                     the dialogue: prompts for a table (in\n"
      "                               Japanese)\n"
      "       dcr COMMAND [OPTIONS] FILE...\n"
      "       dcr --help | --version\n"
      "\n"
      "Commands:\n",
      out);
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.name);
    line.resize(13, ' ');
    line += std::string(command.summary) + "\n";
    std::fputs(line.c_str(), out);
  }
  std::fputs(
      "\n"
      "dcr COMMAND --help shows the options of a command. Messages,\n"
      "summaries and progress lines go to standard error, in Japanese. Exit\n"
      "status: 0, 1 after a failure, 2 for a wrong command line.\n",
      out);
}

}  // namespace

std::vector<CommandOptionNames> command_option_names() {
  std::vector<CommandOptionNames> commands;
  for (const Command& command : kCommands)
    if (command.option_names != nullptr)
      commands.push_back({command.name, command.option_names()});
  return commands;
}

int run_command_line(int argc, char** argv, std::FILE* out, std::FILE* err) {
  const std::string_view first = argv[1];
  for (const Command& command : kCommands) {
    if (first == command.name) return command.run(argc - 1, argv + 1, out, err);
  }
  if (first == "--help") {
    write_help(out);
    return text_written(out, err);
  }
  if (first == "--version") {
    std::fputs("dcr " DCR_VERSION "\n", out);
    return text_written(out, err);
  }
  if (first.starts_with('-') && first != "-") {
    write_message(err, message::unknown_option(first));
    write_message(err, message::see_help(""));
  } else {
    // Most likely a table, as the dialogue's answer would name it.
    write_message(err, message::unknown_command(first));
    write_message(err, message::annotate_instead(first));
  }
  return kWrongCommandLine;
}
