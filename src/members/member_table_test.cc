// The membership table: its CSV cells, the maps it reads, the pairs the
// two-file run hands it on each of its ways through the list, and the rows
// written from them.
#include "members/member_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "matching/acceptance.h"
#include "members/csv_writer.h"
#include "members/source_map.h"
#include "support/test_support.h"
#include "support/two_file_support.h"

namespace {

// Checks the parts the membership table is built from, and the pairs a two-file run records into
// it. The CSV writer's cells are compared byte for byte through a temporary file. The map reader
// is given records of both widths, an unsorted map and malformed ones. The run goes twice over
// generated files, once through a positionable list and once through a pipe, and the two tables
// are compared field by field through pairs_text. Each pair is checked against its parent's window
// and limits, and scaled_distance is checked per mode against ratios worked out by hand.
TEST(CsvWriter, QuotesWhatNeedsItAndWritesNumbersShortestExact) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  {
    CsvWriter csv(file);
    csv.header({"a", "b"});
    csv.text("plain");
    csv.text("a,b");
    csv.text("say \"hi\"");
    csv.text("two\r\nlines");
    csv.end_row();
    csv.number(0.1f);  // the float, not the double 0.100000001...
    csv.number(0.07014364f);
    // A NaN and an infinity each write an empty cell, which is why the expected row holds two
    // empty cells between 0.07014364 and 1e-07.
    csv.number(std::numeric_limits<float>::quiet_NaN());
    csv.number(std::numeric_limits<double>::infinity());
    csv.number(1e-7);
    csv.whole(-12);
    // empty() adds a last empty cell, so the row ends in a comma just before its CR LF.
    csv.empty();
    csv.end_row();
    // cp932_text converts its bytes to UTF-8, so the expected row holds a six-byte UTF-8 sequence
    // in place of the four bytes given.
    csv.cp932_text("\x97\xac\x90\xaf");  // 流星
    csv.end_row();
    ASSERT_TRUE(csv.flush());
  }
  // Text cells are quoted only when they hold a comma, a quote or a line end, and an inner quote
  // is doubled; the header row and every row end in CR LF.
  EXPECT_EQ(
      "a,b\r\n"
      "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n"
      "0.1,0.07014364,,,1e-07,-12,\r\n"
      "\xe6\xb5\x81\xe6\x98\x9f\r\n",
      file_contents(file));
  std::fclose(file);
}

TEST(SourceMap, ReadsRecordsOfBothFormsAndRefusesOthers) {
  TempDir dir;
  // Each case gives the map's bytes, the load result expected, and the 1-based record number
  // reported when the result is Malformed. "no name" has one tab and so too few fields. "no
  // number" fails on its second record. The unsorted map's last record has no line end and is
  // still read.
  const struct {
    const char* name;
    std::string bytes;
    SourceMap::Load load;
    std::uint64_t bad_line;
  } cases[] = {
      {"new", "2\tGPprt1\t20181210030753_Pprt1\ttraj.txt\tGEM\r\n"
              "3\tG00001\tx\ttraj.txt\t\r\n",
       SourceMap::Load::Read, 0},
      {"old", "2\tQZN000\t20181210010656_eBlUM\n", SourceMap::Load::Read, 0},
      {"unsorted", "3\tG00001\tx\ttraj.txt\t\r\n"
                   "2\tGPprt1\t20181210030753_Pprt1\ttraj.txt\tGEM",
       SourceMap::Load::Read, 0},
      {"no name", "2\tQZN000\r\n", SourceMap::Load::Malformed, 1},
      {"no number", "2\tA\tb\r\nx\tB\tc\r\n", SourceMap::Load::Malformed, 2},
      {"line 0", "0\tA\tb\r\n", SourceMap::Load::Malformed, 1},
  };
  for (const auto& c : cases) {
    write_file(dir.file("map"), c.bytes);
    SourceMap map;
    std::uint64_t bad_line = 0;
    ASSERT_EQ(c.load, map.load(dir.file("map"), &bad_line)) << c.name;
    EXPECT_EQ(c.bad_line, bad_line) << c.name;
    if (c.load != SourceMap::Load::Read) continue;
    const auto first = map.entry(2);
    ASSERT_TRUE(first) << c.name;
    EXPECT_EQ(c.bytes.find("GEM") != std::string::npos ? "GEM" : "",
              first->shower)
        << c.name;
    EXPECT_FALSE(map.entry(1)) << c.name;
    EXPECT_FALSE(map.entry(4)) << c.name;
  }
  SourceMap map;
  std::uint64_t unused = 0;
  // A name that does not exist is Absent. The directory itself comes back Unreadable, whether
  // opening it fails or reading it does.
  EXPECT_EQ(SourceMap::Load::Absent, map.load(dir.file("none"), &unused));
  EXPECT_EQ(SourceMap::Load::Unreadable, map.load(dir.path(), &unused));
  // With no map named, the path is the table's own path with .map added.
  EXPECT_EQ(dir.file("x.txt.map"), map_path_for(dir.file("x.txt"), {}));
}

// The pairs of a table, field by field (floats by their bits).
std::string pairs_text(const MemberTable& table) {
  // Floats are printed as their bit patterns, so two tables match only when every criterion value
  // is bit-identical, NaN included; a float comparison would call two NaNs different.
  std::string text;
  for (const MemberParent& p : table.parents())
    text += "parent " + std::to_string(p.line) + " " +
            std::string(p.id.data(), 6) + " " +
            std::string(criterion_row(p.mode.first).name) + "," +
            std::to_string(int(p.mode.second)) + "\n";
  for (std::size_t k = 0; k < table.pairs().size(); ++k) {
    const MemberPair& p = table.pairs()[k];
    text += std::to_string(p.parent) + " " + std::to_string(p.ordinal) + " " +
            std::to_string(p.line) + " " + std::string(p.id.data(), 6) +
            std::string(p.date.data(), 8) + " " + std::to_string(p.days) + " " +
            std::to_string(std::bit_cast<std::uint32_t>(p.first)) + " " +
            std::to_string(std::bit_cast<std::uint32_t>(p.second)) + "\n";
  }
  return text;
}

// The run hands the table the same pairs whichever way it takes through
// the list: through the index, section by section (a list with directive
// lines), or the loop on a stream that cannot be positioned (one parent
// orbit line, so that its one pass reads the whole pipe).
TEST(MemberTableOfTheRun, SamePairsThroughTheIndexAndTheLoop) {
  std::size_t pairs = 0, parents = 0;
  // Sixty seeds give lists of 20 to 79 orbits and put directive lines into every third list, so
  // both the section-by-section way and the whole-list ways are covered.
  for (std::uint64_t r = 100; r < 160; ++r) {
    TwoFileGenerator g(r);
    TwoFileGenerator::Shape shape;
    shape.parents = 1;
    shape.list = 20 + int(r % 60);
    shape.directive = r % 3 == 0 ? 0.05 : 0;
    const std::string parent_file = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    MemberTable indexed, looped;
    ProcessorState state = g.kept_state();
    // The state is copied before the first run and restored before the second, so both runs start
    // from the same state and their tables can be compared.
    const ProcessorState start = state;
    TwoFileOptions options;
    options.members = &indexed;
    const TwoFileOutcome a =
        run_engine_on(parent_file, list, state, options, OutputSink::File,
                      ListSource::File);
    state = start;
    options.members = &looped;
    const TwoFileOutcome b =
        run_engine_on(parent_file, list, state, options, OutputSink::File,
                      ListSource::Pipe);
    // The outputs must agree even when a run fails; only runs that succeed go on to compare their
    // tables.
    ASSERT_EQ(a.output, b.output) << r;
    if (!a.ok) continue;
    ASSERT_EQ(pairs_text(indexed), pairs_text(looped)) << r;
    pairs += indexed.pairs().size();
    parents += indexed.parents().size();
  }
  // These lower bounds keep the test from passing with nothing compared, as it would if most seeds
  // failed or kept nothing.
  EXPECT_GT(pairs, 100u);
  EXPECT_GT(parents, 30u);
}

// With many parents and no directive in the list, every orbit line written
// below a parent is a pair, and every parent orbit line a parent.
TEST(MemberTableOfTheRun, EveryWrittenOrbitOfEveryParent) {
  for (std::uint64_t r = 300; r < 340; ++r) {
    TwoFileGenerator g(r);
    TwoFileGenerator::Shape shape;
    shape.parents = 5 + int(r % 20);
    shape.list = 100 + int(r % 200);
    ProcessorState state;
    TwoFileStats stats;
    MemberTable table;
    TwoFileOptions options;
    options.stats = &stats;
    options.members = &table;
    options.threads = 1 + int(r % 4);
    const TwoFileOutcome outcome = run_engine_on(
        g.parent_file(shape), g.orbit_list(shape), state, options);
    if (!outcome.ok) continue;
    // In these runs, stats.fast_passes must equal the number of parents recorded and
    // stats.accepted the number of pairs.
    EXPECT_EQ(stats.fast_passes, table.parents().size()) << r;
    EXPECT_EQ(stats.accepted, table.pairs().size()) << r;
    for (std::size_t k = 0; k < table.pairs().size(); ++k) {
      const MemberPair& pair = table.pairs()[k];
      const MemberParent& parent = table.parents()[pair.parent];
      // Each pair is checked again against its own parent: its day difference within the window,
      // and its two kept values within the mode's limits through child_within_limits.
      EXPECT_LE(pair.days, parent.limits.days) << r;
      KeptFields kept;
      kept.first = pair.first;
      kept.second = pair.second;
      EXPECT_TRUE(child_within_limits(kept, parent.mode, parent.limits)) << r;
    }
  }
}

TEST(ScaledDistance, OverTheCriteriaTheModeUses) {
  const struct {
    CriterionMode mode;
    float first, second;
    double r;
  } cases[] = {
      {kDirectives[0].mode, 0.1f, 0.08f, double(0.1f) / double(0.2f)},
      {kDirectives[0].mode, 0.19f, 0.01f, double(0.01f) / double(0.1f)},
      {kDirectives[1].mode, 0.3f, 0.0f, double(0.3f) / double(0.2f)},
      {kDirectives[2].mode, 0.05f, 0.0f, double(0.05f) / double(0.1f)},
      {kDirectives[4].mode, std::nanf(""), 0.05f,
       double(0.05f) / double(0.1f)},
  };
  for (const auto& c : cases) {
    const MemberParent parent{
        .line = 1, .id = {}, .mode = c.mode, .limits = limits_for({}, nullptr)};
    const MemberPair pair{0, 0, 1, 0, c.first, c.second, {}, {}};
    EXPECT_DOUBLE_EQ(c.r, scaled_distance(parent, pair))
        << criterion_row(c.mode.first).name;
  }
}

}  // namespace
