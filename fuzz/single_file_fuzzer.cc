// The single-file run on an arbitrary table, through run_single_file as the
// program calls it, against the plain loop over process_line: any byte of
// difference in the output or on the console, or in how the run ends, is a
// failure. The run goes once as the program runs it (a small table takes
// one batch) and once in batches of a few lines on a few threads.
#include <cstdint>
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

// Runs `annotate` on the table with fresh memory files and a state reset
// for a single-file run.
template <typename Annotate>
RunResult run(std::string_view table, Annotate annotate) {
  static const AngleConstants angles = make_angle_constants();
  RunResult result;
  MemoryFile output, console;
  std::FILE* input = open_bytes(table);
  {
    RecordReader reader(input);
    RecordWriter writer(output.file());
    reset_for_run(result.state, false);
    const RunContext context{angles, writer, console.file()};
    result.ok = annotate(reader, result.state, context, &result.failure);
    if (!writer.flush()) result.ok = false;
  }
  std::fclose(input);
  result.output = output.take();
  result.console = console.take();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  const RunResult model = run(table, run_single_file_model);
  const int batch_lines = 1 + int(size % 5);
  const int threads = 1 + int(size / 5 % 4);
  for (const SingleFileOptions options :
       {SingleFileOptions(), SingleFileOptions{batch_lines, threads}}) {
    const RunResult engine =
        run(table, [&options](RecordReader& input, ProcessorState& state,
                              const RunContext& context, Failure* failure) {
          return run_single_file(input, state, context, failure, options);
        });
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
  return 0;
}
