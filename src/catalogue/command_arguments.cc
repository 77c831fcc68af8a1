#include "catalogue/command_arguments.h"

#include "catalogue/messages.h"

bool ArgumentWalk::next_option() {
  while (++at_ < argc_) {
    const std::string_view argument = argv_[at_];
    if (options_ended_ || argument == "-" || !argument.starts_with("-"))
      operands_.push_back(argument);
    else if (argument == "--")
      options_ended_ = true;
    else
      return true;
  }
  return false;
}

OptionValue ArgumentWalk::value_of(std::string_view name,
                                   std::string_view* value) {
  const std::string_view argument = argv_[at_];
  if (name.starts_with("--") && argument.starts_with(name) &&
      argument.size() > name.size() && argument[name.size()] == '=') {
    *value = argument.substr(name.size() + 1);
    return OptionValue::Given;
  }
  if (argument != name) return OptionValue::NotThisOption;
  if (at_ + 1 >= argc_) return OptionValue::Missing;
  *value = argv_[++at_];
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
