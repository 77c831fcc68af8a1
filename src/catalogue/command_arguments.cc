#include "catalogue/command_arguments.h"

#include "catalogue/messages.h"

OptionValue option_value(std::string_view name, int argc, char** argv, int* at,
                         std::string_view* value) {
  const std::string_view argument = argv[*at];
  if (argument.starts_with(name) && argument.size() > name.size() &&
      argument[name.size()] == '=' && name.starts_with("--")) {
    *value = argument.substr(name.size() + 1);
    return OptionValue::Given;
  }
  if (argument != name) return OptionValue::NotThisOption;
  if (*at + 1 >= argc) return OptionValue::Missing;
  *value = argv[++*at];
  return OptionValue::Given;
}

void write_message(std::FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fwrite("\r\n", 1, 2, stream);
  std::fflush(stream);
}

int command_line_error(std::FILE* err, const std::string& message,
                       std::string_view command) {
  write_message(err, message);
  write_message(err, message::see_help(command));
  return 2;
}
