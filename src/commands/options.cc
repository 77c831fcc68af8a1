/*
 * Splits a command's arguments into options and operands, reads an option's value, lays out the
 * option lines of help texts and parses bounded decimal numbers. ArgumentWalk::next_option stops
 * on each option and collects the operands it passes. value_of looks at that current option and
 * may step past its value, so it is called only after next_option has returned true. option_lines
 * turns OptionText rows into aligned text, and parse_thread_count is parse_number with the bounds
 * 1 and INT_MAX.
 */
#include "commands/options.h"

#include <charconv>
#include <climits>
#include <string>


bool ArgumentWalk::next_option() {
  // at_ starts at 0, so the pre-increment skips argv[0], the command's name; after the walk at_
  // equals argc_.
  while (++at_ < argc_) {
    const std::string_view argument = argv_[at_];
    // Once "--" has been seen, every later argument is an operand, even "-o" or a second "--".
    if (options_ended_ || argument == "-" || !argument.starts_with('-'))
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
  // Example: name "--threads" and argument "--threads=4": the argument is longer, byte 9 is '=',
  // and the value is "4". "--threads=" gives an empty value. A short name never takes "=", so
  // "-o=x" comes out as NotThisOption.
  if (name.starts_with("--") && argument.size() > name.size() &&
      argument.starts_with(name) && argument[name.size()] == '=') {
    *value = argument.substr(name.size() + 1);
    return OptionValue::Given;
  }
  if (argument != name) return OptionValue::NotThisOption;
  // The option is the last argument; at_ stays where it is.
  if (at_ + 1 >= argc_) return OptionValue::Missing;
  *value = argv_[++at_];
  return OptionValue::Given;
}

std::string option_lines(std::span<const OptionText> options,
                         std::size_t help_column) {
  std::string lines;
  for (const OptionText& option : options) {
    std::string line = "  " + std::string(option.name);
    if (!option.value_name.empty()) line += " " + std::string(option.value_name);
    // A name that leaves less than two blanks has its help on the next line.
    if (line.size() + 2 > help_column)
      line += "\n" + std::string(help_column, ' ');
    else
      line.resize(help_column, ' ');
    std::string_view help = option.help;
    // Each '\n' of the help ends a line, and the next one is indented to help_column; the text
    // after the last '\n' gets the closing newline below.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos;
         end = help.find('\n')) {
      line += std::string(help.substr(0, end + 1)) +
              std::string(help_column, ' ');
      help.remove_prefix(end + 1);
    }
    lines += line + std::string(help) + "\n";
  }
  return lines;
}

bool parse_number(std::string_view text, std::uint64_t low,
                  std::uint64_t high, std::uint64_t* value) {
  // from_chars takes no sign for an unsigned number, nor a blank.
  std::uint64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, v);
  // "007" is taken as 7. A value beyond 64 bits gives an error from from_chars, and "4x" leaves
  // stop short of end. Both are refused, as is a value outside [low, high].
  if (text.empty() || error != std::errc() || stop != end || v < low ||
      v > high)
    return false;
  *value = v;
  return true;
}

bool parse_thread_count(std::string_view text, int* threads) {
  std::uint64_t n = 0;
  // The INT_MAX bound keeps the int conversion below from overflowing.
  if (!parse_number(text, 1, INT_MAX, &n)) return false;
  *threads = int(n);
  return true;
}
