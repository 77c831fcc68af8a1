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

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
  for (const char* old : {"out.txt", "out.txt.map", "out.csv", "chance.csv",
                          "lyrids.DCR", "KIDO-DCR.out"})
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
      // The report's CSV is in place when the membership table's rename
      // fails: it goes back.
      {"chance --members",
       {"chance", "-o", "chance.csv", "--members", "out.csv", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       "out.csv", true, "エラー：出力ファイルに書き込めません：out.csv\r\n"},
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
    bool staged;        // the temporary files are made by then (no
                        // command makes them before its inputs open)
  } cases[] = {
      // The second input opens after both temporary files were made.
      {"import with its map",
       {"import", "gmn", "--qzn", "-o", "out.txt", kGmn, "second.txt"},
       "second.txt:2", "out.txt", true},
      {"export", {"export", "-o", "out.csv", "table.DCR"}, "table.DCR:1",
       "out.csv", false},
      {"chance", {"chance", "-o", "out.csv", "KIDO-OYA.out", "KIDO-ALL.out"},
       "KIDO-ALL.out:1", "out.csv", false},
      {"annotate", {"annotate", "lyrids.txt"}, "lyrids.txt:1", "lyrids.DCR",
       false},
      {"match", {"match", "KIDO-OYA.out", "KIDO-ALL.out"}, "KIDO-ALL.out:1",
       "KIDO-DCR.out", false},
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
    bool temporaries = false;
    for (const auto& [name, bytes] : files_in(dir.path()))
      temporaries = temporaries || name.find(".dcr-tmp-") != std::string::npos;
    EXPECT_EQ(c.staged, temporaries);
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

// Two outputs of a run under one name, the later of which would replace
// the earlier (a report or a run's output lost without a word): refused,
// the old file kept.
TEST(WriteContractEndToEnd, TwoOutputsOfOneNameAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {
      {{"chance", "-o", "out.csv", "--members", "out.csv", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       "out.csv"},
      // another spelling of the same file
      {{"chance", "-o", "out.csv", "--members", "./out.csv", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       "./out.csv"},
      {{"match", "-o", "out.csv", "--members", "out.csv", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       "out.csv"},
      {{"streams", "-o", "out.csv", "--members", "out.csv", "KIDO-ALL.out"},
       "out.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.named);
    TempDir dir;
    set_up(dir);
    const auto before = files_in(dir.path());
    const ProgramRun run = run_program_with_arguments(dir.path(), c.arguments);
    EXPECT_EQ(1, run.exit_status);
    // エラー：出力ファイルに書き込めません：NAME
    EXPECT_TRUE(run.error.ends_with(
        "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b"
        "\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
        "\x81" "F" + std::string(c.named) + "\r\n"))
        << run.error;
    EXPECT_EQ("", run.console);
    EXPECT_EQ("", changed_files(before, dir.path()));
  }
}

}  // namespace

namespace {

// An orbit line of the Lyrids' shape on day `day` (0 to 335) of a year.
std::string lyrid_line(const char* id, int day) {
  char date[9];
  std::snprintf(date, sizeof date, "2012%02d%02d", day / 28 + 1, day % 28 + 1);
  return std::string(id) + " " + date +
         " 104932 272.2  32.6   - 46.6 10.8 0.916 0.915 215.7  32.0  80.0";
}

TEST(WriteContractEndToEnd, ListCutShortDuringAMatchIsReported) {
  // Parents on every day, each keeping the list's lines within 5 days of
  // it, read back from the list as the run writes them; enough parents
  // that the progress lines fill the console pipe and hold the run.
  TempDir dir;
  std::string parents, list;
  for (int k = 0; k < 6000; ++k) parents += lyrid_line("P00001", k % 336) + "\r\n";
  for (int k = 0; k < 3000; ++k) list += lyrid_line("C00001", k % 336) + "\r\n";
  write_file(dir.file("KIDO-OYA.out"), parents);
  write_file(dir.file("KIDO-ALL.out"), list);
  write_file(dir.file("KIDO-DCR.out"), "old output\r\n");
  StartedProgram program(dir.path(), -1, "",
                         {"match", "KIDO-OYA.out", "KIDO-ALL.out"});
  ASSERT_NE("", wait_for_file_with_bytes(dir.path(), "KIDO-DCR.out.dcr-tmp-"));
  fs::resize_file(dir.file("KIDO-ALL.out"), list.size() / 3);
  const ProgramRun run = program.finish();
  EXPECT_EQ(1, run.exit_status);
  // エラー：入力ファイルを読めません：KIDO-ALL.out
  EXPECT_TRUE(run.error.ends_with(
      "\x83G\x83\x89\x81[\x81" "F\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b"
      "\x82\xf0\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "FKIDO-ALL.out\r\n"))
      << run.error.substr(run.error.size() - std::min<std::size_t>(run.error.size(), 200));
  EXPECT_EQ("old output\r\n", read_file(dir.file("KIDO-DCR.out")));
  EXPECT_EQ(3u, files_in(dir.path()).size());  // no temporary file
}

}  // namespace

namespace {

// Every command under address-space limits from the smallest a program
// loads in to a few times what a run needs: each ends with its output or
// with a report (exit status 1), never by a signal, never with "terminate
// called"; an old output stays or gives way to a whole new one, and no
// temporary file is left.
TEST(WriteContractScarceMemory, NoAbortUnderAnyLimit) {
  if (program_is_windows() || !threads_can_be_refused())
    GTEST_SKIP() << "address-space limits of the Linux program without a "
                    "sanitizer";
  const std::vector<std::vector<std::string>> commands = {
      {"annotate", "lyrids.txt"},
      {"match", "KIDO-OYA.out", "KIDO-ALL.out"},
      {"import", "gmn", "--qzn", "-o", "out.txt", kGmn},
      {"export", "-o", "out.csv", "table.DCR"},
      {"chance", "-o", "chance.csv", "--realisations", "19", "KIDO-OYA.out",
       "KIDO-ALL.out"},
      {"chance", "-o", "chance.csv", "--members", "members.csv",
       "--realisations", "19", "KIDO-OYA.out", "KIDO-ALL.out"},
  };
  TempDir reference;
  set_up(reference);
  for (const auto& arguments : commands)
    ASSERT_EQ(0, run_program_with_arguments(reference.path(), arguments)
                     .exit_status);
  const auto complete = files_in(reference.path());
  for (const auto& arguments : commands) {
    for (const long long kib : {8000, 16000}) {
      SCOPED_TRACE(arguments[0] + " at " + std::to_string(kib) + " KiB");
      TempDir dir;
      set_up(dir);
      const auto before = files_in(dir.path());
      ProgramLimits limits;
      limits.address_space = kib * 1024;
      const ProgramRun run = run_program_with_limits(
          dir.path(), arguments, limits, "DCR_CONSOLE=utf-8");
      EXPECT_EQ(0, run.signal);
      EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 1)
          << run.exit_status;
      EXPECT_EQ(std::string::npos, run.error.find("terminate")) << run.error;
      // a report (in code page 932 where memory was too short to open the
      // UTF-8 console)
      if (run.exit_status == 1) {
        EXPECT_TRUE(run.error.ends_with("\r\n"));
      }
      for (const auto& [name, bytes] : files_in(dir.path())) {
        EXPECT_EQ(std::string::npos, name.find(".dcr-tmp-")) << name;
        const auto old = before.find(name);
        const auto whole = complete.find(name);
        EXPECT_TRUE((old != before.end() && old->second == bytes) ||
                    (whole != complete.end() && whole->second == bytes))
            << name;
      }
    }
  }
}

TEST(WriteContractScarceMemory, ChanceTakesFewerThreadsWhenMemoryIsShort) {
  if (program_is_windows() || !threads_can_be_refused())
    GTEST_SKIP() << "address-space limits of the Linux program without a "
                    "sanitizer";
  // A catalogue-sized list: at 80 MB of address space eight threads'
  // pieces and realisations do not fit, fewer do.
  TempDir dir;
  fs::copy_file(kExamples / "twofile" / "KIDO-OYA.out", dir.file("p.out"));
  write_repeated(dir.file("list.out"),
                 read_file((kExamples / "twofile" / "KIDO-ALL.out").string()),
                 130);  // 134,420 orbit lines, 11 MB
  // The membership table too: the run that begins again begins it anew.
  const std::vector<std::string> arguments = {
      "chance", "--realisations", "5", "p.out", "list.out"};
  std::vector<std::string> one = arguments, eight = arguments;
  one.insert(one.begin() + 1, {"--threads", "1", "--members", "one.csv"});
  eight.insert(eight.begin() + 1, {"--threads", "8", "--members", "eight.csv"});
  const ProgramRun free_run = run_program_with_arguments(dir.path(), one);
  ASSERT_EQ(0, free_run.exit_status);
  ProgramLimits limits;
  limits.address_space = 80LL << 20;
  const ProgramRun short_run =
      run_program_with_limits(dir.path(), eight, limits);
  EXPECT_EQ(0, short_run.exit_status) << short_run.error;
  EXPECT_TRUE(free_run.console == short_run.console);
  EXPECT_TRUE(read_file(dir.file("one.csv")) == read_file(dir.file("eight.csv")));
}

// --help and --version whose text cannot be written: a file beyond the
// size limit, a standard output that is closed. Exit status 1 and a
// message, never 0.
TEST(WriteContractFaults, HelpAndVersionCheckTheirWrites) {
  if (program_is_windows()) GTEST_SKIP() << "a shell's limits on the Linux program";
  for (const char* arguments : {"--help", "--version", "import --help",
                                "export --help", "chance --help",
                                "annotate --help", "match --help"}) {
    for (const char* redirection : {"> out.txt", ">&-"}) {
      SCOPED_TRACE(std::string(arguments) + " " + redirection);
      TempDir dir;
      // The limit holds the program alone; its messages go through a pipe.
      write_file(dir.file("run.sh"),
                 "cd '" + dir.path() + "' && ( (ulimit -f 0; LC_ALL=ja_JP.UTF-8 "
                 "DCR_CONSOLE=utf-8 exec '" + DCR_PROGRAM_PATH + "' " +
                 arguments + " " + redirection +
                 "); echo $? > status.txt) 2>&1 | cat > err.txt\n");
      ASSERT_EQ(0, std::system(("/bin/sh '" + dir.file("run.sh") + "'").c_str()));
      EXPECT_EQ("1\n", read_file(dir.file("status.txt")));
      EXPECT_EQ("エラー：出力ファイルに書き込めません：標準出力\r\n",
                read_file(dir.file("err.txt")));
    }
  }
}

// True when the bytes hold no control byte but the CR LF that end lines.
bool only_visible_bytes(const std::string& bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const unsigned char byte = static_cast<unsigned char>(bytes[k]);
    const bool line_end = (byte == '\r' && k + 1 < bytes.size() &&
                           bytes[k + 1] == '\n') ||
                          (byte == '\n' && k > 0 && bytes[k - 1] == '\r');
    if ((byte < 0x20 || byte == 0x7F) && !line_end && byte != '\t')
      return false;
  }
  return true;
}

TEST(WriteContractEndToEnd, ControlBytesInNamesAreMadeVisible) {
  // A Ctrl-Z, an escape and a DEL in GMN identifiers: a table that held one
  // would end there for every reader.
  TempDir dir;
  std::string gmn = read_file((kCatalogues / kGmn).string());
  for (const char* id : {"20181210010656_eBlUM", "20181210012238_ucxkx"}) {
    const std::size_t at = gmn.find(id);
    ASSERT_NE(std::string::npos, at);
    gmn[at + 17] = '\x1a';
    gmn[at + 18] = '\x1b';
    gmn[at + 19] = '\x7f';
  }
  write_file(dir.file("gmn.txt"), gmn);
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"import", "gmn", "--map", "-o", "t.txt",
                                "gmn.txt"})
                   .exit_status);
  const std::string table = read_file(dir.file("t.txt"));
  EXPECT_TRUE(only_visible_bytes(table));
  EXPECT_TRUE(table.find("\r\nGeB???") != std::string::npos);
  EXPECT_TRUE(only_visible_bytes(read_file(dir.file("t.txt.map"))));
  // Every orbit line is read: 497, the first the reference.
  const ProgramRun annotated = run_program_with_arguments(
      dir.path(), {"annotate", "-o", "t.DCR", "t.txt"}, "DCR_CONSOLE=utf-8");
  EXPECT_EQ(0, annotated.exit_status);
  EXPECT_TRUE(annotated.error.find(" 497 ") != std::string::npos)
      << annotated.error;
  // A table written by hand with a control byte in an ID: the CSV has none.
  std::string hand = read_file(dir.file("t.DCR"));
  hand[hand.find("\r\nGeB???") + 3] = '\x01';
  write_file(dir.file("hand.DCR"), hand);
  ASSERT_EQ(0, run_program_with_arguments(
                   dir.path(), {"export", "-o", "t.csv", "hand.DCR"})
                   .exit_status);
  EXPECT_TRUE(only_visible_bytes(read_file(dir.file("t.csv"))));
}

}  // namespace

namespace {

// A Ctrl-Z, a NUL and a DEL in a JPL designation and an MDC shower code,
// which the IDs of columns 1-6 are made of, and in an MDC LP, which the map
// holds: neither the table nor its map carries one.
TEST(WriteContractEndToEnd, ControlBytesInJplAndMdcNamesAreMadeVisible) {
  const struct {
    const char* format;
    const char* file;
    std::string from, to;  // every `from` in the file becomes `to`
    const char* id;        // the line's ID
  } cases[] = {
      {"jpl", "ELEMENTS.COMET", "C/1861 G1 (Thatcher)",
       std::string("C/18\x1a" "1 G1 (Thatcher)"), "C/18?1"},
      {"jpl", "ELEMENTS.COMET", "  1P/Halley", std::string("\x1a\x7f" "1P/Halley"),
       "??1P/H"},
      {"mdc", "streamfulldata.csv", "|4|0|GEM|", std::string("|4|0|G\x1aM|"),
       "004G?M"},
      {"mdc", "streamfulldata.csv", "\n22|4|0|GEM|",
       std::string("\n2\x00" "2|4|0|G\x7fM|", 13), "004G?M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    TempDir dir;
    std::string bytes = read_file((kCatalogues / c.file).string());
    std::size_t replaced = 0;
    for (std::size_t at = bytes.find(c.from); at != std::string::npos;
         at = bytes.find(c.from, at + c.to.size()), ++replaced)
      bytes.replace(at, c.from.size(), c.to);
    ASSERT_GT(replaced, 0u);
    write_file(dir.file(c.file), bytes);
    const ProgramRun run = run_program_with_arguments(
        dir.path(), {"import", c.format, "--map", "-o", "t.txt", c.file});
    ASSERT_EQ(0, run.exit_status) << run.error;
    const std::string table = read_file(dir.file("t.txt"));
    EXPECT_TRUE(only_visible_bytes(table));
    EXPECT_NE(std::string::npos, table.find(std::string("\r\n") + c.id + " "));
    EXPECT_TRUE(only_visible_bytes(read_file(dir.file("t.txt.map"))));
  }
}

// Every command whose output cannot be written whole (a file size limit of
// 1 KiB): the report names the output, the old output stays byte for byte
// and the temporary file goes.
TEST(WriteContractFaults, FailedWritesKeepTheOldOutputs) {
  if (program_is_windows()) GTEST_SKIP() << "wine: no RLIMIT_FSIZE";
  const std::string kWriteFailed = "エラー：出力ファイルへの書き込みに失敗しました：";
  const std::string kCannotWrite = "エラー：出力ファイルに書き込めません：";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"annotate", "lyrids.txt"}, kWriteFailed + "lyrids.DCR"},
      {{"match", "KIDO-OYA.out", "KIDO-ALL.out"}, kWriteFailed + "KIDO-DCR.out"},
      {{"import", "gmn", "--map", "-o", "out.txt", kGmn}, kCannotWrite + "out.txt"},
      {{"export", "-o", "out.csv", "table.DCR"}, kCannotWrite + "out.csv"},
      {{"chance", "-o", "chance.csv", "--realisations", "19", "KIDO-OYA.out",
        "KIDO-ALL.out"},
       kCannotWrite + "chance.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    TempDir dir;
    set_up(dir);
    const auto before = files_in(dir.path());
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--quiet");
    ProgramLimits limits;
    limits.file_size = 1024;
    const ProgramRun run = run_program_with_limits(
        dir.path(), arguments, limits, "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=utf-8");
    EXPECT_EQ(1, run.exit_status);
    EXPECT_TRUE(run.error.ends_with(c.message + "\r\n")) << run.error;
    EXPECT_EQ("", changed_files(before, dir.path()));
  }
}

// Output names of 241 to 255 bytes, the longest a file system takes: the
// temporary name beside them is cut to fit, and each command writes the
// output it writes under a short name.
TEST(WriteContractEndToEnd, OutputNamesOfUpTo255BytesAreWritten) {
  TempDir dir;
  set_up(dir);
  const auto inputs = files_in(dir.path());
  const struct {
    std::vector<std::string> arguments;  // the output's name comes last
  } commands[] = {
      {{"annotate", "lyrids.txt", "-o"}},
      {{"match", "KIDO-OYA.out", "KIDO-ALL.out", "-o"}},
      {{"import", "gmn", kGmn, "-o"}},
      {{"export", "table.DCR", "-o"}},
  };
  for (const auto& c : commands) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("short.out");
    ASSERT_EQ(0, run_program_with_arguments(dir.path(), arguments).exit_status);
    const std::string expected = read_file(dir.file("short.out"));
    fs::remove(dir.file("short.out"));
    for (const std::size_t length : {241u, 255u}) {
      SCOPED_TRACE(arguments[0] + " " + std::to_string(length));
      // a name of Japanese characters (3 bytes each in UTF-8) and letters;
      // of letters alone under wine, where the program counts the code
      // page 932 bytes of a name (2 a character) and Linux the UTF-8 ones
      // (Windows' own limit is 255 UTF-16 units)
      std::string name;
      while (!program_is_windows() && name.size() + 3 <= length - 4)
        name += "流";
      name += std::string(length - 4 - name.size(), 'x') + ".out";
      ASSERT_EQ(length, name.size());
      arguments.back() = name;
      const ProgramRun run = run_program_with_arguments(dir.path(), arguments);
      EXPECT_EQ(0, run.exit_status) << run.error;
      EXPECT_TRUE(expected == read_file(dir.file(name)));
      fs::remove(dir.file(name));
      EXPECT_TRUE(inputs == files_in(dir.path()));  // no temporary file
    }
  }
}

// True when the bytes are UTF-8 throughout (a code page 932 message is not).
bool is_utf8_text(const std::string& bytes) {
  for (std::size_t k = 0; k < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[k]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2
                               : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || k + length > bytes.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(bytes[k + i]) >> 6) != 0x2) return false;
    k += length;
  }
  return true;
}

// Address spaces from a little less than the program loads in to a little
// more than a run needs, where memory is also too short to load the
// conversion to UTF-8 (iconv's modules): where DCR_CONSOLE=utf-8 asks for
// UTF-8, every message comes in UTF-8 (in English when nothing converts the
// Japanese texts), never in code page 932.
TEST(WriteContractScarceMemory, MessagesInUtf8WhereAskedForAtTheSmallestLimits) {
  if (program_is_windows() || !threads_can_be_refused())
    GTEST_SKIP() << "address-space limits of the Linux program without a "
                    "sanitizer";
  TempDir dir;
  set_up(dir);
  const std::vector<std::vector<std::string>> commands = {
      {"annotate", "lyrids.txt"},
      {"import", "gmn", "-o", "out.txt", kGmn},
      {"export", "-o", "out.csv", "table.DCR"},
      {"chance", "-o", "chance.csv", "--realisations", "19", "KIDO-OYA.out",
       "KIDO-ALL.out"},
  };
  for (const auto& arguments : commands) {
    int failures = 0;
    for (long long kib = 5600; kib <= 8000; kib += 200) {
      SCOPED_TRACE(arguments[0] + " at " + std::to_string(kib) + " KiB");
      ProgramLimits limits;
      limits.address_space = kib * 1024;
      const ProgramRun run = run_program_with_limits(
          dir.path(), arguments, limits, "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=utf-8");
      if (run.exit_status == 127) continue;  // the program did not load
      EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 1) << run.error;
      EXPECT_TRUE(is_utf8_text(run.error)) << run.error;
      if (run.exit_status == 1) ++failures;
    }
    EXPECT_GT(failures, 0) << arguments[0] << ": no limit that it fails at";
  }
}

}  // namespace
