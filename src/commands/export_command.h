// dcr export [-o OUT] FILE: the orbit lines of a table the tool wrote (a
// .DCR or a KIDO-DCR.out) as CSV, for spreadsheets, pandas and R
// (catalogue/table_export.h for the rows and columns).
#ifndef DCR_COMMANDS_EXPORT_COMMAND_H_
#define DCR_COMMANDS_EXPORT_COMMAND_H_

#include <cstdio>
#include <string_view>
#include <vector>

// Runs the command.
//   argv[0]   the command's name ("export"); options and the file follow
//   out       the CSV when there is no -o, or the help text
//   err       the messages
//   returns   0 when the CSV was written; 1 when FILE does not open or is no
//             table the tool wrote (one whose first orbit line is neither
//             followed by a label line nor preceded by two empty lines), or
//             is OUT itself, or the output cannot be written: nothing is
//             left at OUT then; 2 for a wrong command line
int export_command(int argc, char** argv, std::FILE* out, std::FILE* err);

// The names of the command's options, from its table ("-o", ...).
std::vector<std::string_view> export_option_names();

#endif  // DCR_COMMANDS_EXPORT_COMMAND_H_
