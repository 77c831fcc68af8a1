// The single-file run against process_line fed the lines one by one (the
// model), byte for byte: output, console, failure and its line, and the
// state left behind, in batches of one to five lines on one to four threads,
// so that batch boundaries fall everywhere, and as the program runs it.
#include "runs/single_file_run.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/single_file_model.h"
#include "support/two_file_support.h"

namespace {

struct Outcome {
  std::string output, console;
  bool ok = true;
  Failure failure;
  ProcessorState state;
};

// Runs `annotate` on the table from a state reset for a single-file run,
// writing to a temporary file or to /dev/full, where every write fails.
template <class Annotate>
Outcome run_on(const std::string& table, OutputSink sink,
               const Annotate& annotate) {
  static const AngleConstants angles = make_angle_constants();
  std::FILE* input = file_holding(table);
  std::FILE* output = sink == OutputSink::File ? std::tmpfile()
                                               : std::fopen("/dev/full", "wb");
  std::FILE* console = std::tmpfile();
  Outcome outcome;
  {
    RecordReader reader(input);
    RecordWriter writer(output);
    reset_for_run(outcome.state, false);
    const RunContext context{angles, writer, console};
    outcome.ok = annotate(reader, outcome.state, context, &outcome.failure);
    if (!writer.flush() && outcome.ok) {
      outcome.ok = false;
      outcome.failure = {FailureKind::OutputWrite, FailureWhere::SingleFileClose};
    }
  }
  if (sink == OutputSink::File) outcome.output = file_contents(output);
  outcome.console = file_contents(console);
  std::fclose(input);
  std::fclose(output);
  std::fclose(console);
  return outcome;
}

// Runs the model and the run on the table, compares what they left, and
// returns what the model left.
Outcome expect_as_model(const std::string& table,
                        const SingleFileOptions& options, OutputSink sink,
                        const std::string& what) {
  Outcome model = run_on(table, sink, run_single_file_model);
  const Outcome run = run_on(
      table, sink,
      [&](RecordReader& input, ProcessorState& state, const RunContext& context,
          Failure* failure) {
        return run_single_file(input, state, context, failure, options);
      });
  EXPECT_TRUE(model.output == run.output)
      << what << ": output " << first_difference(model.output, run.output);
  EXPECT_TRUE(model.console == run.console)
      << what << ": console " << first_difference(model.console, run.console);
  EXPECT_EQ(model.ok, run.ok) << what;
  if (model.ok && run.ok) {
    EXPECT_EQ("", state_difference(model.state, run.state)) << what;
  } else if (!model.ok && !run.ok) {
    EXPECT_EQ(int(model.failure.kind), int(run.failure.kind)) << what;
    EXPECT_EQ(int(model.failure.where), int(run.failure.where)) << what;
    EXPECT_EQ(int(model.failure.file), int(run.failure.file)) << what;
    EXPECT_EQ(model.failure.line, run.failure.line) << what;
  }
  return model;
}

TEST(SingleFileRun, SmallBatchesOnFewThreadsAsProcessLine) {
  // Tables of directives (valid and not), headers, text, stray line ends,
  // odd dates, degenerate orbits and now and then an unreadable element.
  int unreadable = 0;
  for (std::uint64_t r = 1; r <= 400; ++r) {
    TwoFileGenerator g(r);
    TwoFileGenerator::Shape shape;
    shape.parents = int(r % 60);
    shape.text = r % 3 == 0 ? 0.4 : 0.1;
    shape.header = r % 4 == 0 ? 0.2 : 0.05;
    shape.bad_element = r % 5 == 0 ? 0.03 : 0;
    const std::string table = g.parent_file(shape);
    const SingleFileOptions options{1 + int(r % 5), 1 + int(r / 5 % 4)};
    const Outcome model = expect_as_model(table, options, OutputSink::File,
                                          "case " + std::to_string(r));
    expect_as_model(table, SingleFileOptions(), OutputSink::File,
                    "case " + std::to_string(r) + " as the program runs");
    if (HasFailure()) return;
    if (!model.ok) ++unreadable;
  }
  EXPECT_GT(unreadable, 10);
}

TEST(SingleFileRun, LargerTablesWithProgressLinesAndFailedWrites) {
  // Hundreds of sections, so that progress lines come from every thread's
  // batches; on /dev/full the run must stop after the same line.
  std::size_t progress_bytes = 0;
  int failed_writes = 0;
  for (std::uint64_t r = 500; r < 508; ++r) {
    TwoFileGenerator g(r);
    TwoFileGenerator::Shape shape;
    shape.parents = 4000;
    shape.text = 0.6;
    shape.bad_element = r % 2 == 0 ? 0.0005 : 0;
    const std::string table = g.parent_file(shape);
    for (const OutputSink sink : {OutputSink::File, OutputSink::DevFull}) {
      // One to eight threads: from seven on, the reader, the stepper and
      // the writer have threads of their own.
      const int threads[] = {1, 2, 3, 8};
      const SingleFileOptions options{1 + int(r % 7) * 9, threads[r % 4]};
      const Outcome model = expect_as_model(
          table, options, sink,
          "case " + std::to_string(r) +
              (sink == OutputSink::File ? "" : " on /dev/full"));
      if (HasFailure()) return;
      progress_bytes += model.console.size();
      if (model.failure.kind == FailureKind::OutputWrite) ++failed_writes;
    }
  }
  EXPECT_GT(progress_bytes, 0u);
  EXPECT_GT(failed_writes, 4);
}

TEST(SingleFileRun, GoesOnAloneWhenTheSystemRefusesThreads) {
  if (!threads_can_be_refused()) GTEST_SKIP() << "no RLIMIT_AS here";
  TwoFileGenerator g(77);
  TwoFileGenerator::Shape shape;
  shape.parents = 300;
  shape.text = 0.3;
  const std::string table = g.parent_file(shape);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // no cached stacks
  EXPECT_EXIT(
      {
        refuse_new_threads();
        expect_as_model(table, SingleFileOptions{4, 4}, OutputSink::File,
                        "threads refused");
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
