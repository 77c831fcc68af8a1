// dcr chance [-o REPORT.csv] [--realisations R] [--seed S] [--threads N]
//            PARENTS LIST
// How many of the orbits a two-file run keeps for each parent would lie that
// close by chance: the number kept, the number expected from a synthetic
// background made of the list itself, its spread and a p-value
// (chance/chance_estimate.h), as a table on standard output
// (chance/chance_report.h) and, with -o, as CSV.
#ifndef DCR_COMMANDS_CHANCE_COMMAND_H_
#define DCR_COMMANDS_CHANCE_COMMAND_H_

#include <cstdio>
#include <string_view>
#include <vector>

// Runs the command.
//   argv[0]   the command's name ("chance"); options and operands follow
//   out       standard output as it is: the table (the parent IDs as the
//             parent file has them), or the help text
//   err       the console's err stream: the summary and the messages
//   returns   0 when the report was written; 1 when a file does not open,
//             an element does not read, the list holds a directive line or
//             is too large, memory runs out, -o names an input, or the CSV
//             cannot be written (nothing is left at REPORT.csv then, and
//             nothing is written to out); 2 for a wrong command line
int chance_command(int argc, char** argv, std::FILE* out, std::FILE* err);

// The names of the command's options, from its table ("-o", ...).
std::vector<std::string_view> chance_option_names();

#endif  // DCR_COMMANDS_CHANCE_COMMAND_H_
