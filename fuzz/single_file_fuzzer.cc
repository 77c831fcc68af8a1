// The single-file run on an arbitrary table, through run_single_file as the
// program calls it, against the plain loop over process_line: any byte of
// difference in the output or on the console, or in how the run ends, is a
// failure. The run goes once as the program runs it (a small table takes
// one batch) and once in batches of a few lines on a few threads.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "processor_state.h"
#include "runs/process_line.h"
#include "table/record_io.h"
#include "runs/single_file_run.h"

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

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same(const OrbitElements& a, const OrbitElements& b) {
  return same_bits(a.e, b.e) && same_bits(a.q, b.q) &&
         same_bits(a.arg_peri, b.arg_peri) && same_bits(a.node, b.node) &&
         same_bits(a.incl, b.incl);
}

// Every field of the state, floats bit for bit.
bool same_state(const ProcessorState& a, const ProcessorState& b) {
  return a.two_file == b.two_file && a.mode == b.mode &&
         a.orbit_count == b.orbit_count && a.header_seen == b.header_seen &&
         a.child_active == b.child_active &&
         a.reference_count == b.reference_count &&
         same(a.reference, b.reference) && a.reference_id == b.reference_id &&
         a.reference_month == b.reference_month &&
         a.reference_day == b.reference_day && same(a.current, b.current) &&
         a.current_month == b.current_month && a.line_day == b.line_day &&
         same_bits(a.d, b.d) && same_bits(a.dp, b.dp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  const RunResult model =
      run(table, [](RecordReader& input, ProcessorState& state,
                    const RunContext& context, Failure* failure) {
        LineBuffer line;
        while (input.read(line)) {
          if (process_line(line, state, context, failure) == LineResult::Failed)
            return false;
        }
        return true;
      });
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
      fuzz_check(same_state(engine.state, model.state), "state after the run");
    } else {
      fuzz_check(engine.failure.kind == model.failure.kind &&
                     engine.failure.where == model.failure.where,
                 "failure");
    }
  }
  return 0;
}
