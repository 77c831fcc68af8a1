/*
 * Runs import_command in-process on CAMS CSV inputs written into a TempDir, and checks the exit
 * status, standard output, standard error and the files left behind. kCamsFile is a header row and
 * one record, and kCamsLine is the orbit line that record gives. The other inputs are built from
 * that row. The cases are wrong command lines, help, inputs that fail before the table is begun,
 * an old OUT that is replaced whole, the skip summary, and --qzn IDs with their map.
 */
#include "commands/import_command.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "support/test_support.h"

namespace {

// Runs "dcr import" with the arguments, in-process.
CommandResult import(std::initializer_list<std::string> arguments) {
  return run_in_process(import_command, "import", arguments);
}

// Table lines and messages both end in CR LF, so expected text is built through this.
std::string line(const std::string& text) { return text + "\r\n"; }

const std::string kCamsFile =
    "CAMS v1.3,Date,Time (UT),q,a,e,i,w,Node\n"
    "6184,4/11/2011,10:36:20.82,0.88770,19.649,0.95482,80.00,219.97,21.049\n";
// C06184 is C and the CAMS number padded to five digits; a 19.649 becomes 19.6, e 0.95482 becomes
// 0.955, q 0.88770 becomes 0.888; the header has no radiant or Vg, so those columns are "-".
const std::string kCamsLine =
    "C06184 20110411 103620     -     -   -    - 19.6 0.955 0.888 220.0  21.0 "
    " 80.0";

TEST(ImportCommand, WrongCommandLines) {
  TempDir dir;
  const std::string f = dir.file("f.csv");
  write_file(f, kCamsFile);
  // The option appears in the message as written, for example "--adno=1". "--year=0" is refused
  // because it is below kFirstYear.
  const struct {
    std::initializer_list<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, message::no_format()},
      {{"xyz", f}, message::unknown_format("xyz")},
      {{"cams"}, message::no_file()},
      {{"cams", "--bogus", f}, message::unknown_option("--bogus")},
      {{"cams", f, "-o"}, message::no_value("-o")},
      {{"cams", "--year", "2018", f}, message::not_for_format("--year")},
      {{"jpl", "--all-statuses", f}, message::not_for_format("--all-statuses")},
      {{"cams", "--adno=1", f}, message::not_for_format("--adno=1")},
      {{"mdc", "--year", "20x8", f}, message::bad_value("--year")},
      {{"mdc", "--year=0", f}, message::bad_value("--year=0")},
      {{"mdc", "--adno", "-1", f}, message::bad_value("--adno")},
      {{"mdc", "--all-solutions", "--adno", "1", f},
       message::solutions_or_adno()},
      {{"cams", "--qzn", f}, message::needs_output("--qzn")},
      {{"cams", "--map", f}, message::needs_output("--map")},
  };
  // Each wrong command line gives status 2, its message and then the help pointer on err, and
  // nothing on out.
  for (const auto& c : cases) {
    const CommandResult result = import(c.arguments);
    EXPECT_EQ(2, result.status) << c.message;
    EXPECT_EQ(line(c.message) + line(message::see_help("import")), result.err);
    EXPECT_EQ("", result.out);
  }
  // the words of one of them: エラー：知らない形式です：xyz
  EXPECT_EQ(
      "\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7\x82\xc8\x82\xa2\x8c`\x8e\xae\x82"
      "\xc5\x82\xb7\x81" "Fxyz",
      message::unknown_format("xyz"));
}

TEST(ImportCommand, HelpGoesToStandardOutput) {
  const CommandResult result = import({"gmn", "--help"});
  EXPECT_EQ(0, result.status);
  EXPECT_NE(std::string::npos, result.out.find("usage: dcr import FORMAT"));
  EXPECT_EQ("", result.err);
}

// check_inputs reads bad.csv before any output is staged, so good.csv being first still puts
// nothing on standard output.
TEST(ImportCommand, AnInputNotOfTheFormatLeavesNothing) {
  TempDir dir;
  const std::string good = dir.file("good.csv"), bad = dir.file("bad.csv");
  const std::string out = dir.file("out.txt");
  write_file(good, kCamsFile);
  write_file(bad, "Ref,Date,Time (UT),q,e,i,w,Node\n1,4/11/2011,1:2:3,1,1,1,1,1\n");
  write_file(out, "the old table\r\n");
  // to standard output: the good file first, yet nothing is written
  CommandResult result = import({"cams", good, bad});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(line(message::not_of_format("cams", bad)), result.err);
  // to a file: the old one stays, no temporary file is left
  result = import({"cams", "-o", out, "--map", good, bad});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ((std::map<std::string, std::string>{{"bad.csv", read_file(bad)},
                                                {"good.csv", kCamsFile},
                                                {"out.txt", "the old table\r\n"}}),
            files_in(dir.path()));
  result = import({"cams", dir.file("absent.csv")});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(line(message::cannot_open(dir.file("absent.csv"))), result.err);
  // a directory as OUT: nothing to rename into place
  result = import({"cams", "-o", dir.path(), good});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(line(message::cannot_write(dir.path())), result.err);
}

TEST(ImportCommand, ReplacesTheOutputWhole) {
  TempDir dir;
  const std::string in = dir.file("in.csv"), out = dir.file("out.txt");
  write_file(in, kCamsFile);
  // The old content is longer than the new table, so any leftover tail would show in the
  // comparison.
  write_file(out, std::string(10000, 'x'));
  const CommandResult result = import({"cams", "-o", out, in});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(line(kHeaderLine) + line(kCamsLine), read_file(out));
}

TEST(ImportCommand, SummaryNamesTheFirstPlacesOfEachReason) {
  TempDir dir;
  const std::string in = dir.file("in.csv");
  std::string rows = kCamsFile;
  for (int i = 0; i < 4; ++i)
    rows += "6185,4/11/2011,10:36:20.82,,19.649,0.95482,80.00,219.97,21.049\n";
  rows += "6186,4/31/2011,10:36:20.82,0.9,19.649,0.95482,80.00,219.97,21.049\n";
  write_file(in, rows);
  const CommandResult result = import({"cams", in});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(line(kHeaderLine) + line(kCamsLine), result.out);
  // 読込 6 件、書出 1 件、除外 5 件（値の欠けた行 4 件：IN:3, IN:4, IN:5 ほか、
  // 数値でない値のある行 1 件：IN:7）
  EXPECT_EQ(line("\x93\xc7\x8d\x9e 6 \x8c\x8f\x81" "A\x8f\x91\x8fo 1 \x8c\x8f\x81"
                 "A\x8f\x9c\x8aO 5 \x8c\x8f\x81i\x92l\x82\xcc\x8c\x87\x82\xaf\x82"
                 "\xbd\x8ds 4 \x8c\x8f\x81" "F" +
                 in + ":3, " + in + ":4, " + in + ":5" +
                 " \x82\xd9\x82\xa9\x81" "A\x90\x94\x92l\x82\xc5\x82\xc8\x82\xa2\x92l"
                 "\x82\xcc\x82\xa0\x82\xe9\x8ds 1 \x8c\x8f\x81" "F" +
                 in + ":7\x81j"),
            result.err);
}

TEST(ImportCommand, QznIdsRunInBase36WithTheirMap) {
  TempDir dir;
  const std::string in = dir.file("in.csv"), out = dir.file("list.txt");
  // Only the header row of kCamsFile is kept.
  std::string rows = kCamsFile.substr(0, kCamsFile.find('\n') + 1);
  // Thirty-seven records take the IDs QZN000 to QZN010. For qzn_id(36) the digits come out as
  // 36%36=0, then 1, then 0, giving QZN010; n=35 gives QZN00Z.
  for (int n = 0; n < 37; ++n)
    rows += std::to_string(7000 + n) +
            ",4/11/2011,10:36:20.82,0.88770,19.649,0.95482,80.00,219.97,21.049\n";
  write_file(in, rows);
  const CommandResult result = import({"cams", "--qzn", "-o", out, in});
  ASSERT_EQ(0, result.status);
  EXPECT_EQ("", result.out);
  const std::string table = read_file(out), map = read_file(out + ".map");
  // Every row has the same values, so each line is its ID followed by this tail.
  const std::string suffix = kCamsLine.substr(6);
  EXPECT_NE(std::string::npos, table.find("\r\nQZN000" + suffix + "\r\nQZN001"));
  EXPECT_NE(std::string::npos, table.find("\r\nQZN00Z" + suffix + "\r\nQZN010" +
                                          suffix + "\r\n"));
  // line, ID, CAMS number, file, shower (this file has none)
  EXPECT_TRUE(map.starts_with("2\tQZN000\t7000\t" + in + "\t\r\n3\tQZN001\t7001\t"));
  EXPECT_TRUE(map.ends_with("38\tQZN010\t7036\t" + in + "\t\r\n"));
}

}  // namespace
