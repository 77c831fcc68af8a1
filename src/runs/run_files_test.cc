#include "runs/run_files.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kReference =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const std::string kCompared =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";

// The outcome of a run on files by name.
struct Outcome {
  bool ok;
  Failure failure;
};

Outcome annotate_named(const std::string& input, const std::string& output) {
  std::FILE* console = std::tmpfile();
  ProcessorState state;
  Outcome outcome;
  outcome.ok = annotate_file(input, output, state, make_angle_constants(),
                             {console, fileno(console), "interrupted", "no memory"}, &outcome.failure);
  std::fclose(console);
  return outcome;
}

Outcome match_named(const std::string& parents, const std::string& list,
                    const std::string& output) {
  std::FILE* console = std::tmpfile();
  ProcessorState state;
  Outcome outcome;
  outcome.ok = match_files(parents, list, output, state, make_angle_constants(),
                           {console, fileno(console), "interrupted", "no memory"}, &outcome.failure);
  std::fclose(console);
  return outcome;
}

// The dialogue's rule (dialogue/dialogue_test.cc has its cases within 20 bytes) on
// names of any length.
TEST(SingleFileOutputName, AnyLength) {
  const struct { const char* name; const char* output; } cases[] = {
      {"meteors-of-the-night-of-2022-03-04.txt",
       "meteors-of-the-night-of-2022-03-04.DCR"},
      {"0123456789abcdefghij", "0123456789abcdefghij.DCR"},
      {"0123456789abcdefghij.orbit", "0123456789abcdefghij.DCRit"},
      {"x", "x.DCR"},
      {"", ".DCR"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.output, single_file_output_name(c.name)) << c.name;
}

// Names the dialogue never gives: other folders, blanks, no extension. The
// output is what the run writes, and nothing else is left beside it.
TEST(RunFiles, AnyNamesInAnyFolders) {
  TempDir dir;
  fs::create_directories(dir.file("tables/2024"));
  fs::create_directories(dir.file("results"));
  const std::string table = crlf_lines({kHeaderLine, kReference, kCompared});
  write_file(dir.file("tables/2024/eta aquariids"), table);
  write_file(dir.file("results/eta annotated"), "old\r\n");
  const Outcome annotated = annotate_named(
      dir.file("tables/2024/eta aquariids"), dir.file("results/eta annotated"));
  EXPECT_TRUE(annotated.ok);
  EXPECT_EQ(annotate(table).output,
            read_file(dir.file("results/eta annotated")));

  write_file(dir.file("tables/parents"), crlf_lines({kReference}));
  write_file(dir.file("tables/list"), crlf_lines({kReference}));
  const Outcome matched = match_named(dir.file("tables/parents"),
                                      dir.file("tables/list"),
                                      dir.file("results/matched"));
  EXPECT_TRUE(matched.ok);
  // The parent against itself: the generated header, two empty records,
  // the parent, then the same line with its values.
  std::string same = kReference;
  same.replace(39, 4, "0.00").replace(44, 4, "0.00");
  EXPECT_EQ(crlf_lines({std::string(41, ' ') +
                            "D    D'   e     q     \x83\xd6    \x83\xb6     i",
                        "", "", kReference, same}),
            read_file(dir.file("results/matched")));
  const auto files = files_in(dir.file("results"));
  EXPECT_EQ(2u, files.size());
}

// The checks of the names, at the steps the reports name.
TEST(RunFiles, NamesThatCannotServe) {
  TempDir dir;
  write_file(dir.file("t.txt"), crlf_lines({kReference, kCompared}));
  write_file(dir.file("list"), crlf_lines({kCompared}));
  fs::create_directory(dir.file("a folder"));
  const std::string nul_name = dir.file("t.txt") + std::string(1, '\0') + "x";
  const struct {
    const char* name;
    Outcome outcome;
    FailureKind kind;
    FailureWhere where;
  } cases[] = {
      {"missing input", annotate_named(dir.file("none"), dir.file("o")),
       FailureKind::InputOpen, FailureWhere::SingleFileOpenInput},
      // A NUL byte would open t.txt under a name that is not the one given.
      {"input with NUL", annotate_named(nul_name, dir.file("o")),
       FailureKind::InputOpen, FailureWhere::SingleFileOpenInput},
      {"no output name", annotate_named(dir.file("t.txt"), ""),
       FailureKind::OutputNameTooLong, FailureWhere::SingleFileOutputName},
      {"output is the input",
       annotate_named(dir.file("t.txt"), dir.file("t.txt")),
       FailureKind::OutputIsInput, FailureWhere::SingleFileOutputName},
      {"output is a folder",
       annotate_named(dir.file("t.txt"), dir.file("a folder")),
       FailureKind::OutputReplace, FailureWhere::SingleFileDeleteOutput},
      {"output in no folder",
       annotate_named(dir.file("t.txt"), dir.file("no/o")),
       FailureKind::OutputCreate, FailureWhere::SingleFileCreateOutput},
      {"output with NUL",
       annotate_named(dir.file("t.txt"), dir.file("o") + std::string(1, '\0')),
       FailureKind::OutputCreate, FailureWhere::SingleFileCreateOutput},
      {"output is the list",
       match_named(dir.file("t.txt"), dir.file("list"), dir.file("list")),
       FailureKind::OutputIsInput, FailureWhere::TwoFileDeleteOutput},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.outcome.ok) << c.name;
    EXPECT_EQ(c.kind, c.outcome.failure.kind) << c.name;
    EXPECT_EQ(c.where, c.outcome.failure.where) << c.name;
  }
  // Nothing was written anywhere.
  EXPECT_EQ(2u, files_in(dir.path()).size());
}

}  // namespace

namespace {

// Two-file runs by name with the heap all but full: 0, 8 KiB, 16 KiB ...
// 512 KiB free.
//   returns 0 when each gave the output of an unhindered run, or a report
//   that left the old output as it was and no temporary file, and the
//   memory report came at least once; 1 otherwise
int matches_without_memory(const TempDir& dir, const std::string& expected) {
  const std::string old_output = "old output\r\n";
  const std::string output = dir.file("out");
  int reports = 0, wrong = 0;
  for (std::size_t room = 0; room <= (512 << 10); room += 8 << 10) {
    write_file(output, old_output);
    Outcome outcome;
    {
      const ScarceMemory scarce(room);
      outcome = match_named(dir.file("parents"), dir.file("list"), output);
    }
    const auto files = files_in(dir.path());
    if (files.size() != 3) ++wrong;  // a temporary file stayed
    if (outcome.ok) {
      if (read_file(output) != expected) ++wrong;
    } else {
      if (outcome.failure.kind == FailureKind::NoMemory) ++reports;
      if (read_file(output) != old_output) ++wrong;
    }
  }
  std::printf("%d memory reports, %d wrong\n", reports, wrong);
  return wrong == 0 && reports > 0 ? 0 : 1;
}

TEST(RunFiles, WithoutMemoryTheOldOutputStays) {
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  TempDir dir;
  std::string list;
  for (int k = 0; k < 2000; ++k) list += kCompared + "\r\n";
  write_file(dir.file("parents"), kReference + "\r\n");
  write_file(dir.file("list"), list);
  ASSERT_TRUE(match_named(dir.file("parents"), dir.file("list"),
                          dir.file("out"))
                  .ok);
  const std::string expected = read_file(dir.file("out"));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(matches_without_memory(dir, expected)),
              testing::ExitedWithCode(0), "");
}

}  // namespace
