// The write contract of every command that writes files (output/output_set.h),
// through the built program: outputs that belong together appear together or
// not at all, interruptions and exhausted memory leave the old outputs and no
// temporary file, and every failure names the file. Each scenario checks the
// old outputs byte for byte and the folder for stray files.
//
// Faults the tests cannot stage from outside (a rename refused as in another
// user's sticky folder; a run held in its middle) come from a library
// preloaded into the Linux program (tests/support/fault_shim.cc): those
// suites run against it alone.
#include <signal.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(DCR_SOURCE_DIR) / "examples";
const fs::path kCatalogues = kExamples / "catalogues";
const std::string kGmn = "traj_summary_monthly_201812.txt";

// The inputs of the scenarios, and an old output of each kind, in `dir`.
void set_up(const TempDir& dir) {
  fs::copy_file(kCatalogues / kGmn, dir.file(kGmn));
  fs::copy_file(kCatalogues / "lyrid.csv", dir.file("lyrid.csv"));
  fs::copy_file(kExamples / "lyrids.txt", dir.file("lyrids.txt"));
  fs::copy_file(kExamples / "twofile" / "KIDO-OYA.out",
                dir.file("KIDO-OYA.out"));
  fs::copy_file(kExamples / "twofile" / "KIDO-ALL.out",
                dir.file("KIDO-ALL.out"));
  // a table that dcr wrote, for export
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"annotate", "-o", "table.DCR", "lyrids.txt"})
                   .exit_status);
  for (const char* old : {"out.txt", "out.txt.map", "out.csv", "lyrids.DCR",
                          "KIDO-DCR.out"})
    write_file(dir.file(old), std::string("old ") + old + "\r\n");
}

// The preloaded faults, and messages in UTF-8 where the test reads them.
std::string shim_environment(const std::string& faults) {
  return std::string("LD_PRELOAD=") + DCR_FAULT_SHIM_PATH +
         " ASAN_OPTIONS=verify_asan_link_order=0 DCR_CONSOLE=utf-8 " + faults;
}

// The names of the files that differ between the folder as it was and as
// it is (added, removed or changed), so that a failure does not print
// whole tables.
std::string changed_files(const std::map<std::string, std::string>& before,
                          const std::string& dir) {
  const std::map<std::string, std::string> after = files_in(dir);
  std::string changed;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end()) changed += " removed " + name;
    else if (now->second != bytes) changed += " changed " + name;
  }
  for (const auto& [name, bytes] : after)
    if (before.count(name) == 0) changed += " added " + name;
  return changed;
}

bool shim_usable() { return !program_is_windows(); }

TEST(WriteContractFaults, GroupedOutputsAppearTogetherOrNotAtAll) {
  if (!shim_usable()) GTEST_SKIP() << "faults preloaded into the Linux program";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* refused;   // the renames into this name fail
    bool old_outputs;      // out.txt and out.txt.map there before
    const char* message;   // standard error
  } cases[] = {
      // The table is in place when the map's rename fails: it goes back.
      {"map refused", {"import", "gmn", "--qzn", "-o", "out.txt", kGmn},
       "out.txt.map", true, "エラー：出力ファイルに書き込めません：out.txt.map\r\n"},
      {"map refused, --map", {"import", "gmn", "--map", "-o", "out.txt", kGmn},
       "out.txt.map", true, "エラー：出力ファイルに書き込めません：out.txt.map\r\n"},
      // Without old outputs the new table is removed again.
      {"map refused, no old outputs",
       {"import", "gmn", "--qzn", "-o", "out.txt", kGmn}, "out.txt.map", false,
       "エラー：出力ファイルに書き込めません：out.txt.map\r\n"},
      {"table refused", {"import", "gmn", "--qzn", "-o", "out.txt", kGmn},
       "out.txt", true, "エラー：出力ファイルに書き込めません：out.txt\r\n"},
      {"export", {"export", "-o", "out.csv", "table.DCR"}, "out.csv", true,
       "エラー：出力ファイルに書き込めません：out.csv\r\n"},
      {"chance", {"chance", "-o", "out.csv", "KIDO-OYA.out", "KIDO-ALL.out"},
       "out.csv", true, "エラー：出力ファイルに書き込めません：out.csv\r\n"},
      // The run's output is in place when the membership table's rename
      // fails: it goes back.
      {"match --members",
       {"match", "--members", "out.csv", "KIDO-OYA.out", "KIDO-ALL.out"},
       "out.csv", true, "エラー：既存の出力ファイルを削除できません：out.csv\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    set_up(dir);
    if (!c.old_outputs) {
      fs::remove(dir.file("out.txt"));
      fs::remove(dir.file("out.txt.map"));
    }
    const auto before = files_in(dir.path());
    const ProgramRun run = run_program_with_arguments(
        dir.path(), c.arguments,
        shim_environment(std::string("DCR_FAULT_REFUSE_RENAME=") + c.refused));
    EXPECT_EQ(1, run.exit_status);
    // after the progress lines of match
    EXPECT_TRUE(run.error.ends_with(c.message)) << run.error;
    EXPECT_EQ("", run.console);
    EXPECT_EQ("", changed_files(before, dir.path()));
  }
}

// A run held in its middle by the preloaded library, then ended by a
// signal: the report names the output, the program ends by the signal, the
// old outputs stay and no temporary file is left.
TEST(WriteContractFaults, InterruptedCommandsLeaveTheOldOutputs) {
  if (!shim_usable()) GTEST_SKIP() << "faults preloaded into the Linux program";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* stall;  // the open that waits: name suffix and count
    const char* named;  // in the report
  } cases[] = {
      // The second input opens after both temporary files were made.
      {"import with its map",
       {"import", "gmn", "--qzn", "-o", "out.txt", kGmn, "second.txt"},
       "second.txt:2", "out.txt"},
      {"export", {"export", "-o", "out.csv", "table.DCR"}, "table.DCR:1",
       "out.csv"},
      {"chance", {"chance", "-o", "out.csv", "KIDO-OYA.out", "KIDO-ALL.out"},
       "KIDO-ALL.out:1", "out.csv"},
      {"annotate", {"annotate", "lyrids.txt"}, "lyrids.txt:1", "lyrids.DCR"},
      {"match", {"match", "KIDO-OYA.out", "KIDO-ALL.out"}, "KIDO-ALL.out:1",
       "KIDO-DCR.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, marks;
    set_up(dir);
    fs::copy_file(dir.file(kGmn), dir.file("second.txt"));
    const auto before = files_in(dir.path());
    const std::string mark = marks.file("stalled");
    StartedProgram program(
        dir.path(), -1,
        shim_environment(std::string("DCR_FAULT_STALL_OPEN=") + c.stall +
                         " DCR_FAULT_STALL_MARK=" + mark),
        c.arguments);
    ASSERT_TRUE(wait_until([&] { return fs::exists(mark); }));
    program.signal(SIGTERM);
    const ProgramRun run = program.finish();
    EXPECT_EQ(SIGTERM, run.signal);
    EXPECT_EQ(std::string("エラー：中断されました：") + c.named + "\r\n",
              run.error);
    EXPECT_EQ("", changed_files(before, dir.path()));
  }
}

TEST(WriteContractEndToEnd, OutputThatIsADirectoryIsNamed) {
  const struct {
    std::vector<std::string> arguments;
    const char* directory;
  } cases[] = {
      {{"import", "gmn", "--qzn", "-o", "out.txt", kGmn}, "out.txt.map"},
      {{"import", "gmn", "--map", "-o", "out.txt", kGmn}, "out.txt"},
      {{"export", "-o", "out.csv", "table.DCR"}, "out.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    TempDir dir;
    set_up(dir);
    fs::remove(dir.file(c.directory));
    fs::create_directory(dir.file(c.directory));
    write_file(dir.file(c.directory) + "/kept", "kept\r\n");
    const auto before = files_in(dir.path());
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(1, run.exit_status);
    // エラー：出力ファイルに書き込めません：NAME
    EXPECT_EQ("\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b"
              "\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
              "\x81" "F" + std::string(c.directory) + "\r\n",
              run.error);
    EXPECT_EQ("", changed_files(before, dir.path()));
  }
}

}  // namespace
