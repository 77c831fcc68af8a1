// Runs of the built program in which something goes wrong: a write that
// fails, an output that cannot be replaced, a console that ends, an element
// field that cannot be read. Each must end with the two-line report and exit
// status 1 and leave the input as it was; a failed write keeps the old
// output, an unreadable field what was written up to it.
// Then tables with stray bytes, a huge line and ten million lines, which must
// simply work with flat memory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/explanation.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace report_text;

// A table of `count` orbit lines in sections of `section` lines, each opened
// by a directive (the five modes in turn) and a header line, with a text line
// here and there.
std::string orbit_table(int count, unsigned first = 0, int section = 40) {
  static const char* const kDirectives[] = {"ZEMLO", "ZEMLO=D", "ZEMLO=D'",
                                            "ZEMLO=D'10", "ZEMLO=S"};
  std::string table;
  for (int k = 0; k < count; ++k) {
    if (k % section == 0) {
      table += std::string(kDirectives[k / section % 5]) + "\r\n";
      table += std::string(kHeaderLine) + "\r\n";
    }
    if (k % 7 == 3) table += "  (observed through thin cloud)\r\n";
    table += orbit_line(first + unsigned(k)) + "\r\n";
  }
  return table;
}

// The orbit line with its eccentricity field made unreadable.
std::string unreadable(std::string line) {
  line.replace(48, 6, " 0.9x8");
  return line;
}

// The program's output for a table that it annotates without failing, and
// its console up to the prompt that follows the run.
struct Annotated {
  std::string output;
  std::string console;
};
Annotated annotated_by_program(const std::string& table) {
  TempDir dir;
  write_file(dir.file("t.txt"), table);
  const ProgramRun run = run_program(dir.path(), "t.txt\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  const std::string prompt = kPromptBytes;
  EXPECT_TRUE(run.console.ends_with(prompt));
  return {read_file(dir.file("t.DCR")),
          run.console.substr(0, run.console.size() - prompt.size())};
}

TEST(FaultInjection, FailedWriteKeepsTheOldOutputAndReports) {
  // One section each, so that no progress line comes before the report.
  const std::string table = orbit_table(20000, 0, 20000);  // 1.8 MB output
  const std::string small = orbit_table(30);  // fits the output buffer
  // Every line of the list is close to the first parent.
  const std::string parents = crlf_lines({orbit_line(7), orbit_line(70)});
  std::string list;
  for (int k = 0; k < 2000; ++k)
    list += crlf_lines({orbit_line(7), "  (same night)"});
  const struct {
    const char* name;
    std::string answer;
    long long limit;
    const std::string& where;
  } cases[] = {
      // The limit strikes while lines are written.
      {"t.DCR", "t.txt\r\n\r\n", 300000, kAtRun},
      // Everything is buffered; the write at the close fails.
      {"s.DCR", "s.txt\r\n\r\n", 1000, kAtClose},
      {"KIDO-DCR.out", "1\r\n\r\n", 70000, kAtTwoFileRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir full, limited;
    for (const TempDir* dir : {&full, &limited}) {
      write_file(dir->file("t.txt"), table);
      write_file(dir->file("s.txt"), small);
      write_file(dir->file("KIDO-OYA.out"), parents);
      write_file(dir->file("KIDO-ALL.out"), list);
    }
    const ProgramRun reference = run_program(full.path(), c.answer);
    const std::string complete = read_file(full.file(c.name));
    ASSERT_EQ(0, reference.exit_status);
    ASSERT_GT(complete.size(), std::size_t(c.limit));

    // An old output of an earlier run: it stays, byte for byte, and the
    // temporary file goes.
    const std::string old = "old output\r\n";
    write_file(limited.file(c.name), old);
    const auto before = files_in(limited.path());
    const ProgramRun run = run_program(limited.path(), c.answer, {c.limit});
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + error_report(kOutputWrite, c.where), run.console);
    EXPECT_EQ(before, files_in(limited.path()));
  }
}

TEST(FaultInjection, OutputThatCannotBeReplaced) {
  const std::string table = orbit_table(5);
  const struct {
    const char* input;       // the table, under this name
    const char* directory;   // a directory made beforehand
    const char* answer;
    std::string report;
  } cases[] = {
      // A directory holds the output's name: it is not deleted.
      {"orbits.txt", "orbits.DCR", "orbits.txt\r\n",
       error_report(kOutputReplace, kAtDeleteOutput)},
      {"KIDO-OYA.out", "KIDO-DCR.out", "1\r\n",
       error_report(kOutputReplace, kAtTwoFileDeleteOutput)},
      // d.x/y/orbits gives d.DCR/orbits, in a directory that does not exist.
      {"d.x/y/orbits", "d.x/y", "d.x/y/orbits\r\n",
       error_report(kOutputCreate, kAtCreateOutput)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TempDir dir;
    fs::create_directories(dir.file(c.directory));
    write_file(dir.file(std::string(c.directory) + "/inside"), "kept\r\n");
    write_file(dir.file(c.input), table);
    write_file(dir.file("KIDO-ALL.out"), table);
    const auto before = files_in(dir.path());
    const ProgramRun run = run_program(dir.path(), c.answer);
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(kPromptBytes + c.report, run.console);
    EXPECT_EQ(before, files_in(dir.path()));
  }
}

// The console bytes of the explanation pages up to their pause number
// `pauses`, the pause text included; all of them when they have fewer.
std::string pages_until_pause(int pauses) {
  std::string bytes;
  for (int k = 0; k < kExplanationPageCount; ++k) {
    const ExplanationEntry& entry = kExplanationPages[k];
    if (!entry.pause) {
      bytes += std::string(entry.text) + "\r\n";
      continue;
    }
    bytes += "Enter \x82\xc5 \x91\xb1\x82\xab :";  // Enter で 続き :
    if (--pauses == 0) break;
  }
  return bytes;
}

TEST(FaultInjection, EndOfConsoleInput) {
  const std::string table = orbit_table(3);
  const std::string prompt = kPromptBytes;
  const struct {
    const char* console_input;
    std::string console;
    const std::string& where;
  } cases[] = {
      {"", prompt, kAtPrompt},
      {"?\r\n", prompt + pages_until_pause(1), kAtPause},
      {"?\r\n\r\n", prompt + pages_until_pause(2), kAtPause},
      {"?\n\n\n", prompt + pages_until_pause(3), kAtPause},
      {"?\r\n\r\n\r\n\r\n", prompt + pages_until_pause(4) + prompt, kAtPrompt},
      // A Ctrl-Z anywhere in the line ends the console, even inside a name
      // that would open a table.
      {"t.txt\x1a\r\n", prompt, kAtPrompt},
      {"t\x1a.txt\r\nt.txt\r\n", prompt, kAtPrompt},
      {"?\r\n\r\n x\x1a\r\n", prompt + pages_until_pause(2), kAtPause},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.console_input)));
    TempDir dir;
    write_file(dir.file("t.txt"), table);
    const ProgramRun run = run_program(dir.path(), c.console_input);
    EXPECT_EQ(1, run.exit_status);
    EXPECT_EQ(c.console + error_report(kConsoleEnd, c.where), run.console);
    const auto files = files_in(dir.path());
    EXPECT_EQ(1u, files.size());
    EXPECT_EQ(table, files.at("t.txt"));
  }
}

TEST(FaultInjection, ConsoleEndAfterARunKeepsItsOutput) {
  const std::string table = orbit_table(300);
  TempDir dir;
  write_file(dir.file("t.txt"), table);
  const ProgramRun run = run_program(dir.path(), "t.txt\r\n\x1a");
  EXPECT_EQ(1, run.exit_status);
  EXPECT_EQ(kPromptBytes + std::string(kPromptBytes) +
                error_report(kConsoleEnd, kAtPrompt),
            run.console);
  EXPECT_EQ(annotated_by_program(table).output, read_file(dir.file("t.DCR")));
  EXPECT_EQ(table, read_file(dir.file("t.txt")));
}

TEST(FaultInjection, UnreadableElementInTheMiddleOfALargeTable) {
  // 100,000 good lines, the bad one, 100,000 more; the bad line is a
  // comparison line, or the reference right after a directive, or the
  // first orbit line of the table, whose generated header still goes out.
  const std::string before = orbit_table(100000);
  const std::string after = orbit_table(100000, 100001);
  const std::string bad = unreadable(orbit_line(100000)) + "\r\n";
  std::string notes;
  for (int k = 0; k < 5000; ++k) notes += "  night " + std::to_string(k) + "\r\n";
  const std::string header_of_d =  // mode D, 77 bytes
      std::string(43, ' ') + "   D    e     q     \x83\xd6    \x83\xb6     i\r\n";
  const struct {
    const char* name;
    std::string table;
    std::string last_records;  // written between what precedes the bad
                               // line and the report
  } cases[] = {
      {"comparison", before + bad + after, ""},
      {"reference", before + "ZEMLO=D\r\n" + bad + after, ""},
      {"first reference", "ZEMLO=D\r\n" + notes + bad + after, header_of_d},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t bad_at = c.table.find(bad);
    const Annotated expected = annotated_by_program(c.table.substr(0, bad_at));
    TempDir dir;
    write_file(dir.file("t.txt"), c.table);
    const ProgramRun run = run_program(dir.path(), "t.txt\r\n\r\n");
    EXPECT_EQ(1, run.exit_status);
    // The bad line's number: the records before it, plus one.
    const unsigned long line =
        1 + static_cast<unsigned long>(std::count(
                c.table.begin(), c.table.begin() + long(bad_at), '\n'));
    EXPECT_EQ(expected.console +
                  error_report(kElementUnreadable, kAtRun + in_table(line)),
              run.console);
    EXPECT_TRUE(read_file(dir.file("t.DCR")) ==
                expected.output + c.last_records);
    EXPECT_TRUE(read_file(dir.file("t.txt")) == c.table);
  }
}

TEST(FaultInjection, UnreadableElementInTheOrbitList) {
  // The first parent's pass writes what precedes the bad line of the list;
  // the second parent is never reached.
  const std::string list_before = orbit_table(2000);
  const std::string list =
      list_before + unreadable(orbit_line(2000)) + "\r\n" + orbit_table(2000);
  const std::string first_parent = crlf_lines({kHeaderLine, orbit_line(5)});
  const std::string parents = first_parent + crlf_lines({orbit_line(1500)});

  TempDir expected_dir;
  write_file(expected_dir.file("KIDO-OYA.out"), first_parent);
  write_file(expected_dir.file("KIDO-ALL.out"), list_before);
  const ProgramRun expected_run = run_program(expected_dir.path(), "1\r\n\r\n");
  ASSERT_EQ(0, expected_run.exit_status);
  const std::string expected = read_file(expected_dir.file("KIDO-DCR.out"));
  const std::string prompt = kPromptBytes;
  ASSERT_TRUE(expected_run.console.ends_with(prompt));

  TempDir dir;
  write_file(dir.file("KIDO-OYA.out"), parents);
  write_file(dir.file("KIDO-ALL.out"), list);
  const ProgramRun run = run_program(dir.path(), "1\r\n\r\n");
  EXPECT_EQ(1, run.exit_status);
  const unsigned long bad_line =
      1 + static_cast<unsigned long>(
              std::count(list_before.begin(), list_before.end(), '\n'));
  EXPECT_EQ(expected_run.console.substr(
                0, expected_run.console.size() - prompt.size()) +
                error_report(kElementUnreadable,
                             kAtTwoFileRun + in_orbit_list(bad_line)),
            run.console);
  EXPECT_EQ(expected, read_file(dir.file("KIDO-DCR.out")));
  EXPECT_EQ(parents, read_file(dir.file("KIDO-OYA.out")));
  EXPECT_TRUE(list == read_file(dir.file("KIDO-ALL.out")));
}

TEST(HostileInput, StrayBytesPassThrough) {
  const std::string reference = orbit_line(1);
  // The reference again, with a NUL in its ID, a lone CR in its UT and
  // bytes that are no code page 932 at all after the elements: D and D'
  // are 0.00 and everything else passes through.
  std::string odd = reference;
  odd[2] = '\0';
  odd[18] = '\r';
  odd += "\x81\x7f\xff\xfd\x80";
  std::string odd_annotated = odd;
  odd_annotated.replace(39, 4, "0.00").replace(44, 4, "0.00");
  const std::string table = std::string(kHeaderLine) + "\r\n" +
                            std::string("\0\0\0\r\n", 5) + "a\rb\r\r\n" +
                            "\x82\xa0\x82\r\xff\xfe  \r\n" + reference +
                            "\r\n" + odd + "\r\r\n" + "tail\r";
  const std::string expected =
      std::string(kHeaderLine) + "\r\n" + std::string("\0\0\0\r\n", 5) +
      "a\rb\r\r\n" + "\x82\xa0\x82\r\xff\xfe\r\n" + reference + "\r\n" +
      std::string(41, ' ') + "D    D'\r\n" + odd_annotated + "\r\r\n" +
      "tail\r\n";
  TempDir dir;
  write_file(dir.file("t.txt"), table);
  const ProgramRun run = run_program(dir.path(), "t.txt\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(kPromptBytes + std::string(kPromptBytes), run.console);
  EXPECT_EQ(expected, read_file(dir.file("t.DCR")));
  EXPECT_EQ(table, read_file(dir.file("t.txt")));
}

// The resident set that shows a table was streamed: far below the sizes
// below, well above what the program and its buffers need.
constexpr long kFlatMemoryKiB = 48L * 1024;

TEST(HostileInput, HundredMegabyteLine) {
  // A comparison line that goes on for 100 MB: only its first 89 bytes
  // count, and the lines after it are read as usual.
  const std::string filler(1 << 20, 'x');
  const std::string start = crlf_lines({kHeaderLine, orbit_line(1)}) +
                            orbit_line(2) + filler.substr(0, 11);
  const std::string end = "\r\n" + orbit_line(3) + "\r\n";
  const Annotated expected = annotated_by_program(start + end);

  TempDir dir;
  {
    std::ofstream out(dir.file("t.txt"), std::ios::binary);
    out << start;
    for (int k = 0; k < 100; ++k) out << filler;
    out << end;
  }
  const std::uintmax_t size = fs::file_size(dir.file("t.txt"));
  const ProgramRun run = run_program(dir.path(), "t.txt\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  EXPECT_EQ(expected.console + kPromptBytes, run.console);
  EXPECT_EQ(expected.output, read_file(dir.file("t.DCR")));
  EXPECT_EQ(size, fs::file_size(dir.file("t.txt")));
  EXPECT_LT(run.peak_memory_kib, kFlatMemoryKiB);
}

TEST(HostileInput, TenMillionLines) {
  // 100,000 sections of 100 lines: every section annotates alike, so the
  // output is one section's output 100,000 times over.
  std::string section = crlf_lines({"ZEMLO", kHeaderLine});
  for (unsigned k = 0; k < 97; ++k) section += orbit_line(k) + "\r\n";
  section += "  end of night\r\n";
  constexpr long kSections = 100000;
  const std::string section_output = annotated_by_program(section).output;

  TempDir dir;
  write_repeated(dir.file("t.txt"), section, kSections);
  const ProgramRun run = run_program(dir.path(), "t.txt\r\n\r\n");
  EXPECT_EQ(0, run.exit_status);
  // A progress line for every 50th of the 100,000 references.
  EXPECT_TRUE(kPromptBytes + progress_lines("Q00000", int(kSections)) +
                  kPromptBytes ==
              run.console);
  EXPECT_TRUE(holds_repeated(dir.file("t.DCR"), section_output, kSections));
  EXPECT_TRUE(holds_repeated(dir.file("t.txt"), section, kSections));
  EXPECT_LT(run.peak_memory_kib, kFlatMemoryKiB);
}

}  // namespace
