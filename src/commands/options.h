// The options of the commands. Each command defines its options once, in a
// table of rows (name, value name, help line, how the value is taken); the
// one walk below reads the command line by it, and the command's --help text
// takes its option lines from it, so that what a command accepts and what
// its help says cannot part.
//   struct Settings { std::optional<std::string_view> output; };
//   constexpr Option<Settings> kOptions[] = {
//       {"-o", "OUT", "write the output to OUT",
//        [](const OptionUse& use, Settings* s) { s->output = use.value; return true; }},
//       {"--help", "", "show this text", nullptr},
//   };
//   constexpr CommandOptions<Settings> kTable = {"annotate", kBefore, kOptions, 16, kAfter};
//   Settings settings;
//   std::vector<std::string_view> operands;
//   if (const int status = read_options(argc, argv, kTable, out, err,
//                                       &settings, &operands);
//       status != kGoOn) return status;
#ifndef DCR_COMMANDS_OPTIONS_H_
#define DCR_COMMANDS_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages.h"

// What an option that takes a value was given.
enum class OptionValue {
  NotThisOption,
  Given,    // the value is set
  Missing,  // the option comes last, without its value
};

// Walks the arguments of a command (argv[0] is its name): the operands are
// collected on the way, the options come one at a time. "--" ends the
// options; "-" alone is an operand. Nothing is copied: the views point into
// argv. read_options below is the walk every command uses.
class ArgumentWalk {
 public:
  ArgumentWalk(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // Moves to the next option, collecting the operands before it.
  //   returns false when no option is left (the operands are all collected)
  [[nodiscard]] bool next_option();

  // The option, as written ("--threads=4" whole).
  std::string_view option() const { return argv_[at_]; }

  // Whether the option is `name`, which takes a value: "-o OUT",
  // "--threads 4" or, for a long name, "--threads=4". A value in the next
  // argument is taken along, even when it starts with "-".
  OptionValue value_of(std::string_view name, std::string_view* value);

  const std::vector<std::string_view>& operands() const { return operands_; }

 private:
  int argc_;
  char** argv_;
  int at_ = 0;
  bool options_ended_ = false;
  std::vector<std::string_view> operands_;
};

// An option as the command line gave it.
struct OptionUse {
  std::string_view written;  // as written: "--threads=4", "--qzn"
  std::string_view value;    // the value, for an option that takes one
};

// One option of a command.
template <typename Settings>
struct Option {
  std::string_view name;        // "-o", "--threads"
  std::string_view value_name;  // "OUT", "N"; empty: the option takes none
  // The help line; a longer text breaks its lines with '\n', and the lines
  // after the first are indented to the column of the help.
  std::string_view help;
  // Takes the option into the settings.
  //   returns false for a value it does not take
  // nullptr: the option shows the help text (--help).
  bool (*take)(const OptionUse& use, Settings* settings);
};

// The options of a command and the help text around them.
template <typename Settings>
struct CommandOptions {
  std::string_view command;  // "annotate", for the messages
  std::string_view before;   // the help text before the option lines: usage,
                             // description, the heading of the options
  std::span<const Option<Settings>> options;
  std::size_t help_column;  // where the help lines start
  std::string_view after;   // the help text after the option lines
};

// The class of a pointer to member.
template <typename T>
struct MemberClass;
template <typename Class, typename Member>
struct MemberClass<Member Class::*> {
  using Type = Class;
};

// The take functions of the common options: the value as text into a
// member (-o OUT, a file name), and a flag set (--quiet).
//   {"-o", "OUT", "...", take_text<&Settings::output>},
//   {"--quiet", "", "...", take_flag<&Settings::quiet>},
template <auto kMember>
bool take_text(const OptionUse& use,
               typename MemberClass<decltype(kMember)>::Type* settings) {
  settings->*kMember = std::string(use.value);
  return true;
}
template <auto kMember>
bool take_flag(const OptionUse&,
               typename MemberClass<decltype(kMember)>::Type* settings) {
  settings->*kMember = true;
  return true;
}

// A value that a parse function takes into a member:
//   {"--threads", "N", "...",
//    take_with<&Settings::threads, parse_thread_count>},
template <auto kMember, auto kParse>
bool take_with(const OptionUse& use,
               typename MemberClass<decltype(kMember)>::Type* settings) {
  return kParse(use.value, &(settings->*kMember));
}

// What the help text shows of an option.
struct OptionText {
  std::string_view name, value_name, help;
};

// The option lines of a help text: "  NAME VALUE", blanks up to the column,
// the help line; the help starts on the next line when the name leaves less
// than two blanks.
std::string option_lines(std::span<const OptionText> options,
                         std::size_t help_column);

// A command's whole --help text.
template <typename Settings>
std::string help_text(const CommandOptions<Settings>& table) {
  std::vector<OptionText> texts;
  for (const Option<Settings>& option : table.options)
    texts.push_back({option.name, option.value_name, option.help});
  return std::string(table.before) + option_lines(texts, table.help_column) +
         std::string(table.after);
}

// The names of a command's options ("-o", "--threads", ...).
template <typename Settings>
std::vector<std::string_view> option_names(
    const CommandOptions<Settings>& table) {
  std::vector<std::string_view> names;
  for (const Option<Settings>& option : table.options)
    names.push_back(option.name);
  return names;
}

// The name that stands for standard input as an input and for standard
// output as an output ("dcr annotate -o - x.txt", "dcr export -").
inline constexpr std::string_view kStandardStream = "-";

// What read_options returns when the command is to run.
inline constexpr int kGoOn = -1;

// Reads the options of the command line by the table into *settings, in the
// order given, and the operands into *operands.
//   returns kGoOn; or the exit status: 0 after writing the help text to
//   `out` (--help; 1 when it could not be written), 2 after the message of an unknown option, of an option
//   without its value or with a value it does not take, to `err`
template <typename Settings>
int read_options(int argc, char** argv, const CommandOptions<Settings>& table,
                 std::FILE* out, std::FILE* err, Settings* settings,
                 std::vector<std::string_view>* operands) {
  ArgumentWalk walk(argc, argv);
  while (walk.next_option()) {
    const std::string_view written = walk.option();
    const Option<Settings>* found = nullptr;
    OptionUse use{written, {}};
    for (const Option<Settings>& option : table.options) {
      if (option.value_name.empty()) {
        if (written != option.name) continue;
      } else {
        const OptionValue given = walk.value_of(option.name, &use.value);
        if (given == OptionValue::NotThisOption) continue;
        if (given == OptionValue::Missing)
          return command_line_error(err, message::no_value(written),
                                    table.command);
      }
      found = &option;
      break;
    }
    if (found == nullptr)
      return command_line_error(err, message::unknown_option(written),
                                table.command);
    if (found->take == nullptr) {
      const std::string help = help_text(table);
      std::fwrite(help.data(), 1, help.size(), out);
      return text_written(out, err);
    }
    if (!found->take(use, settings))
      return command_line_error(err, message::bad_value(written),
                                table.command);
  }
  *operands = walk.operands();
  return kGoOn;
}

// An unsigned decimal number, digits only (no sign, no blanks), within
// [low, high].
//   returns false, leaving *value alone, for anything else
[[nodiscard]] bool parse_number(std::string_view text, std::uint64_t low,
                                std::uint64_t high, std::uint64_t* value);

// The value of "--threads N": a decimal N from 1 on, digits only (no sign,
// no blanks), at most the largest int.
//   returns false, leaving *threads alone, for anything else
[[nodiscard]] bool parse_thread_count(std::string_view text, int* threads);

#endif  // DCR_COMMANDS_OPTIONS_H_
