// The engine against the reference model (the straightforward loop), byte for
// byte: output file, console, failure, and the ProcessorState left behind,
// on reproducible random parent files and orbit lists.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/two_file_support.h"

namespace {

// The first line where two outputs part, for the failure message.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t line_start = a.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  const auto line_of = [&](const std::string& s) {
    const std::size_t end = s.find('\n', from);
    return from >= s.size() ? std::string("<end>")
                            : s.substr(from, end == std::string::npos
                                                 ? std::string::npos
                                                 : end - from);
  };
  return "at byte " + std::to_string(at) + "\n  model:  " + line_of(a) +
         "\n  engine: " + line_of(b);
}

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
  // The list read as a stream, or in pieces of a few bytes (records across
  // pieces, pieces without a line end, a Ctrl-Z in any piece).
  options.read_list_as_stream = rng_start % 5 == 0;
  const std::size_t pieces[] = {0, 1, 7, 64, 200, 4096};
  options.list_piece_bytes = pieces[rng_start % 6];
  return options;
}

std::string name(const char* kind, std::uint64_t rng_start) {
  return std::string(kind) + " case " + std::to_string(rng_start);
}

TEST(TwoFileDifferential, RandomPairs) {
  Coverage coverage;
  for (std::uint64_t rng_start = 1; rng_start <= 600; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 1 + int(rng_start % 9);
    shape.list = int(rng_start * 7 % 61);
    shape.text = rng_start % 5 == 0 ? 0.3 : 0.08;
    shape.ctrl_z = rng_start % 4 == 1;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    const ProcessorState start = rng_start % 2 ? g.kept_state() : ProcessorState();
    compare(parents, list, start, options_for(rng_start), name("random", rng_start),
            &coverage);
    if (HasFailure()) return;
  }
  std::printf("RandomPairs: %s\n", coverage.summary().c_str());
  // Every pass through the index; the bounds spare some evaluations.
  EXPECT_EQ(0u, coverage.stats.sequential_passes);
  EXPECT_GT(coverage.stats.fast_passes, 1000u);
  EXPECT_LT(coverage.stats.evaluated, coverage.stats.candidates);
  EXPECT_GT(coverage.stats.accepted, 2000u);
}

TEST(TwoFileDifferential, DirectivesInTheList) {
  Coverage coverage;
  for (std::uint64_t rng_start = 1000; rng_start < 1150; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 1 + int(rng_start % 6);
    shape.list = 5 + int(rng_start % 40);
    shape.directive = 0.08;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("directives", rng_start), &coverage);
    if (HasFailure()) return;
  }
  std::printf("DirectivesInTheList: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.sequential_passes, 100u);
}

TEST(TwoFileDifferential, UnreadableElements) {
  Coverage coverage;
  for (std::uint64_t rng_start = 2000; rng_start < 2200; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 1 + int(rng_start % 7);
    shape.list = 1 + int(rng_start % 50);
    shape.bad_element = rng_start % 2 ? 0.05 : 0.01;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("unreadable", rng_start), &coverage);
    if (HasFailure()) return;
  }
  std::printf("UnreadableElements: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.failures_in_run, 50);
}

TEST(TwoFileDifferential, UnreadableDatesEverywhere) {
  Coverage coverage;
  // Many dates that do not read: day numbers 0, months carried from line to
  // line, from pass to pass and from the state before the run.
  for (std::uint64_t rng_start = 3000; rng_start < 3150; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 2 + int(rng_start % 5);
    shape.list = 10 + int(rng_start % 30);
    shape.bad_date = 0.6;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("dates", rng_start), &coverage);
    if (HasFailure()) return;
  }
  std::printf("UnreadableDatesEverywhere: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.fast_passes, 300u);
  EXPECT_GT(coverage.stats.accepted, 300u);
}

TEST(TwoFileDifferential, LargerListsWithProgressLines) {
  Coverage coverage;
  for (std::uint64_t rng_start = 4000; rng_start < 4012; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 60 + int(rng_start % 4) * 40;  // up to 180: progress lines
    shape.list = 2000 + int(rng_start % 3) * 1500;
    shape.text = 0.02;
    shape.header = 0.01;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("larger", rng_start), &coverage);
    if (HasFailure()) return;
  }
  std::printf("LargerListsWithProgressLines: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.accepted, 10000u);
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

TEST(TwoFileDifferential, MonthsThatDoNotRead) {
  // Lists whose month fields mostly or all fail to read: those lines take
  // the month the state holds, from the list before them, from the pass
  // before, or from before the run.
  Coverage coverage;
  for (std::uint64_t rng_start = 7000; rng_start < 7300; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 1 + int(rng_start % 5);
    shape.list = 1 + int(rng_start % 25);
    shape.unreadable_month = rng_start % 3 == 0 ? 1.0 : 0.7;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    ProcessorState start = g.kept_state();
    const int months[] = {1, 12, 7};
    start.current_month = months[rng_start % 3];
    compare(parents, list, start, options_for(rng_start), name("months", rng_start),
            &coverage);
    if (HasFailure()) return;
  }
  std::printf("MonthsThatDoNotRead: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.stats.accepted, 200u);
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
  // The list read in pieces of every size from 1 to 90 bytes, and as a
  // stream: a Ctrl-Z in a line, after a CR, at a line start, with lines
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
      options.read_list_as_stream = piece % 2 == 0;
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

TEST(TwoFileDifferential, ListThatCannotBePositioned) {
  // A named pipe: the loop's rewind fails, so its passes after the first
  // find the pipe at its end.
  Coverage coverage;
  for (std::uint64_t rng_start = 9000; rng_start < 9030; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 1 + int(rng_start % 5);
    shape.list = int(rng_start % 40);
    shape.bad_element = rng_start % 3 == 0 ? 0.02 : 0;
    shape.directive = rng_start % 4 == 0 ? 0.05 : 0;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("pipe", rng_start), &coverage, OutputSink::File, ListSource::Pipe);
    if (HasFailure()) return;
  }
  std::printf("ListThatCannotBePositioned: %s\n", coverage.summary().c_str());
  EXPECT_EQ(0u, coverage.stats.fast_passes);
  EXPECT_GT(coverage.stats.sequential_passes, 20u);
}

TEST(TwoFileDifferential, OutputThatCannotBeWritten) {
  Coverage coverage;
  // /dev/full: the writer's buffer fails when it is first handed to the
  // file; the run must stop after the same line, with the same console
  // lines and the same state.
  for (std::uint64_t rng_start = 6000; rng_start < 6010; ++rng_start) {
    TwoFileGenerator g(rng_start);
    TwoFileGenerator::Shape shape;
    shape.parents = 120;
    shape.list = 1500 + int(rng_start % 5) * 500;
    shape.text = rng_start % 2 ? 0.2 : 0.02;
    const std::string parents = g.parent_file(shape);
    const std::string list = g.orbit_list(shape);
    compare(parents, list, g.kept_state(), options_for(rng_start),
            name("dev/full", rng_start), &coverage, OutputSink::DevFull);
    if (HasFailure()) return;
  }
  std::printf("OutputThatCannotBeWritten: %s\n", coverage.summary().c_str());
  EXPECT_GT(coverage.failures_in_run, 5);
}

}  // namespace
