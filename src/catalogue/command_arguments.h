// The command-line arguments of the import and export commands.
#ifndef DCR_CATALOGUE_COMMAND_ARGUMENTS_H_
#define DCR_CATALOGUE_COMMAND_ARGUMENTS_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What an option that takes a value was given.
enum class OptionValue {
  NotThisOption,
  Given,    // the value is set
  Missing,  // the option comes last, without its value
};

// Walks the arguments of a command (argv[0] is its name): the operands are
// collected, the options come one by one. "--" ends the options; "-" alone
// is an operand.
class ArgumentWalk {
 public:
  ArgumentWalk(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Moves to the next option, collecting the operands before it.
  //   returns false when no option is left
  [[nodiscard]] bool next_option();

  // The option, as written ("--year=2018" whole).
  std::string_view option() const { return argv_[at_]; }

  // Whether the option is `name`, which takes a value: "-o OUT", "--year
  // 2018" or "--year=2018". A value in the next argument is taken along.
  OptionValue value_of(std::string_view name, std::string_view* value);

  const std::vector<std::string_view>& operands() const { return operands_; }

 private:
  int argc_;
  char** argv_;
  int at_ = 0;
  bool options_ended_ = false;
  std::vector<std::string_view> operands_;
};

// Writes one line of code page 932 text and CR LF to the stream.
void write_message(std::FILE* stream, const std::string& line);

// Writes the message of a wrong command line and the pointer to --help.
//   returns 2, the exit status of a wrong command line
int command_line_error(std::FILE* err, const std::string& message,
                       std::string_view command);

#endif  // DCR_CATALOGUE_COMMAND_ARGUMENTS_H_
