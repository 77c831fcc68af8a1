// The command line: `dcr COMMAND [OPTIONS] FILE...` for scripts, beside the
// dialogue that `dcr` without arguments starts. The commands stand in one
// table (command_line.cc), each with its entry point (run_commands.h gives
// their shape) and a one-line summary for `dcr --help`.
#ifndef DCR_COMMANDS_COMMAND_LINE_H_
#define DCR_COMMANDS_COMMAND_LINE_H_

#include <cstdio>
#include <string_view>
#include <vector>

// Runs what the arguments ask for: argv[0] is the program, argv[1] a
// command name, "--help" or "--version" (REQUIRES: argc >= 2).
//   out   standard output as it is, untranslated: the tables and CSV that
//         commands write there, help texts, the version
//   err   the console's err stream (platform/console_encoding.h), which ends
//         in descriptor 2: messages, summaries, progress lines
//   returns the exit status: that of the command; 0 after --help and
//   --version; 2 for an argument that is none of them, after a message on
//   `err`, which points to dcr annotate when the argument may be a table
int run_command_line(int argc, char** argv, std::FILE* out, std::FILE* err);

// The options of a command, by name ("-o", "--threads", ...).
struct CommandOptionNames {
  std::string_view command;
  std::vector<std::string_view> options;
};

// Every command's options, in the order dcr --help lists the commands.
std::vector<CommandOptionNames> command_option_names();

#endif  // DCR_COMMANDS_COMMAND_LINE_H_
