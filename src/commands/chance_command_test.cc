/*
 * Runs chance_command in-process on small CR LF tables and checks its statuses and streams. A
 * wrong command line gives 2, the message and a pointer to the help on err, and nothing on out.
 * --help gives 0 with the usage on out. A good run puts the table on out, one summary line on err
 * and the CSV at -o. Each failure gives 1 and one message line, and leaves neither report behind
 * nor any input altered.
 */
#include "commands/chance_command.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chance/chance_report.h"
#include "messages/messages.h"
#include "support/chance_fixtures.h"
#include "support/test_support.h"

namespace {

// Runs "dcr chance" with the arguments, in-process.
CommandResult chance(std::initializer_list<std::string> arguments) {
  // Gives "chance" as the command's name, the argv[0] the entry point expects ahead of the
  // arguments.
  return run_in_process(chance_command, "chance", arguments);
}

// Messages on err end in CR LF, so each expected message is compared as a whole line.
std::string line(const std::string& text) { return text + "\r\n"; }

// A parent of 13 December and a list of three orbits: two like it on 12
// and 14 December, one of other shape.
const std::string kParents = crlf_lines(
    {kHeaderLine,
     orbit_text("004GEM", "20181213", 0.898, 0.137, 324.9, 261.0, 23.2)});
const std::string kList = crlf_lines(
    {kHeaderLine,
     orbit_text("QZN001", "20181212", 0.895, 0.140, 324.0, 260.0, 23.0),
     orbit_text("QZN002", "20181214", 0.900, 0.135, 325.0, 262.0, 24.0),
     orbit_text("QZN003", "20181213", 0.5, 0.9, 10.0, 80.0, 150.0)});

// Every case needs status 2 and an empty out. --realisations refuses 1, 1000000, a trailing
// letter, a plus sign and an empty value. In the NAME=VALUE form the message names the argument as
// written, "--realisations=1000000". --seed refuses -1 and 18446744073709551616, one past the
// largest 64-bit value, which the run below accepts. --all-orbits and the map options are refused
// without --members.
TEST(ChanceCommand, WrongCommandLines) {
  TempDir dir;
  const std::string p = dir.file("p.out"), l = dir.file("l.out");
  write_file(p, kParents);
  write_file(l, kList);
  const struct {
    std::initializer_list<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, message::no_file()},
      {{p}, message::two_files()},
      {{p, l, l}, message::two_files()},
      {{"--bogus", p, l}, message::unknown_option("--bogus")},
      {{p, l, "-o"}, message::no_value("-o")},
      {{p, l, "--seed"}, message::no_value("--seed")},
      {{"--realisations", "1", p, l}, message::bad_value("--realisations")},
      {{"--realisations=1000000", p, l},
       message::bad_value("--realisations=1000000")},
      {{"--realisations", "19x", p, l}, message::bad_value("--realisations")},
      {{"--realisations", "+19", p, l}, message::bad_value("--realisations")},
      {{"--realisations=", p, l}, message::bad_value("--realisations=")},
      {{"--seed", "-1", p, l}, message::bad_value("--seed")},
      {{"--seed", "18446744073709551616", p, l}, message::bad_value("--seed")},
      {{"--threads", "0", p, l}, message::bad_value("--threads")},
      {{"--threads", "-2", p, l}, message::bad_value("--threads")},
      {{"--all-orbits", p, l}, message::needs_members("--all-orbits")},
      {{"--parents-map", "p.map", p, l},
       message::needs_members("--parents-map")},
      {{"--list-map=l.map", p, l}, message::needs_members("--list-map")},
      {{p, l, "--members"}, message::no_value("--members")},
  };
  for (const auto& c : cases) {
    const CommandResult result = chance(c.arguments);
    EXPECT_EQ(2, result.status) << c.message;
    // Exactly two lines on err: the message, then the pointer to the command's help.
    EXPECT_EQ(line(c.message) + line(message::see_help("chance")), result.err);
    EXPECT_EQ("", result.out);
  }
}

// --help is no error: the usage starts standard output at offset 0, and err stays empty.
TEST(ChanceCommand, HelpGoesToStandardOutput) {
  const CommandResult result = chance({"--help"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(0u, result.out.find("usage: dcr chance"));
  EXPECT_EQ("", result.err);
}

// Two realisations keep the run short. The first line of out echoes the seed, the realisation
// count and the 3 orbit lines of the list; the header line is not counted.
TEST(ChanceCommand, ReportsTableCsvAndSummary) {
  TempDir dir;
  const std::string p = dir.file("p.out"), l = dir.file("l.out");
  write_file(p, kParents);
  write_file(l, kList);
  const CommandResult result =
      chance({"-o", dir.file("r.csv"), "--realisations=2",
              "--seed=18446744073709551615", "--threads", "3", p, l});
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ(0u, result.out.find("dcr chance: 2 realisations, seed "
                                "18446744073709551615, 3 orbit lines in the "
                                "list\r\n"));
  // The row follows a CR LF, so 004GEM begins a line of the table.
  EXPECT_NE(std::string::npos, result.out.find("\r\n004GEM     2  1.0000"));
  // 親 1 件、リスト 3 件、実現 2 回：日付の窓にリストの軌道がある親 1 件、
  // うち p <= 0.05 は 0 件（偶然でも 0.05 件）
  EXPECT_EQ(line(message::chance_summary(1, 3, 2, 1, 0, "0.05")), result.err);
  const std::string csv = read_file(dir.file("r.csv"));
  EXPECT_EQ(0u, csv.find(std::string(kChanceCsvHeader) +
                         "\r\n004GEM,2,1.0000,"));
  // Only the two inputs and r.csv remain in the folder: no other file is left beside the report.
  EXPECT_EQ(std::vector<std::string>({"l.out", "p.out", "r.csv"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& [name, bytes] : files_in(dir.path()))
                names.push_back(name);
              return names;
            }());
}

TEST(ChanceCommand, FailuresLeaveNoReport) {
  TempDir dir;
  const std::string p = dir.file("p.out"), l = dir.file("l.out");
  write_file(p, kParents);
  write_file(l, kList);
  const std::string zemlo = dir.file("zemlo.out");
  // A ZEMLO=D directive line appended to a readable list, which chance refuses for the list.
  write_file(zemlo, kList + "ZEMLO=D\r\n");
  // Line 3 of the list: an e field that is no number.
  std::string bad_list = kList;
  bad_list.replace(bad_list.find("0.135"), 5, "0.1x5");
  const std::string unreadable = dir.file("unreadable.out");
  write_file(unreadable, bad_list);
  std::string bad_parents = kParents;
  bad_parents.replace(bad_parents.find("0.137"), 5, "0.1.7");
  const std::string unreadable_parent = dir.file("unreadable_parent.out");
  write_file(unreadable_parent, bad_parents);
  const std::string csv = dir.file("r.csv"), members = dir.file("m.csv");
  const std::string nowhere = dir.file("no/such/folder/r.csv");
  // a map of another table: its line 2 is not QZN001
  const std::string other_map = dir.file("other.map");
  write_file(other_map, "2\tQZN009\tx\tf\t\r\n");
  const struct {
    std::initializer_list<std::string> arguments;
    std::string message;
  } cases[] = {
      {{dir.file("none"), l},
       message::run_failed(FailureKind::InputOpen, dir.file("none"))},
      {{p, dir.file("none")},
       message::run_failed(FailureKind::InputOpen, dir.file("none"))},
      {{"-o", csv, p, zemlo}, message::directive_in_list(zemlo)},
      {{"-o", csv, p, unreadable},
       message::run_failed(FailureKind::ElementUnreadable, unreadable, 3)},
      {{"-o", csv, unreadable_parent, l},
       message::run_failed(FailureKind::ElementUnreadable, unreadable_parent,
                           2)},
      {{"-o", l, p, l}, message::output_is_input(l)},
      {{"-o", nowhere, p, l}, message::cannot_write(nowhere)},
      // REPORT.csv and the membership table appear together or not at all
      {{"-o", nowhere, "--members", members, p, l},
       message::cannot_write(nowhere)},
      {{"-o", csv, "--members", nowhere, p, l}, message::cannot_write(nowhere)},
      {{"-o", csv, "--members", l, p, l}, message::output_is_input(l)},
      {{"-o", csv, "--members", members, "--list-map", other_map, p, l},
       message::map_mismatch(other_map, 2)},
      {{"-o", csv, "--members", members, "--parents-map", dir.file("none"), p,
        l},
       message::cannot_open(dir.file("none"))},
  };
  // csv and members are the same paths in every case, so a file left by one case would also fail
  // the cases after it.
  for (const auto& c : cases) {
    const CommandResult result = chance(c.arguments);
    EXPECT_EQ(1, result.status) << c.message;
    // One line only: these failures come after a valid command line and get no pointer to the
    // help.
    EXPECT_EQ(line(c.message), result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(std::filesystem::exists(csv)) << c.message;
    EXPECT_FALSE(std::filesystem::exists(members)) << c.message;
  }
  // The cases that name l as an output are refused without writing to it: its bytes are still
  // kList.
  EXPECT_EQ(kList, read_file(l));
}

}  // namespace
