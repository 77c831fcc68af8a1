// The single-file run on an arbitrary table, through run_single_file as the
// program calls it, against the plain loop over process_line: any byte of
// difference in the output or on the console, or in how the run ends, is a
// failure. The run goes as the program runs it (a small table takes one
// range), and in ranges of a few bytes on a few threads, on the table in a
// file (read by positions on any thread) or in memory (a stream, read in
// order).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "processor_state.h"
#include "runs/single_file_run.h"
#include "support/single_file_model.h"
#include "support/test_support.h"
#include "table/record_io.h"

namespace {

struct RunResult {
  std::string output;
  std::string console;
  bool ok = true;
  Failure failure;
  ProcessorState state;
};

// A temporary file holding the bytes, read from its start.
std::FILE* file_of(std::string_view bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

// Runs `annotate` on the table, in memory or in a temporary file, with fresh
// memory files for the output and the console and a state reset for a
// single-file run.
template <typename Annotate>
RunResult run(std::string_view table, bool in_file, Annotate annotate) {
  static const AngleConstants angles = make_angle_constants();
  RunResult result;
  MemoryFile output, console;
  std::FILE* input = in_file ? file_of(table) : open_bytes(table);
  {
    RecordWriter writer(output.file());
    reset_for_run(result.state, false);
    const RunContext context{angles, writer, console.file()};
    result.ok = annotate(input, result.state, context, &result.failure);
    if (!writer.flush()) result.ok = false;
  }
  std::fclose(input);
  result.output = output.take();
  result.console = console.take();
  return result;
}

// run_single_file with the options, for run().
auto engine(const SingleFileOptions& options) {
  return [options](std::FILE* input, ProcessorState& state,
                   const RunContext& context, Failure* failure) {
    return run_single_file(input, state, context, failure, options);
  };
}

// Stops the fuzzer when the run did not end as the model did.
void check_as_model(const RunResult& engine, const RunResult& model) {
  fuzz_check(engine.ok == model.ok, "how the run ended");
  fuzz_check(engine.output == model.output, "output");
  fuzz_check(engine.console == model.console, "console");
  if (model.ok) {
    fuzz_check(state_difference(engine.state, model.state).empty(),
               "state after the run");
  } else {
    fuzz_check(engine.failure.kind == model.failure.kind &&
                   engine.failure.where == model.failure.where &&
                   engine.failure.file == model.failure.file &&
                   engine.failure.line == model.failure.line,
               "failure");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  const RunResult model =
      run(table, false,
          [](std::FILE* input, ProcessorState& state, const RunContext& context,
             Failure* failure) {
            RecordReader reader(input);
            return run_single_file_model(reader, state, context, failure);
          });
  // As the program runs: one range, read from a file.
  check_as_model(run(table, true, engine(SingleFileOptions())), model);
  // Small ranges on a few threads, from a file or from memory.
  const SingleFileOptions small{1 + size % 97, 1 + int(size / 97 % 4)};
  check_as_model(run(table, size % 2 == 0, engine(small)), model);
  return 0;
}
