// Runs of the built program with a command line: the outputs of the
// dialogue's runs byte for byte, the names of the outputs, standard output
// left empty, what standard error says, and the exit status.
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace report_text;

const std::string kHeader = kHeaderLine;
const std::string kReference = kExampleReference;
const std::string kCompared = kExampleCompared;
// A table of the worked example's reference and one orbit, and its output.
const std::string kTable = crlf_lines({kHeader, kReference, kCompared});
const std::string kAnnotated = crlf_lines({
    kHeader,
    kReference,
    "                                         D    D'",
    "QZNP06 19890504 183518 336.4  -1.2  .1 0.05 0.03 0.958 0.590  98.7  44.4 163.1",
});

// The summary lines, in code page 932.
// "OUT に書きました：軌道 N 行、基準 R 行、比較 C 行"
std::string annotated(const std::string& output, int orbits, int references,
                      int compared) {
  return output + " \x82\xc9\x8f\x91\x82\xab\x82\xdc\x82\xb5\x82\xbd\x81" "F" +
         "\x8bO\x93\xb9 " + std::to_string(orbits) + " \x8ds\x81" "A" +
         "\x8a\xee\x8f\x80 " + std::to_string(references) + " \x8ds\x81" "A" +
         "\x94\xe4\x8ar " + std::to_string(compared) + " \x8ds\r\n";
}
// "OUT に書きました：親軌道 P 行、子軌道 L 行、採用 A 行"
std::string matched(const std::string& output, int parents, int list,
                    int accepted) {
  return output + " \x82\xc9\x8f\x91\x82\xab\x82\xdc\x82\xb5\x82\xbd\x81" "F" +
         "\x90" "e\x8bO\x93\xb9 " + std::to_string(parents) + " \x8ds\x81" "A" +
         "\x8eq\x8bO\x93\xb9 " + std::to_string(list) + " \x8ds\x81" "A" +
         "\x8d\xcc\x97p " + std::to_string(accepted) + " \x8ds\r\n";
}

// The first line of an error report ("エラー：…。") as the command line
// says it of a file: "エラー：…：FILE".
std::string about(const std::string& report_kind, const std::string& file) {
  return report_kind.substr(0, report_kind.size() - 2) + "\x81" "F" + file +
         "\r\n";
}

void copy_example(const std::string& name, const std::string& to) {
  fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples" / name, to);
}

// Each command's output against the dialogue's run on the same input, with
// the two-file set under other names for the command line.
TEST(CommandLineEndToEnd, OutputsAreTheDialoguesBytes) {
  TempDir dialogue;
  for (const char* name : {"lyrids.txt", "geminids.txt", "twofile/KIDO-OYA.out",
                           "twofile/KIDO-ALL.out"})
    copy_example(name, dialogue.file(fs::path(name).filename().string()));
  const ProgramRun by_dialogue =
      run_program(dialogue.path(), "lyrids.txt\r\ngeminids.txt\r\n1\r\n\r\n");
  ASSERT_EQ(0, by_dialogue.exit_status);

  const struct {
    std::vector<std::string> arguments;
    // The command line's output and the dialogue's output it must equal.
    std::map<std::string, std::string> outputs;
  } cases[] = {
      {{"annotate", "lyrids.txt"}, {{"lyrids.DCR", "lyrids.DCR"}}},
      {{"annotate", "--threads", "3", "lyrids.txt", "geminids.txt"},
       {{"lyrids.DCR", "lyrids.DCR"}, {"geminids.DCR", "geminids.DCR"}}},
      {{"annotate", "-o", "out.txt", "geminids.txt"},
       {{"out.txt", "geminids.DCR"}}},
      {{"match", "showers.txt", "gmn.txt"}, {{"KIDO-DCR.out", "KIDO-DCR.out"}}},
      {{"match", "--threads=1", "-o", "matched.out", "showers.txt", "gmn.txt"},
       {{"matched.out", "KIDO-DCR.out"}}},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    TempDir dir;
    copy_example("lyrids.txt", dir.file("lyrids.txt"));
    copy_example("geminids.txt", dir.file("geminids.txt"));
    copy_example("twofile/KIDO-OYA.out", dir.file("showers.txt"));
    copy_example("twofile/KIDO-ALL.out", dir.file("gmn.txt"));
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(0, run.exit_status) << what << run.error;
    EXPECT_EQ("", run.console) << what;
    const auto files = files_in(dir.path());
    EXPECT_EQ(4 + c.outputs.size(), files.size()) << what;
    for (const auto& [output, dialogue_output] : c.outputs) {
      ASSERT_EQ(1u, files.count(output)) << what << " " << output;
      EXPECT_TRUE(read_file(dialogue.file(dialogue_output)) == files.at(output))
          << what << " " << output;
    }
  }
}

// The dialogue's rule on the file's own name, whatever the folder and the
// length; the summaries name the outputs as they were written.
TEST(CommandLineEndToEnd, OutputBesideTheTableNamedAfterItsOwnName) {
  const struct { std::string table, output; } cases[] = {
      {"data/eta.txt", "data/eta.DCR"},
      {"v1.2/eta.orbit", "v1.2/eta.DCRit"},  // a "." in the folder counts not
      {"meteors-of-the-night-of-2022-03-04.txt",
       "meteors-of-the-night-of-2022-03-04.DCR"},
      {"my eta.txt", "my.DCR.txt"},
  };
  TempDir dir;
  fs::create_directories(dir.file("data"));
  fs::create_directories(dir.file("v1.2"));
  std::vector<std::string> arguments = {"annotate"};
  std::string summaries;
  for (const auto& c : cases) {
    write_file(dir.file(c.table), kTable);
    arguments.push_back(c.table);
    summaries += annotated(c.output, 2, 1, 1);
  }
  const ProgramRun run = run_program_with_arguments(dir.path(), arguments);
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(summaries, run.error);
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    expected[c.table] = kTable;
    expected[c.output] = kAnnotated;
  }
  EXPECT_EQ(expected, files_in(dir.path()));
}

// A table that fails does not stop the others; the message names it, and
// the exit status says that one failed.
TEST(CommandLineEndToEnd, EveryTableTriedAndEachFailureNamed) {
  TempDir dir;
  write_file(dir.file("a.txt"), kTable);
  write_file(dir.file("x.DCR"), kTable);
  const std::string bad = crlf_lines({kHeader, kReference,
      "QZNP07 19890504 184614 337.3  -1.3  .2 66.2 1.23 0.978 0.5x5  97.5  44.4 163.9",
      kCompared});
  write_file(dir.file("bad.txt"), bad);
  write_file(dir.file("b.txt"), kTable);
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"annotate", "a.txt", "missing.txt", "x.DCR", "bad.txt", "b.txt"});
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(annotated("a.DCR", 2, 1, 1) + about(kInputOpen, "missing.txt") +
                about(kOutputIsInput, "x.DCR") +
                about(kElementUnreadable, "bad.txt:3") +
                annotated("b.DCR", 2, 1, 1),
            run.error);
  // The table with the unreadable field keeps what was written before it,
  // as in the dialogue.
  const std::map<std::string, std::string> expected = {
      {"a.txt", kTable}, {"a.DCR", kAnnotated}, {"x.DCR", kTable},
      {"bad.txt", bad},
      {"bad.DCR", crlf_lines({kHeader, kReference,
                              "                                         D    D'"})},
      {"b.txt", kTable}, {"b.DCR", kAnnotated}};
  EXPECT_EQ(expected, files_in(dir.path()));
}

TEST(CommandLineEndToEnd, FailedMatchNamesTheFile) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"match", "none.txt", "list.txt"}, about(kInputOpen, "none.txt")},
      {{"match", "parents.txt", "none.txt"}, about(kInputOpen, "none.txt")},
      {{"match", "-o", "list.txt", "parents.txt", "list.txt"},
       about(kOutputIsInput, "list.txt")},
      // The file that holds the field, and its line.
      {{"match", "-o", "o", "bad.txt", "list.txt"},
       about(kElementUnreadable, "bad.txt:2")},
      {{"match", "-o", "o", "parents.txt", "bad.txt"},
       about(kElementUnreadable, "bad.txt:2")},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    TempDir dir;
    write_file(dir.file("parents.txt"), crlf_lines({kReference}));
    write_file(dir.file("list.txt"), crlf_lines({kCompared}));
    write_file(dir.file("bad.txt"),
               crlf_lines({kHeader,
                           "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 "
                           "0.958 0.5x0  95.2  43.1 163.5"}));
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(1, run.exit_status) << what;
    EXPECT_EQ("", run.console) << what;
    EXPECT_EQ(c.message, run.error) << what;
  }
}

// エラー：知らないオプションです：
const std::string kUnknownOption =
    "\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7\x82\xc8\x82\xa2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xc5\x82\xb7\x81" "F";
// エラー：オプションに値がありません：
const std::string kNoValue =
    "\x83G\x83\x89\x81[\x81" "F\x83I\x83v\x83V\x83\x87\x83\x93\x82\xc9\x92l\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "F";
// エラー：オプションの値が正しくありません：
const std::string kBadValue =
    "\x83G\x83\x89\x81[\x81" "F\x83I\x83v\x83V\x83\x87\x83\x93\x82\xcc\x92l\x82\xaa\x90\xb3\x82\xb5\x82\xad\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "F";
// エラー：ファイルの指定がありません。
const std::string kNoFile =
    "\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x8ew\x92\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// 詳しくは dcr
const std::string kSeeHelp = "\x8f\xda\x82\xb5\x82\xad\x82\xcd dcr ";

// Exit status 2, a message and a hint on standard error, nothing run.
TEST(CommandLineEndToEnd, WrongCommandLines) {
  const std::string annotate_help = kSeeHelp + "annotate --help\r\n";
  const std::string match_help = kSeeHelp + "match --help\r\n";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      // A table given as if the dialogue's answer: the hint is dcr annotate.
      {{"t.txt"},
       "\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7\x82\xc8\x82\xa2\x83R\x83}\x83\x93\x83h\x82\xc5\x82\xb7\x81" "Ft.txt\r\n"  // エラー：知らないコマンドです：
       "\x8bO\x93\xb9\x95\\\x82\xcc\x8f\x88\x97\x9d\x82\xcd dcr annotate t.txt"  // 軌道表の処理は
       "\x81i\x8eg\x82\xa2\x95\xfb\x82\xcd dcr --help\x81j\r\n"},  // （使い方は dcr --help）
      {{"--threads", "2", "annotate", "t.txt"},
       kUnknownOption + "--threads\r\n" + kSeeHelp + "--help\r\n"},
      {{"annotate"}, kNoFile + "\r\n" + annotate_help},
      {{"annotate", "-x", "t.txt"}, kUnknownOption + "-x\r\n" + annotate_help},
      {{"annotate", "t.txt", "-o"}, kNoValue + "-o\r\n" + annotate_help},
      {{"annotate", "--threads", "0", "t.txt"},
       kBadValue + "--threads\r\n" + annotate_help},
      {{"annotate", "--threads=four", "t.txt"},
       kBadValue + "--threads=four\r\n" + annotate_help},
      {{"annotate", "-o", "o.DCR", "t.txt", "u.txt"},
       // エラー：-o は軌道表が一つのときだけ使えます。
       "\x83G\x83\x89\x81[\x81" "F-o \x82\xcd\x8bO\x93\xb9\x95\\\x82\xaa\x88\xea\x82\xc2\x82\xcc\x82\xc6\x82\xab\x82\xbe\x82\xaf\x8eg\x82\xa6\x82\xdc\x82\xb7\x81" "B\r\n" +
           annotate_help},
      {{"match"}, kNoFile + "\r\n" + match_help},
      {{"match", "t.txt"},
       // エラー：親ファイルと子ファイルの二つを指定してください。
       "\x83G\x83\x89\x81[\x81" "F\x90" "e\x83t\x83@\x83" "C\x83\x8b\x82\xc6\x8eq\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x93\xf1\x82\xc2\x82\xf0\x8ew\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B\r\n" +
           match_help},
      {{"match", "t.txt", "u.txt", "--threads"},
       kNoValue + "--threads\r\n" + match_help},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    TempDir dir;
    write_file(dir.file("t.txt"), kTable);
    write_file(dir.file("u.txt"), kTable);
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(2, run.exit_status) << what;
    EXPECT_EQ("", run.console) << what;
    EXPECT_EQ(c.error, run.error) << what;
    EXPECT_EQ(2u, files_in(dir.path()).size()) << what;
  }
}

TEST(CommandLineEndToEnd, HelpAndVersionOnStandardOutput) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // that the text holds
  } cases[] = {
      {{"--help"},
       {"usage: dcr ", "  annotate ", "  match ", "  chance ",
        "dcr COMMAND --help"}},
      {{"annotate", "--help"},
       {"usage: dcr annotate [-o OUT] [--threads N] [--criterion NAME[,NAME]] TABLE...\n"}},
      {{"annotate", "t.txt", "--help"}, {"usage: dcr annotate "}},
      {{"match", "--help"},
       {"usage: dcr match [-o OUT] [--threads N] [--members FILE.csv "}},
      {{"chance", "--help"}, {"usage: dcr chance [-o REPORT.csv] "}},
  };
  for (const auto& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    TempDir dir;
    write_file(dir.file("t.txt"), kTable);
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(0, run.exit_status) << what;
    EXPECT_EQ("", run.error) << what;
    for (const std::string& line : c.lines)
      EXPECT_NE(std::string::npos, run.console.find(line)) << what << line;
    EXPECT_EQ(1u, files_in(dir.path()).size()) << what;
  }
  // The version of project() in CMakeLists.txt.
  TempDir dir;
  const ProgramRun run = run_program_with_arguments(dir.path(), {"--version"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("dcr " DCR_VERSION "\n", run.console);
  EXPECT_EQ("", run.error);
}

// The counts of the summary line, worked out by hand.
TEST(CommandLineEndToEnd, SummaryLineCounts) {
  // Two sections: references H11862 and again H11862 after ZEMLO=D; three
  // compared lines; a text line.
  const std::string table = crlf_lines(
      {"Eta Aquariids", kReference, kCompared, kCompared, "ZEMLO=D", kReference,
       kCompared});
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string summary;
  } cases[] = {
      {"annotate", {"annotate", "table.txt"}, annotated("table.DCR", 5, 2, 3)},
      {"match", {"match", "parents.txt", "list.txt"},
       matched("KIDO-DCR.out", 2, 3, 2)},
      {"match, list without orbit lines", {"match", "parents.txt", "text.txt"},
       matched("KIDO-DCR.out", 2, 0, 0)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("table.txt"), table);
    write_file(dir.file("parents.txt"), hand_counted_parents());
    write_file(dir.file("list.txt"), hand_counted_list());
    write_file(dir.file("text.txt"), "no orbits\r\n");
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(0, run.exit_status) << c.name;
    EXPECT_EQ(c.summary, run.error) << c.name;
  }
}

// Standard output stays empty; standard error that is no terminal gets the
// summary alone: none of the dialogue's progress lines (whose count stops
// at 999), no progress line either, also past the 1000th parent.
TEST(CommandLineEndToEnd, NoProgressWhereStandardErrorIsNoTerminal) {
  std::string sections, parents;
  for (int k = 0; k < 1050; ++k) {
    sections += crlf_lines({"ZEMLO", kReference, kCompared});
    parents += crlf_lines({kReference});
  }
  TempDir dir;
  write_file(dir.file("t.txt"), sections);
  write_file(dir.file("p.txt"), parents);
  write_file(dir.file("l.txt"), crlf_lines({kCompared}));
  ProgramRun run = run_program_with_arguments(dir.path(), {"annotate", "t.txt"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(annotated("t.DCR", 2100, 1050, 1050), run.error);
  run = run_program_with_arguments(dir.path(), {"match", "p.txt", "l.txt"});
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(matched("KIDO-DCR.out", 1050, 1, 1050), run.error);
}

// 表 is 95 5C in code page 932: its second byte is no folder separator.
TEST(CommandLineEndToEnd, JapaneseFileNames) {
  const struct { std::string table, output, output_cp932; } cases[] = {
      {"流星.txt", "流星.DCR", "\x97\xac\x90\xaf.DCR"},
      {"表.txt", "表.DCR", "\x95\x5c.DCR"},
      {"星/表.orbit", "星/表.DCRit", "\x90\xaf/\x95\x5c.DCRit"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.file("星"));
    write_file(dir.file(c.table), kTable);
    const ProgramRun run =
        run_program_with_arguments(dir.path(), {"annotate", c.table});
    EXPECT_EQ(0, run.exit_status) << c.table;
    EXPECT_EQ(annotated(c.output_cp932, 2, 1, 1), run.error) << c.table;
    EXPECT_EQ(kAnnotated, read_file(dir.file(c.output))) << c.table;
  }
  if (program_is_windows()) return;  // its console is always code page 932
  // Where standard error speaks UTF-8, the name shows as it was given.
  TempDir dir;
  write_file(dir.file("流星.txt"), kTable);
  const ProgramRun run = run_program_with_arguments(
      dir.path(), {"annotate", "流星.txt"}, "DCR_CONSOLE=utf-8");
  EXPECT_EQ("流星.DCR に書きました：軌道 2 行、基準 1 行、比較 1 行\r\n",
            run.error);
}

// The language of the messages follows the locale (LC_ALL, LC_MESSAGES,
// LANG, the first set), their encoding the locale's character set, wherever
// standard error goes: here a file. DCR_CONSOLE still forces the encoding.
// (DCR_CONSOLE= empty is as if it were not set.)
TEST(CommandLineEndToEnd, MessagesInTheLanguageAndEncodingOfTheLocale) {
  const std::string japanese_utf8 =
      "流星.DCR に書きました：軌道 2 行、基準 1 行、比較 1 行\r\n"
      "エラー：入力ファイルを開けません：無い.txt\r\n";
  const std::string english_utf8 =
      "wrote 流星.DCR: orbit lines 2, references 1, compared 1\r\n"
      "error: cannot open the input file: 無い.txt\r\n";
  const struct {
    std::string environment;
    std::string error;
  } cases[] = {
      {"LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=", japanese_utf8},
      {"LC_ALL=en_US.UTF-8 DCR_CONSOLE=", english_utf8},
      {"LC_ALL= LANG=C.UTF-8 DCR_CONSOLE=", english_utf8},
      // LC_MESSAGES for the language, LANG for the character set.
      {"LC_ALL= LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8 DCR_CONSOLE=",
       japanese_utf8},
      {"LC_ALL=C LANG=ja_JP.UTF-8 DCR_CONSOLE=utf-8", english_utf8},
      // Code page 932 where the user asks for it.
      {"LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=cp932",
       annotated("\x97\xac\x90\xaf.DCR", 2, 1, 1) +
           about(kInputOpen, "\x96\xb3\x82\xa2.txt")},
      {"LC_ALL=en_US.UTF-8 DCR_CONSOLE=cp932",
       "wrote \x97\xac\x90\xaf.DCR: orbit lines 2, references 1, compared 1\r\n"
       "error: cannot open the input file: \x96\xb3\x82\xa2.txt\r\n"},
  };
  for (const auto& c : cases) {
    if (program_is_windows()) break;  // below, as wine can show it
    TempDir dir;
    write_file(dir.file("流星.txt"), kTable);
    const ProgramRun run = run_program_with_arguments(
        dir.path(), {"annotate", "流星.txt", "無い.txt"}, c.environment);
    EXPECT_EQ(1, run.exit_status) << c.environment;
    EXPECT_EQ(c.error, run.error) << c.environment;
  }
  if (!program_is_windows()) return;
  // Windows: the language of the user's display, which wine takes from the
  // locale; the messages in the ANSI code page (932 under wine here).
  const struct {
    std::string environment;
    std::string error;
  } windows_cases[] = {
      {"LC_ALL=ja_JP.UTF-8",
       annotated("table.DCR", 2, 1, 1) + about(kInputOpen, "none.txt")},
      {"LC_ALL=en_US.UTF-8",
       "wrote table.DCR: orbit lines 2, references 1, compared 1\r\n"
       "error: cannot open the input file: none.txt\r\n"},
  };
  for (const auto& c : windows_cases) {
    TempDir dir;
    write_file(dir.file("table.txt"), kTable);
    const ProgramRun run = run_program_with_arguments(
        dir.path(), {"annotate", "table.txt", "none.txt"}, c.environment);
    EXPECT_EQ(1, run.exit_status) << c.environment;
    EXPECT_EQ(c.error, run.error) << c.environment;
  }
}

// A signal in the middle of a run: the report goes where the command line's
// messages go, the old output stays, and the program ends by the signal.
TEST(CommandLineEndToEnd, InterruptionReportedOnStandardError) {
  // A table long enough for the run to be under way when the signal comes.
  constexpr int kReferences = 100000;
  std::string table;
  for (int k = 0; k < kReferences; ++k)
    table += crlf_lines({"ZEMLO", kReference, kCompared});
  TempDir dir;
  write_file(dir.file("t.txt"), table);
  write_file(dir.file("t.DCR"), "old\r\n");
  StartedProgram program(dir.path(), -1, "", {"annotate", "t.txt"});
  const std::string temporary = wait_for_file_with_bytes(dir.path(), "t.DCR.dcr-tmp-");
  ASSERT_NE("", temporary);
  program.signal(SIGINT);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir.file(temporary)); }));
  const ProgramRun run = program.finish();
  if (program_is_windows())
    EXPECT_EQ(0x3a, run.exit_status);  // the low byte of 0xC000013A
  else
    EXPECT_EQ(SIGINT, run.signal);
  EXPECT_EQ("", run.console);
  const std::string report = about(kInterrupted, "t.DCR");
  EXPECT_EQ(report, run.error);
  EXPECT_EQ("old\r\n", read_file(dir.file("t.DCR")));
  EXPECT_EQ(2u, files_in(dir.path()).size());
}

}  // namespace
