// The engine against the reference model (the straightforward loop), byte for
// byte: output file, console, failure, and the ProcessorState left behind,
// on reproducible random parent files and orbit lists; and what the engine
// counts of its run.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "criteria/criterion_table.h"

#include "support/test_support.h"
#include "support/two_file_support.h"

namespace {

void expect_same(const TwoFileOutcome& model, const TwoFileOutcome& engine,
                 const std::string& what) {
  EXPECT_TRUE(model.output == engine.output)
      << what << ": output " << first_difference(model.output, engine.output);
  EXPECT_TRUE(model.console == engine.console)
      << what << ": console "
      << first_difference(model.console, engine.console);
  EXPECT_EQ(model.ok, engine.ok) << what;
  if (!model.ok && !engine.ok) {
    EXPECT_EQ(int(model.failure.kind), int(engine.failure.kind)) << what;
    EXPECT_EQ(int(model.failure.where), int(engine.failure.where)) << what;
    EXPECT_EQ(int(model.failure.file), int(engine.failure.file)) << what;
    EXPECT_EQ(model.failure.line, engine.failure.line) << what;
  }
  EXPECT_EQ("", state_difference(model.state, engine.state)) << what;
}

// What a test covered: the engine's own counts, and how the model's runs
// ended.
struct Coverage {
  TwoFileStats stats;
  int runs = 0, failures_in_run = 0, failures_at_close = 0;
  std::size_t output_bytes = 0;

  void count(const TwoFileOutcome& model) {
    ++runs;
    output_bytes += model.output.size();
    if (!model.ok && model.failure.where == FailureWhere::TwoFileRun)
      ++failures_in_run;
    if (!model.ok && model.failure.where == FailureWhere::TwoFileClose)
      ++failures_at_close;
  }
  std::string summary() const {
    return std::to_string(runs) + " runs, " + std::to_string(output_bytes) +
           " output bytes, " + std::to_string(failures_in_run) +
           " failures in the run, " + std::to_string(failures_at_close) +
           " at the close; passes: " + std::to_string(stats.fast_passes) +
           " indexed, " + std::to_string(stats.sequential_passes) +
           " sequential; " + std::to_string(stats.candidates) +
           " candidates, " + std::to_string(stats.evaluated) + " evaluated, " +
           std::to_string(stats.accepted) + " accepted";
  }
};

// Runs both on the same bytes from the same state; compares everything.
void compare(const std::string& parents, const std::string& list,
             const ProcessorState& start, TwoFileOptions options,
             const std::string& what, Coverage* coverage,
             OutputSink sink = OutputSink::File,
             ListSource source = ListSource::File) {
  ProcessorState model_state = start, engine_state = start;
  const TwoFileOutcome model =
      run_model_on(parents, list, model_state, sink, source);
  options.stats = &coverage->stats;
  const TwoFileOutcome engine =
      run_engine_on(parents, list, engine_state, options, sink, source);
  coverage->count(model);
  expect_same(model, engine, what);
}

TwoFileOptions options_for(std::uint64_t rng_start) {
  TwoFileOptions options;
  const int threads[] = {1, 2, 3, 8};
  options.threads = threads[rng_start % 4];
  // Now and then so small that the threads wait for the writer.
  if (rng_start % 3 == 0) options.pending_bytes = 200;
  // The list read in pieces of a few bytes (records across pieces, pieces
  // without a line end, a Ctrl-Z in any piece).
  const std::size_t pieces[] = {0, 1, 7, 64, 200, 4096};
  options.list_piece_bytes = pieces[rng_start % 6];
  return options;
}

std::string name(const char* kind, std::uint64_t rng_start) {
  return std::string(kind) + " case " + std::to_string(rng_start);
}

// The shapes of the random cases: how many lines of what, in which runs.
struct ShapeCase {
  const char* name;
  std::uint64_t first, end;  // the generator's start values
  // The shape of the case with start value r.
  void (*shape)(std::uint64_t r, TwoFileGenerator::Shape& shape);
  // The state before the run, drawn after the files (or not).
  ProcessorState (*start)(std::uint64_t r, TwoFileGenerator& g);
  OutputSink sink;
  ListSource source;
  // What the cases must have covered.
  std::size_t min_fast = 0, max_fast = SIZE_MAX;
  std::size_t min_sequential = 0, max_sequential = SIZE_MAX;
  std::size_t min_accepted = 0;
  int min_failures = 0;
  bool bounds_spare = false;  // fewer orbits evaluated than in the windows
};

ProcessorState kept_state(std::uint64_t, TwoFileGenerator& g) {
  return g.kept_state();
}

// What the command line may choose: every criterion of the table alone and
// in each ordered pair, under the fixed rule and under limits of its own
// (--max, --days), tight or loose.
const std::vector<CriterionChoice>& every_choice() {
  static const std::vector<CriterionChoice> choices = [] {
    std::vector<CriterionChoice> all;
    std::vector<CriterionMode> modes;
    for (const CriterionRow& first : kCriteria) {
      modes.push_back(mode_of(first.id));
      for (const CriterionRow& second : kCriteria)
        if (second.id != first.id) modes.push_back(mode_of(first.id, second.id));
    }
    for (std::size_t k = 0; k < modes.size(); ++k) {
      CriterionChoice choice;
      choice.mode = modes[k];
      all.push_back(choice);
      choice.limits_chosen = true;
      choice.days = int(k % 4) * 3;
      for (std::size_t c = 0; c < kCriterionCount; ++c)
        choice.max[c] = kCriteria[c].max * (k % 2 == 0 ? 0.5f : 2.5f);
      all.push_back(choice);
    }
    return all;
  }();
  return choices;
}

const ShapeCase kShapes[] = {
    // The criteria the command line chooses, every one of the table's, with
    // their limits: the passes through the index, their bounds included,
    // keep what the loop keeps.
    {"EveryCriterionChosen", 20000, 20288,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 7);
       s.list = 10 + int(r * 7 % 61);
       s.directive = r % 5 == 0 ? 0.05 : 0;
     },
     [](std::uint64_t r, TwoFileGenerator& g) {
       ProcessorState start = r % 3 ? g.kept_state() : ProcessorState();
       start.choice = &every_choice()[r % every_choice().size()];
       return start;
     },
     OutputSink::File, ListSource::File, /*min_fast=*/301, SIZE_MAX, 0,
     /*max_sequential=*/0, /*min_accepted=*/501},
    {"RandomPairs", 1, 601,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 9);
       s.list = int(r * 7 % 61);
       s.text = r % 5 == 0 ? 0.3 : 0.08;
       s.ctrl_z = r % 4 == 1;
     },
     [](std::uint64_t r, TwoFileGenerator& g) {
       return r % 2 ? g.kept_state() : ProcessorState();
     },
     OutputSink::File, ListSource::File,
     // Every pass through the index; the bounds spare some evaluations.
     /*min_fast=*/1001, SIZE_MAX, 0, /*max_sequential=*/0,
     /*min_accepted=*/2001, 0, /*bounds_spare=*/true},
    {"DirectivesInTheList", 1000, 1150,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 6);
       s.list = 5 + int(r % 40);
       s.directive = 0.08;
     },
     // Each section of the list indexed against its own reference.
     kept_state, OutputSink::File, ListSource::File, /*min_fast=*/101,
     SIZE_MAX, 0, /*max_sequential=*/0},
    // Sections of the list whose reference, or a later line, does not read;
    // dates that do not read before and after the directives.
    {"DirectivesAndUnreadableLines", 2500, 2700,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 6);
       s.list = 5 + int(r % 40);
       s.directive = 0.1;
       s.bad_element = r % 3 == 0 ? 0.03 : 0;
       s.bad_date = 0.3;
       s.unreadable_month = r % 2 ? 0.3 : 0;
     },
     kept_state, OutputSink::File, ListSource::File, /*min_fast=*/101,
     SIZE_MAX, 0, /*max_sequential=*/0, 0, /*min_failures=*/11},
    {"UnreadableElements", 2000, 2200,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 7);
       s.list = 1 + int(r % 50);
       s.bad_element = r % 2 ? 0.05 : 0.01;
     },
     kept_state, OutputSink::File, ListSource::File, 0, SIZE_MAX, 0,
     SIZE_MAX, 0, /*min_failures=*/51},
    // Many dates that do not read: day numbers 0, months carried from line
    // to line, from pass to pass and from the state before the run.
    {"UnreadableDatesEverywhere", 3000, 3150,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 2 + int(r % 5);
       s.list = 10 + int(r % 30);
       s.bad_date = 0.6;
     },
     kept_state, OutputSink::File, ListSource::File, /*min_fast=*/301,
     SIZE_MAX, 0, SIZE_MAX, /*min_accepted=*/301},
    // Up to 180 parents: progress lines.
    {"LargerListsWithProgressLines", 4000, 4012,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 60 + int(r % 4) * 40;
       s.list = 2000 + int(r % 3) * 1500;
       s.text = 0.02;
       s.header = 0.01;
     },
     kept_state, OutputSink::File, ListSource::File, 0, SIZE_MAX, 0,
     SIZE_MAX, /*min_accepted=*/10001},
    // Month fields that mostly or all fail to read: those lines take the
    // month the state holds, from the list before them, from the pass
    // before, or from before the run.
    {"MonthsThatDoNotRead", 7000, 7300,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 5);
       s.list = 1 + int(r % 25);
       s.unreadable_month = r % 3 == 0 ? 1.0 : 0.7;
     },
     [](std::uint64_t r, TwoFileGenerator& g) {
       ProcessorState start = g.kept_state();
       const int months[] = {1, 12, 7};
       start.current_month = months[r % 3];
       return start;
     },
     OutputSink::File, ListSource::File, 0, SIZE_MAX, 0, SIZE_MAX,
     /*min_accepted=*/201},
    // A named pipe: the loop's rewind fails, so its passes after the first
    // find the pipe at its end.
    {"ListThatCannotBePositioned", 9000, 9030,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 1 + int(r % 5);
       s.list = int(r % 40);
       s.bad_element = r % 3 == 0 ? 0.02 : 0;
       s.directive = r % 4 == 0 ? 0.05 : 0;
     },
     kept_state, OutputSink::File, ListSource::Pipe, 0, /*max_fast=*/0,
     /*min_sequential=*/21},
    // /dev/full: the writer's buffer fails when it is first handed to the
    // file; the run must stop after the same line, with the same console
    // lines and the same state.
    {"OutputThatCannotBeWritten", 6000, 6010,
     [](std::uint64_t r, TwoFileGenerator::Shape& s) {
       s.parents = 120;
       s.list = 1500 + int(r % 5) * 500;
       s.text = r % 2 ? 0.2 : 0.02;
     },
     kept_state, OutputSink::DevFull, ListSource::File, 0, SIZE_MAX, 0,
     SIZE_MAX, 0, /*min_failures=*/6},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class TwoFileDifferentialShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(TwoFileDifferentialShape, MatchesTheModel) {
  const ShapeCase& c = GetParam();
  Coverage coverage;
  for (std::uint64_t r = c.first; r < c.end; ++r) {
    TwoFileGenerator g(r);
    TwoFileGenerator::Shape shape;
    c.shape(r, shape);
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, c.start(r, g), options_for(r), name(c.name, r),
            &coverage, c.sink, c.source);
    if (HasFailure()) return;
  }
  std::printf("%s: %s\n", c.name, coverage.summary().c_str());
  const TwoFileStats& stats = coverage.stats;
  EXPECT_GE(stats.fast_passes, c.min_fast);
  EXPECT_LE(stats.fast_passes, c.max_fast);
  EXPECT_GE(stats.sequential_passes, c.min_sequential);
  EXPECT_LE(stats.sequential_passes, c.max_sequential);
  EXPECT_GE(stats.accepted, c.min_accepted);
  EXPECT_GE(coverage.failures_in_run, c.min_failures);
  if (c.bounds_spare) {
    EXPECT_LT(stats.evaluated, stats.candidates);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TwoFileDifferentialShape, testing::ValuesIn(kShapes),
    [](const testing::TestParamInfo<ShapeCase>& info) {
      return std::string(info.param.name);
    });

TEST(TwoFileDifferential, GoesOnAloneWhenTheSystemRefusesThreads) {
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  TwoFileGenerator g(88);
  TwoFileGenerator::Shape shape;
  shape.parents = 40;
  shape.list = 300;
  const std::string parents = g.parent_file(shape);
  const std::string list = g.orbit_list(shape);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // no cached stacks
  EXPECT_EXIT(
      {
        refuse_new_threads();
        Coverage coverage;
        TwoFileOptions options;
        options.threads = 4;
        options.list_piece_bytes = 500;
        compare(parents, list, ProcessorState(), options, "threads refused",
                &coverage);
        std::exit(testing::Test::HasFailure() ||
                          coverage.stats.fast_passes == 0
                      ? 1
                      : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(TwoFileDifferential, ListBeyondTheMemoryIsReadAsAStream) {
  // A list of 16 MB where the address space leaves a megabyte: the list
  // cannot be held, and every pass reads it from its file, as the loop
  // does, with the same bytes.
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  const std::string parent =
      "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
  const std::string near =
      "QZNP06 19540504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";
  const std::string far =
      "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5";
  std::string list = near + "\r\n";
  for (int k = 0; k < 200000; ++k) list += far + "\r\n";
  list += "the end\r\n" + near + "\r\n";
  const std::string parents = parent + "\r\ntext\r\n" + parent + "\r\n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        refuse_new_threads();  // and no room for the list either
        Coverage coverage;
        TwoFileOptions options;
        options.threads = 2;
        compare(parents, list, ProcessorState(), options, "list too large",
                &coverage);
        // Both passes by the loop: an index was out of reach.
        std::exit(testing::Test::HasFailure() ||
                          coverage.stats.sequential_passes != 2
                      ? 1
                      : 0);
      },
      testing::ExitedWithCode(0), "");
}

// Runs the engine on the files with the address space limited to what the
// process holds and its heap filled, all but 0, 32 KiB, 64 KiB ... 2 MB.
//   returns 0 when each run gave the model's output or failed with NoMemory
//   before writing a byte, and both happened; 1 otherwise
int runs_under_limits(const std::string& parents, const std::string& list,
                      const std::string& expected) {
  const AngleConstants angles = make_angle_constants();
  std::FILE* parent_file = file_holding(parents);
  std::FILE* list_file = file_holding(list);
  std::FILE* console = std::tmpfile();
  TwoFileOptions options;
  options.threads = 4;
  int reports = 0, outputs = 0, wrong = 0;
  for (std::size_t room = 0; room <= (std::size_t(2) << 20);
       room += 32 << 10) {
    std::FILE* output = std::tmpfile();
    std::rewind(parent_file);
    std::rewind(list_file);
    ProcessorState state;
    Failure failure;
    bool ok = false;
    {
      RecordWriter writer(output);
      const RunContext context{angles, writer, console};
      {
        const ScarceMemory scarce(room);
        ok = run_two_file(parent_file, list_file, state, context, &failure,
                          options);
      }
      ok = writer.flush() && ok;
    }
    const std::string bytes = file_contents(output);
    std::fclose(output);
    if (ok && bytes == expected)
      ++outputs;
    else if (!ok && failure.kind == FailureKind::NoMemory && bytes.empty())
      ++reports;
    else
      ++wrong;
  }
  std::printf("%d outputs, %d memory reports, %d else\n", outputs, reports,
              wrong);
  return wrong == 0 && outputs > 0 && reports > 0 ? 0 : 1;
}

TEST(TwoFileDifferential, WithoutMemoryEvenForTheLoopItReportsIt) {
  // Each run gives the model's output (by the index, or by the loop when
  // the index does not fit), or, when not even the loop's buffers can be
  // had, fails with NoMemory before it writes a byte; it never aborts.
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  TwoFileGenerator g(77);
  TwoFileGenerator::Shape shape;
  shape.parents = 30;
  shape.list = 3000;
  const std::string parents = g.parent_file(shape);
  const std::string list = g.orbit_list(shape);
  ProcessorState model_state;
  const TwoFileOutcome model = run_model_on(parents, list, model_state);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(runs_under_limits(parents, list, model.output)),
              testing::ExitedWithCode(0), "");
}

TEST(TwoFileDifferential, RunsInSequenceKeepTheirFields) {
  // Each run starts from what the one before left: the kept fields carry
  // the reference day and month and the current month into the next run.
  for (std::uint64_t rng_start = 5000; rng_start < 5040; ++rng_start) {
    TwoFileGenerator g(rng_start);
    ProcessorState model_state = g.kept_state();
    ProcessorState engine_state = model_state;
    for (std::uint64_t run = 0; run < 4; ++run) {
      TwoFileGenerator::Shape shape;
      shape.parents = 1 + int((rng_start + run) % 5);
      shape.list = int((rng_start * 3 + run) % 30);
      shape.bad_date = 0.4;
      const std::string parents = g.parent_file(shape);
      const std::string list = g.orbit_list(shape);
      const TwoFileOutcome model = run_model_on(parents, list, model_state);
      const TwoFileOutcome engine =
          run_engine_on(parents, list, engine_state, options_for(rng_start + run));
      expect_same(model, engine, name("sequence", rng_start) + " run " +
                                     std::to_string(run));
      if (HasFailure() || !model.ok) return;
    }
  }
}

// An orbit line of the worked example with another ID and date fields.
std::string example_orbit(const std::string& id, const std::string& month,
                          const std::string& day) {
  return id + " 2018" + month + day +
         " 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
}

std::string two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

TEST(TwoFileDifferential, DayWindowEdgesAroundTheTurnOfTheYear) {
  // Parents on every day from 15 December to 15 January, QZN and other
  // IDs, against lists of the same orbit on dates around the turn of the
  // year, some with months that do not read; the state before the run holds
  // January, December or July as the current month.
  Coverage coverage;
  std::string parents;
  for (int k = 0; k < 32; ++k) {
    const int month = k < 17 ? 12 : 1, day = k < 17 ? 15 + k : k - 16;
    for (const char* id : {"001GEM", "002QZN"})
      parents += example_orbit(id, two_digits(month), two_digits(day)) + "\r\n";
  }
  parents += example_orbit("003XYZ", "x1", "05") + "\r\n";  // date kept
  const std::vector<std::string> lists = {
      // Every month unreadable: the month comes from before the run.
      example_orbit("QZN001", "x1", "05") + "\r\n" +
          example_orbit("QZN002", "..", "31") + "\r\n",
      // Unreadable, then December, then unreadable again (December carried).
      example_orbit("QZN001", "x1", "01") + "\r\n" +
          example_orbit("QZN002", "12", "31") + "\r\n" +
          example_orbit("QZN003", "+-", "02") + "\r\n" +
          example_orbit("QZN004", "01", "03") + "\r\n",
      // Every day of the turn of the year, and a day that does not read.
      [] {
        std::string list;
        for (int k = 0; k < 32; ++k) {
          const int month = k < 17 ? 12 : 1, day = k < 17 ? 15 + k : k - 16;
          list += example_orbit("QZN" + two_digits(k) + "A", two_digits(month),
                                two_digits(day)) + "\r\n";
        }
        return list + example_orbit("QZN999", "12", "x1") + "\r\n" +
               example_orbit("QZN998", "01", "  ") + "\r\n";
      }(),
  };
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (int current_month : {1, 12, 7}) {
      for (int reference_month : {1, 12, 7}) {
        ProcessorState start;
        start.current_month = current_month;
        start.reference_month = reference_month;
        start.reference_day = reference_month == 1 ? 3 : 360;
        TwoFileOptions options;
        options.threads = 1 + int(l);
        compare(parents, lists[l], start, options,
                "list " + std::to_string(l) + " months " +
                    std::to_string(current_month) + "/" +
                    std::to_string(reference_month),
                &coverage);
      }
    }
  }
  std::printf("DayWindowEdges: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.accepted, 1000u);
}

TEST(TwoFileDifferential, LineEndsAndCtrlZInEveryPiece) {
  // The list read in pieces of every size from 1 to 90 bytes: a Ctrl-Z in a
  // line, after a CR, at a line start, with lines
  // after it; lone CRs; a last line without a line end; a CR as the last
  // byte; lines longer than 89 bytes.
  Coverage coverage;
  const std::string a =
      "QZN001 20181210 010656 321.8  57.7  .4 18.2 7.95 0.877 0.981 187.3 257.6  23.7";
  const std::string b =
      "QZN002 20181211 012238  88.4  24.9  .7 25.9 1.78 0.778 0.396 291.6 257.6   1.5";
  const std::string long_line = a + " and more than eighty-nine bytes in all";
  const std::string parents =
      "001GEM" + a.substr(6) + "\r\n" + "002QZN" + b.substr(6) + "\r\n";
  const std::vector<std::string> lists = {
      a + "\r\n" + b + "\x1a" + a + "\r\n" + b + "\r\n",
      a + "\r\n" + b + "\r\x1a" + a + "\r\n",
      a + "\r\n\x1a" + b + "\r\n",
      "\x1a" + a + "\r\n",
      a.substr(0, 30) + "\x1a" + a.substr(30) + "\r\n" + b,
      a + "\r\r\n\r\n\r" + b + "\r\n" + long_line + "\r\n" + b + "\r",
      a + "\n" + b,
      long_line + long_line + "\n" + a + "\r\n\r",
      b + "\r\n" + std::string(3000, 'x') + "\n" + a + "\n",
  };
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (std::size_t piece = 1; piece <= 91; ++piece) {
      TwoFileOptions options;
      options.threads = 1 + int(piece % 4);
      options.list_piece_bytes = piece == 91 ? 0 : piece;
      compare(parents, lists[l], ProcessorState(), options,
              "list " + std::to_string(l) + " pieces of " +
                  std::to_string(piece),
              &coverage);
      if (HasFailure()) return;
    }
  }
  std::printf("LineEndsAndCtrlZ: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.accepted, 500u);
}

// What the run counts for the command line's summary, by each way it takes
// through the list (the set of hand_counted_parents).
TEST(TwoFileStats, CountsOnEveryPath) {
  const std::string parents = hand_counted_parents();
  const std::string list = hand_counted_list();
  const struct {
    const char* name;
    std::string list;
    ListSource source;
    std::size_t fast_passes, sequential_passes, accepted;
  } cases[] = {
      {"indexed", list, ListSource::File, 2, 0, 2},
      // A directive begins a section of its own, indexed as well; last in
      // the list, it changes nothing that is kept.
      {"directive", list + "ZEMLO=D\r\n", ListSource::File, 2, 0, 2},
      // A pipe is read once: the second parent finds nothing left.
      {"stream", list, ListSource::Pipe, 0, 2, 1},
  };
  for (const auto& c : cases) {
    ProcessorState state;
    TwoFileStats stats;
    TwoFileOptions options;
    options.stats = &stats;
    const TwoFileOutcome outcome = run_engine_on(
        parents, c.list, state, options, OutputSink::File, c.source);
    ASSERT_TRUE(outcome.ok) << c.name;
    EXPECT_EQ(c.fast_passes, stats.fast_passes) << c.name;
    EXPECT_EQ(c.sequential_passes, stats.sequential_passes) << c.name;
    EXPECT_EQ(3u, stats.list_orbits) << c.name;
    EXPECT_EQ(c.accepted, stats.accepted) << c.name;
  }
}

}  // namespace
