// The command-line arguments of the import and export commands.
#ifndef DCR_CATALOGUE_COMMAND_ARGUMENTS_H_
#define DCR_CATALOGUE_COMMAND_ARGUMENTS_H_

#include <cstdio>
#include <string>
#include <string_view>

// Whether argv[*at] is the option `name`, which takes a value: "-o OUT",
// "--year 2018" or "--year=2018".
enum class OptionValue {
  NotThisOption,
  Given,    // *value holds it; *at is moved past it
  Missing,  // the option comes last, without its value
};
OptionValue option_value(std::string_view name, int argc, char** argv, int* at,
                         std::string_view* value);

// Writes one line of code page 932 text and CR LF to the stream.
void write_message(std::FILE* stream, const std::string& line);

// Writes the message of a wrong command line and the pointer to --help.
//   returns 2, the exit status of a wrong command line
int command_line_error(std::FILE* err, const std::string& message,
                       std::string_view command);

#endif  // DCR_CATALOGUE_COMMAND_ARGUMENTS_H_
