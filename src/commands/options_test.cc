/*
 * Tests ArgumentWalk and parse_thread_count. walk_of builds an argv from strings and drives a walk
 * that knows two options with values, "-o" and "--threads". It renders what the walk saw as one
 * string, which each case compares with the one it expects. The number tests check accepted texts
 * and their values. They also check that every refused text leaves the output untouched.
 */
#include "commands/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// How a walk took the arguments: each option, with {value} when it took one
// as -o or --threads, "(no value)" when none was left, then
// "| operands...".
std::string walk_of(std::vector<std::string> arguments) {
  // The entries point into the strings' own buffers, so `arguments` must outlive the walk. No
  // closing null entry is added, because argc alone bounds the walk.
  std::vector<char*> argv(arguments.size());
  for (std::size_t k = 0; k < arguments.size(); ++k)
    argv[k] = arguments[k].data();
  ArgumentWalk walk(int(argv.size()), argv.data());
  std::string seen;
  while (walk.next_option()) {
    std::string_view value;
    const std::string option(walk.option());
    // "--threads" is tried only after "-o" gives NotThisOption, so a Missing result for "-o" is
    // never overwritten.
    OptionValue given = walk.value_of("-o", &value);
    if (given == OptionValue::NotThisOption)
      given = walk.value_of("--threads", &value);
    seen += option;
    // The option is shown as written, so "--threads=4" appears whole before its {4}.
    if (given == OptionValue::Given) seen += "{" + std::string(value) + "}";
    if (given == OptionValue::Missing) seen += "(no value)";
    seen += " ";
  }
  seen += "|";
  for (const std::string_view operand : walk.operands())
    seen += " " + std::string(operand);
  return seen;
}

TEST(ArgumentWalk, OptionsAnywhereAmongTheOperands) {
  // Each case pairs the arguments, the command's name first, with the rendering walk_of must
  // produce.
  const struct { std::vector<std::string> arguments; const char* seen; } cases[] = {
      {{"annotate", "a.txt", "b.txt"}, "| a.txt b.txt"},
      {{"annotate", "-o", "out", "a.txt"}, "-o{out} | a.txt"},
      {{"annotate", "a.txt", "-o", "out"}, "-o{out} | a.txt"},
      {{"match", "p", "--threads", "4", "l"}, "--threads{4} | p l"},
      {{"match", "--threads=4", "p", "l"}, "--threads=4{4} | p l"},
      // A value is taken whatever it looks like.
      {{"annotate", "-o", "-x", "a"}, "-o{-x} | a"},
      {{"annotate", "--threads=", "a"}, "--threads={} | a"},
      {{"annotate", "a", "-o"}, "-o(no value) | a"},
      // Only a long option takes "=value".
      {{"annotate", "-o=x"}, "-o=x |"},
      {{"annotate", "--help", "--threadsx"}, "--help --threadsx |"},
      // "-" is an operand; "--" ends the options.
      {{"annotate", "-", "--", "-o", "--help"}, "| - -o --help"},
  };
  // The expected string labels a failing case in the test output.
  for (const auto& c : cases)
    EXPECT_EQ(c.seen, walk_of(c.arguments)) << c.seen;
}

TEST(ParseThreadCount, DecimalFromOne) {
  // "007" shows that leading zeros are accepted; 2147483647 is INT_MAX, the upper bound.
  for (const auto& [text, n] : std::vector<std::pair<std::string, int>>{
           {"1", 1}, {"8", 8}, {"007", 7}, {"2147483647", 2147483647}}) {
    int threads = 0;
    EXPECT_TRUE(parse_thread_count(text, &threads)) << text;
    EXPECT_EQ(n, threads) << text;
  }
  // "0" lies below the lower bound of 1, and "2147483648" is one past INT_MAX. Each refused text
  // must leave threads at 99.
  for (const char* text :
       {"", "0", "-1", "+2", " 4", "4 ", "4x", "0x10", "2147483648", "1e3"}) {
    int threads = 99;
    EXPECT_FALSE(parse_thread_count(text, &threads)) << text;
    EXPECT_EQ(99, threads) << text;
  }
}

}  // namespace
