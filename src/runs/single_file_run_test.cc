// The single-file run against process_line fed the lines one by one (the
// model), byte for byte: output, console, failure and its line, and the
// state left behind, in ranges of a byte and more on one to eight threads,
// so that range edges fall everywhere, and as the program runs it.
#include "runs/single_file_run.h"

#include <cstdio>
#include <iterator>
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

// Where the table is read from: a file, which the run reads by positions on
// any thread, or a memory stream, which it reads in order.
enum class TableSource { File, Stream };

std::FILE* open_table(const std::string& table, TableSource source) {
  if (source == TableSource::File) return file_holding(table);
  // fmemopen refuses no bytes; /dev/null is a stream of none.
  if (table.empty()) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<char*>(table.data()), table.size(), "rb");
}

// Runs `annotate` on the table from a state reset for a single-file run,
// writing to a temporary file or to /dev/full, where every write fails.
template <class Annotate>
Outcome run_on(const std::string& table, OutputSink sink,
               const Annotate& annotate,
               TableSource source = TableSource::File) {
  static const AngleConstants angles = make_angle_constants();
  std::FILE* input = open_table(table, source);
  std::FILE* output = sink == OutputSink::File ? std::tmpfile()
                                               : std::fopen("/dev/full", "wb");
  std::FILE* console = std::tmpfile();
  Outcome outcome;
  {
    RecordWriter writer(output);
    reset_for_run(outcome.state, false);
    const RunContext context{angles, writer, console};
    outcome.ok = annotate(input, outcome.state, context, &outcome.failure);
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
                        const std::string& what,
                        TableSource source = TableSource::File) {
  Outcome model = run_on(table, sink,
                         [](std::FILE* input, ProcessorState& state,
                            const RunContext& context, Failure* failure) {
                           RecordReader reader(input);
                           return run_single_file_model(reader, state, context,
                                                        failure);
                         });
  const Outcome run = run_on(
      table, sink,
      [&](std::FILE* input, ProcessorState& state, const RunContext& context,
          Failure* failure) {
        return run_single_file(input, state, context, failure, options);
      },
      source);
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

TEST(SingleFileRun, SmallRangesOnFewThreadsAsProcessLine) {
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
    const SingleFileOptions options{1 + r % 5 * 37, 1 + int(r / 5 % 4)};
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
      const SingleFileOptions options{89 + r % 7 * 997, threads[r % 4]};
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

// The orbit line with its eccentricity field made unreadable.
std::string unreadable(std::string line) {
  line.replace(48, 6, " 0.9x8");
  return line;
}

TEST(SingleFileRun, EveryRangeEdgeAsProcessLine) {
  // Small tables whose records end every way the reader knows, and whose
  // lines settle what crosses from range to range (a directive, a
  // reference, the label lines after it, the generated header, an
  // unreadable element), each in ranges of one byte (every byte an edge)
  // up to longer than a line and its 89 bytes beyond (an edge anywhere in
  // a record, and a record over several ranges), and of the whole table.
  const std::string a = orbit_line(1), b = orbit_line(2), c = orbit_line(3);
  const std::string bad = unreadable(orbit_line(4));
  const std::string header = kHeaderLine;
  // Lines around the cut at 89 bytes, the CR of a CR LF inside or outside
  // the bytes kept.
  const std::string at_88 = a + std::string(10, 'x'),
                    at_89 = at_88 + "y", at_90 = at_89 + "z",
                    long_line = a + std::string(300, 'w');
  std::string one_orbit_sections;
  for (unsigned k = 0; k < 60; ++k)
    one_orbit_sections += "ZEMLO\n" + orbit_line(k) + "\n";
  // A CR as the 89th byte of a longer line is data, and kept.
  const std::string cr_at_89 = at_88 + "\r" + "and more";
  const struct {
    const char* name;
    std::string table;
  } shapes[] = {
      {"CR LF", crlf_lines({header, a, b, c})},
      {"LF, no last line end", header + "\n" + a + "\n" + b + "\n" + c},
      {"CR inside a line", a + "\r\n" + b.substr(0, 30) + "\r" + b + "\r\r\n" +
                               c + "\r\n"},
      {"Ctrl-Z inside a line",
       a + "\r\n" + b.substr(0, 52) + "\x1a" + b + "\r\n" + c + "\r\n"},
      {"Ctrl-Z after a line end", a + "\r\n" + b + "\r\n\x1a" + c + "\r\n"},
      {"Ctrl-Z between CR and LF", a + "\r\n" + b + "\r\x1a\n" + c + "\r\n"},
      {"a lone CR at the end", a + "\n" + b + "\r"},
      {"lines about 89 bytes",
       at_88 + "\r\n" + at_89 + "\r\n" + at_90 + "\r\n" + at_88 + "\n" + at_89 +
           "\n" + at_90 + "\r\r\n" + long_line + "\r\n" + long_line + "\n" + b +
           "\r\n" + long_line + "\n" + cr_at_89 + "\r\n" + c},
      {"sections, labels and relabelled headers",
       "ZEMLO=D'\r\n" + a + "\r\n\r\n  (cloud)\r\n" + header + "\r\n" + b +
           "\r\n" + header + "\r\nZEMLO=S\r\nZEMLO=D'10\r\n" + c + "\r\n" +
           a + "\r\nZEMLO\r\n" + header + "\r\n" + b + "\r\n" + c},
      {"generated header after text", "  notes\r\n\r\n" + a + "\r\n" + b},
      {"unreadable first reference", "ZEMLO=D\r\n" + bad + "\r\n" + a},
      {"unreadable comparison in the middle",
       crlf_lines({header, a, b, c, bad, a, b, c})},
      {"unreadable reference at the end",
       crlf_lines({header, a, b, "ZEMLO=S", header}) + bad},
      {"blank lines only", "\n\r\n   \r\n\n"},
      // Output outgrowing a range's bytes: a label line after every
      // reference, LF line ends.
      {"sections of one orbit", one_orbit_sections},
      {"empty", ""},
  };
  const int threads[] = {1, 2, 3, 8};
  for (const auto& shape : shapes) {
    for (std::size_t bytes = 1; bytes <= shape.table.size() + 1;
         bytes += bytes < 200 ? 1 : 97) {
      const SingleFileOptions options{bytes, threads[bytes % 4]};
      const std::string what =
          std::string(shape.name) + ", ranges of " + std::to_string(bytes);
      expect_as_model(shape.table, options, OutputSink::File, what);
      if (bytes % 3 == 0)
        expect_as_model(shape.table, options, OutputSink::File,
                        what + " from a stream", TableSource::Stream);
      if (HasFailure()) return;
    }
  }
}

TEST(SingleFileRun, ProgressLinesAroundAFailedWrite) {
  // A reference in every section, so that progress lines come every 100
  // lines or so, and 100 KB of output: on /dev/full the first block of the
  // writer fails and the run must end at its line, after the progress
  // lines before it and none after, whatever the ranges.
  std::string table;
  for (unsigned k = 0; k < 750; ++k)
    table += "ZEMLO\r\n" + orbit_line(k) + "\r\n";
  const std::size_t sizes[] = {1,   7,    88,   89,    90,   91,
                               997, 4096, 8191, 65536, 1 << 18};
  for (const OutputSink sink : {OutputSink::File, OutputSink::DevFull}) {
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
      const SingleFileOptions options{sizes[k], 1 + int(k % 4)};
      const std::string what = "ranges of " + std::to_string(sizes[k]) +
                               (sink == OutputSink::File ? "" : " on /dev/full");
      const Outcome model = expect_as_model(table, options, sink, what);
      if (HasFailure()) return;
      if (sink == OutputSink::DevFull) {
        EXPECT_EQ(FailureKind::OutputWrite, model.failure.kind) << what;
        EXPECT_EQ(FailureWhere::SingleFileRun, model.failure.where) << what;
        EXPECT_EQ(progress_lines(orbit_line(0).substr(0, 6), 450).size(),
                  model.console.size())
            << what;
      }
    }
  }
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
