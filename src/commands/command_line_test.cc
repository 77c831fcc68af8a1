#include "commands/command_line.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The man page writes an option in roff: every "-" as "\-".
std::string roff(std::string_view option) {
  std::string text;
  for (const char c : option) text += c == '-' ? std::string("\\-") : std::string(1, c);
  return text;
}

// Whether the page names the option: not as the start of a longer name
// (--all-statuses is no mention of --all).
bool mentions(const std::string& page, std::string_view option) {
  const std::string name = roff(option);
  for (std::size_t at = page.find(name); at != std::string::npos;
       at = page.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    const bool longer =
        end < page.size() &&
        (std::isalnum(static_cast<unsigned char>(page[end])) != 0 ||
         page.compare(end, 2, "\\-") == 0);
    if (!longer) return true;
  }
  return false;
}

TEST(ManPage, NamesEveryOptionOfEveryCommand) {
  std::ifstream file(DCR_SOURCE_DIR "/doc/dcr.1", std::ios::binary);
  ASSERT_TRUE(file) << "doc/dcr.1";
  std::stringstream page;
  page << file.rdbuf();
  const std::string text = page.str();
  for (const CommandOptionNames& command : command_option_names()) {
    EXPECT_FALSE(command.options.empty()) << command.command;
    for (const std::string_view option : command.options)
      EXPECT_TRUE(mentions(text, option))
          << "dcr " << command.command << " " << option;
  }
}

}  // namespace
