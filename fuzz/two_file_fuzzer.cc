// The two-file run on arbitrary small parent files and orbit lists: the
// engine against the straightforward loop it replaces
// (tests/support/two_file_model.h), both run by the helpers of the two-file
// tests. Any byte of difference in the output or on the console, in how the
// run ends, or in the state it leaves, is a failure.
//
// The input: bytes 0 and 1 give the length of the parent file (high byte
// first), which the rest begins with, the orbit list following; byte 2
// chooses how the engine runs (threads, pieces of the list, a list read
// through a pipe, a small queue of matched lines, an output on a
// full disk); bytes 3 to 5 are the kept values an earlier run left
// (reference and current month, reference day).
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/two_file_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  constexpr std::size_t kHeader = 6;
  if (size < kHeader) return 0;
  const std::uint8_t how = data[2];
  const std::string rest(reinterpret_cast<const char*>(data) + kHeader,
                         size - kHeader);
  const std::string parents = rest.substr(0, std::size_t(data[0]) << 8 | data[1]);
  const std::string list = rest.substr(parents.size());

  ProcessorState start;
  start.reference_month = data[3] % 15 - 1;  // -1 to 13
  start.current_month = data[4] % 15 - 1;
  start.reference_day = data[5] * 2 - 40;    // -40 to 470

  TwoFileOptions options;
  options.threads = 1 + (how & 3);
  static const std::size_t kPieces[] = {0, 1, 7, 64};
  options.list_piece_bytes = kPieces[how >> 3 & 3];
  if (how & 32) options.pending_bytes = 200;
  const OutputSink sink = (how & 64) != 0 && (how & 1) != 0
                              ? OutputSink::DevFull
                              : OutputSink::File;
  const ListSource source = (how & 128) != 0 && (how & 2) != 0
                                ? ListSource::Pipe
                                : ListSource::File;

  ProcessorState model_state = start, engine_state = start;
  const TwoFileOutcome model =
      run_model_on(parents, list, model_state, sink, source);
  const TwoFileOutcome engine =
      run_engine_on(parents, list, engine_state, options, sink, source);
  fuzz_check(engine.ok == model.ok, "how the run ended");
  fuzz_check(engine.output == model.output, "output");
  fuzz_check(engine.console == model.console, "console");
  if (!model.ok) {
    fuzz_check(engine.failure.kind == model.failure.kind &&
                   engine.failure.where == model.failure.where &&
                   engine.failure.file == model.failure.file &&
                   engine.failure.line == model.failure.line,
               "failure");
  }
  fuzz_check(state_difference(model.state, engine.state).empty(),
             "state after the run");
  return 0;
}
