// The commands of the command line that run the dialogue's two runs on
// files the command line names: the same outputs byte for byte, written
// and put in place the same way (runs/run_files.h), with the progress lines
// on standard error, one summary line on standard error after each run,
// and a message naming the file after each failure.
//
// Every command's entry point has the same shape:
//   argv[0]   the command's name; its options and operands follow
//   out       standard output: the help text, for --help; nothing else
//   err       the console's err stream (platform/console_encoding.h), whose
//             bytes end in descriptor 2: progress lines, summaries, messages
//   returns   0 when every run ended normally, 1 when a run failed, 2 for a
//             wrong command line (nothing is run then)
#ifndef DCR_COMMANDS_RUN_COMMANDS_H_
#define DCR_COMMANDS_RUN_COMMANDS_H_

#include <cstdio>
#include <string_view>
#include <vector>

// dcr annotate [-o OUT] [--threads N] TABLE...
// Each table in turn, as if its name were typed at the dialogue's prompt,
// with the output beside it: the folder part of the name as it is, the
// dialogue's rule (single_file_output_name) on the file's own name, whatever
// its length; or OUT, for a single table. A table that fails does not stop
// the others.
int annotate_command(int argc, char** argv, std::FILE* out, std::FILE* err);

// dcr match [-o OUT] [--threads N] PARENTS LIST
// The two-file run on the parent file PARENTS and the orbit list LIST, into
// OUT, KIDO-DCR.out in the current folder by default.
int match_command(int argc, char** argv, std::FILE* out, std::FILE* err);

// The names of the options of each command, from its table ("-o", ...).
std::vector<std::string_view> annotate_option_names();
std::vector<std::string_view> match_option_names();

#endif  // DCR_COMMANDS_RUN_COMMANDS_H_
