// "-" on the command line, through the built program: standard input for
// the commands that read a file once (annotate, import, export), standard
// output for -o; the commands that read by positions (match, chance)
// refuse standard input and pipes; a reader of standard output that goes
// away ends the program as a pipeline's tools end; a standard output that
// cannot take the bytes is reported.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(DCR_SOURCE_DIR) / "examples";
const std::string kGmn = "traj_summary_monthly_201812.txt";

// 標準出力, 標準入力
const std::string kStandardOutput = "\x95W\x8f\x80\x8fo\x97\xcd";
const std::string kStandardInput = "\x95W\x8f\x80\x93\xfc\x97\xcd";
// エラー：ファイルを読めません：
const std::string kCannotRead =
    "\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7"
    "\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F";
// エラー：入力ファイルを読めません：
const std::string kInputUnread =
    "\x83G\x83\x89\x81[\x81" "F\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b"
    "\x82\xf0\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F";
// エラー：出力ファイルへの書き込みに失敗しました：
const std::string kWriteFailed =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82"
    "\xd6\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94s\x82"
    "\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "F";
// エラー：出力ファイルに書き込めません：
const std::string kCannotWrite =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82"
    "\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F";

const ProgramStreams kFromPipe = {.piped_input = true,
                                  .closed_output = false,
                                  .output_file = "",
                                  .pipe_signal_ignored = false};

// The inputs of every case, and a table that dcr wrote, in `dir`.
void set_up(const TempDir& dir) {
  fs::copy_file(kExamples / "catalogues" / kGmn, dir.file(kGmn));
  fs::copy_file(kExamples / "lyrids.txt", dir.file("lyrids.txt"));
  fs::copy_file(kExamples / "twofile" / "KIDO-OYA.out",
                dir.file("KIDO-OYA.out"));
  fs::copy_file(kExamples / "twofile" / "KIDO-ALL.out",
                dir.file("KIDO-ALL.out"));
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"annotate", "-o", "table.DCR", "lyrids.txt"})
                   .exit_status);
}

struct SameBytesCase {
  std::vector<std::string> to_file;  // writes the file "out"
  std::vector<std::string> with_dash;
  std::string input;  // the file given as standard input; "": none read
};

// Every command with "-" in and out writes what it writes to a file, byte
// for byte, with standard input a file or a pipe, and leaves no file behind
// (none named "-" above all). The files come from the Linux program, so
// that dcr.exe under wine is held to its bytes too.
TEST(StandardStreamsEndToEnd, DashWritesTheBytesOfTheFile) {
  TempDir dir;
  set_up(dir);
  const std::vector<std::string> chance = {"chance", "--realisations", "9"};
  const SameBytesCase cases[] = {
      {{"annotate", "-o", "out", "lyrids.txt"}, {"annotate", "-"}, "lyrids.txt"},
      {{"annotate", "-o", "out", "lyrids.txt"},
       {"annotate", "-o", "-", "lyrids.txt"}, ""},
      {{"match", "-o", "out", "KIDO-OYA.out", "KIDO-ALL.out"},
       {"match", "-o", "-", "KIDO-OYA.out", "KIDO-ALL.out"}, ""},
      {{"import", "gmn", "-o", "out", kGmn}, {"import", "gmn", "-"}, kGmn},
      {{"import", "gmn", "-o", "out", kGmn}, {"import", "-o", "-", "gmn:-"},
       kGmn},
      {{"export", "-o", "out", "table.DCR"}, {"export", "-"}, "table.DCR"},
      {{"export", "-o", "out", "table.DCR"},
       {"export", "-o", "-", "table.DCR"}, ""},
      {{"chance", "--realisations", "9", "-o", "out", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       {"chance", "--realisations", "9", "-o", "-", "KIDO-OYA.out",
        "KIDO-ALL.out"}, ""},
  };
  for (const SameBytesCase& c : cases) {
    const std::string what = c.with_dash[0] + " " + c.with_dash[1];
    const ProgramRun to_file =
        run_linux_program_with_arguments(dir.path(), c.to_file);
    ASSERT_EQ(0, to_file.exit_status) << what << to_file.error;
    const std::string expected = read_file(dir.file("out"));
    fs::remove(dir.file("out"));
    // A named output takes nothing from standard output: chance writes its
    // table there, not the CSV, the others nothing.
    EXPECT_EQ(c.to_file[0] == "chance", !to_file.console.empty()) << what;
    EXPECT_NE(expected, to_file.console) << what;
    const std::map<std::string, std::string> before = files_in(dir.path());
    for (const bool piped : {false, true}) {
      if (piped && c.input.empty()) continue;
      const std::string input = c.input.empty() ? "" : read_file(dir.file(c.input));
      const ProgramRun run = run_program_with_streams(
          dir.path(), c.with_dash, input, {.piped_input = piped,
                                       .closed_output = false,
                                       .output_file = "",
                                       .pipe_signal_ignored = false});
      EXPECT_EQ(0, run.exit_status) << what << run.error;
      EXPECT_TRUE(run.console == expected)
          << what << (piped ? " (pipe)" : "") << ": "
          << first_difference(expected, run.console);
      EXPECT_EQ(before, files_in(dir.path())) << what;
    }
  }
  // dcr annotate - < t > out and dcr annotate -o out t: the same file.
  TempDir out;
  ASSERT_EQ(0, run_linux_program_with_arguments(
                   dir.path(), {"annotate", "-o", out.file("named"),
                                "lyrids.txt"})
                   .exit_status);
  const ProgramRun redirected = run_program_with_streams(
      dir.path(), {"annotate", "-"}, read_file(dir.file("lyrids.txt")),
      {.piped_input = false,
       .closed_output = false,
       .output_file = out.file("redirected"),
       .pipe_signal_ignored = false});
  EXPECT_EQ(0, redirected.exit_status) << redirected.error;
  EXPECT_TRUE(read_file(out.file("named")) == read_file(out.file("redirected")));
  // The summary of a table annotated to standard output names it.
  const ProgramRun annotated = run_program_with_streams(
      dir.path(), {"annotate", "-"}, read_file(dir.file("lyrids.txt")));
  EXPECT_EQ(kStandardOutput, annotated.error.substr(0, kStandardOutput.size()));
}

// What "-" cannot be: standard input of a command that reads by positions
// (exit 1, the README's "cannot read"), twice standard input, a file that
// an option names beside standard output (exit 2); standard input of
// another format (exit 1, nothing written).
TEST(StandardStreamsEndToEnd, DashRefusals) {
  TempDir dir;
  set_up(dir);
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string error;  // "": not compared
  };
  std::vector<Case> cases = {
      {{"chance", "KIDO-OYA.out", "-"}, 1, kCannotRead + kStandardInput},
      {{"chance", "-", "KIDO-ALL.out"}, 1, kCannotRead + kStandardInput},
      {{"match", "-", "KIDO-ALL.out"}, 1, kInputUnread + kStandardInput},
      {{"match", "-o", "-", "KIDO-OYA.out", "-"}, 1,
       kInputUnread + kStandardInput},
      {{"annotate", "-", "-"}, 2, ""},
      {{"import", "gmn", "-", "gmn:-"}, 2, ""},
      {{"import", "gmn", "--map", "-o", "-", kGmn}, 2, ""},
      {{"import", "gmn", "--qzn", "-o", "-", kGmn}, 2, ""},
      {{"match", "--members", "-", "KIDO-OYA.out", "KIDO-ALL.out"}, 2, ""},
  };
  // A pipe by name is refused before it is opened; wine would open it.
  if (!program_is_windows()) {
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    cases.push_back(
        {{"chance", "KIDO-OYA.out", "fifo"}, 1, kCannotRead + "fifo"});
    cases.push_back(
        {{"match", "KIDO-OYA.out", "fifo"}, 1, kInputUnread + "fifo"});
  }
  const std::map<std::string, std::string> before = files_in(dir.path());
  for (const Case& c : cases) {
    const ProgramRun run = run_program_with_streams(
        dir.path(), c.arguments, read_file(dir.file("KIDO-ALL.out")),
        kFromPipe);
    const std::string what = c.arguments[0] + " " + c.arguments.back();
    EXPECT_EQ(c.exit_status, run.exit_status) << what << run.error;
    if (!c.error.empty()) {
      EXPECT_EQ(c.error + "\r\n", run.error) << what;
    }
    EXPECT_EQ("", run.console) << what;
  }
  EXPECT_EQ(before, files_in(dir.path()));
  // Standard input that is not of the format: nothing of the table goes
  // out.
  const ProgramRun other = run_program_with_streams(
      dir.path(), {"import", "gmn", "-"}, read_file(dir.file("lyrids.txt")),
      kFromPipe);
  EXPECT_EQ(1, other.exit_status);
  EXPECT_EQ("", other.console);
}

// A reader of standard output that went away before the first byte (as
// head does after its lines): the program ends by SIGPIPE without a word,
// as the tools of a pipeline do, and leaves no temporary file and no
// membership table without its run. Windows has no such signal: dcr.exe
// reports the failed write, exit status 1.
TEST(StandardStreamsEndToEnd, ReaderGoneEndsQuietly) {
  TempDir dir;
  set_up(dir);
  const std::map<std::string, std::string> before = files_in(dir.path());
  const std::vector<std::vector<std::string>> cases = {
      {"annotate", "-o", "-", "lyrids.txt"},
      {"annotate", "-"},
      {"match", "-o", "-", "--members", "m.csv", "KIDO-OYA.out",
       "KIDO-ALL.out"},
      {"import", "gmn", kGmn},
      {"export", "table.DCR"},
      {"chance", "--realisations", "9", "KIDO-OYA.out", "KIDO-ALL.out"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ProgramRun run = run_program_with_streams(
        dir.path(), arguments, read_file(dir.file("lyrids.txt")),
        {.piped_input = false,
                                   .closed_output = true,
                                   .output_file = "",
                                   .pipe_signal_ignored = false});
    if (program_is_windows()) {
      EXPECT_EQ(1, run.exit_status) << arguments[0];
      EXPECT_NE(std::string::npos, run.error.find(kStandardOutput))
          << arguments[0] << run.error;
    } else {
      EXPECT_EQ(SIGPIPE, run.signal) << arguments[0] << run.exit_status;
      EXPECT_EQ("", run.error) << arguments[0];
    }
    EXPECT_EQ(before, files_in(dir.path())) << arguments[0];
  }
}

// Where SIGPIPE was ignored from the start, a reader that went away is a
// failed write like any other: reported, exit status 1, as the tools of a
// pipeline do then.
TEST(StandardStreamsFaults, ReaderGoneWithSignalIgnoredIsReported) {
  TempDir dir;
  set_up(dir);
  const ProgramRun run = run_program_with_streams(
      dir.path(), {"annotate", "-o", "-", "lyrids.txt"}, "",
      {.piped_input = false,
       .closed_output = true,
       .output_file = "",
       .pipe_signal_ignored = true});
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(kWriteFailed + kStandardOutput + "\r\n", run.error);
}

// A standard output that takes only part of the bytes (a file at its size
// limit, as a full disk): the failure is reported, exit status 1.
TEST(StandardStreamsFaults, ShortStandardOutputIsReported) {
  TempDir dir;
  set_up(dir);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"annotate", "-"}, kWriteFailed + kStandardOutput},
      {{"match", "-o", "-", "KIDO-OYA.out", "KIDO-ALL.out"},
       kWriteFailed + kStandardOutput},
      {{"export", "-o", "-", "table.DCR"}, kCannotWrite + kStandardOutput},
      {{"import", "gmn", "-"}, kCannotWrite + kStandardOutput},
  };
  TempDir out;
  for (const Case& c : cases) {
    const std::string input =
        read_file(dir.file(c.arguments[0] == "import" ? kGmn : "lyrids.txt"));
    const ProgramRun run = run_program_with_streams(
        dir.path(), c.arguments, input, {.piped_input = false,
                                      .closed_output = false,
                                      .output_file = out.file("limited"),
                                      .pipe_signal_ignored = false},
        "", {.file_size = 4096, .address_space = 0, .processes = 0});
    EXPECT_EQ(1, run.exit_status) << c.arguments[0];
    EXPECT_EQ(c.error + "\r\n", run.error) << c.arguments[0];
  }
}

}  // namespace
