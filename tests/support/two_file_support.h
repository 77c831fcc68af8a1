// Helpers of the two-file tests: in-process runs of the reference model and
// of the engine on the same bytes, everything they leave to compare, and a
// reproducible generator of parent files and orbit lists full of edge cases.
#ifndef DCR_TESTS_SUPPORT_TWO_FILE_SUPPORT_H_
#define DCR_TESTS_SUPPORT_TWO_FILE_SUPPORT_H_

#include <cstdint>
#include <random>
#include <string>

#include "failure.h"
#include "processor_state.h"
#include "matching/two_file_run.h"
#include "support/test_support.h"

// What one run leaves behind.
struct TwoFileOutcome {
  std::string output;   // the bytes of the output file
  std::string console;  // progress lines
  bool ok = true;       // false: the run ended the program with `failure`
  Failure failure;
  ProcessorState state;  // as the run left it
};

// Where the output goes.
enum class OutputSink {
  File,     // a temporary file, read back afterwards
  DevFull,  // /dev/full: every write fails with "no space left"
};

// Where the orbit list comes from.
enum class ListSource {
  File,  // a temporary file
  Pipe,  // a named pipe that a thread fills, then closes
};

// One run of the model or of the engine on `state` (kept fields as they
// are), with the parent file and the orbit list holding the given bytes.
TwoFileOutcome run_model_on(const std::string& parents, const std::string& list,
                            ProcessorState& state,
                            OutputSink sink = OutputSink::File,
                            ListSource source = ListSource::File);
TwoFileOutcome run_engine_on(const std::string& parents,
                             const std::string& list, ProcessorState& state,
                             const TwoFileOptions& options = {},
                             OutputSink sink = OutputSink::File,
                             ListSource source = ListSource::File);

// Generates parent files and orbit lists from a start value.
class TwoFileGenerator {
 public:
  explicit TwoFileGenerator(std::uint64_t rng_start) : random_(rng_start) {}

  // How much of what. Probabilities are per line unless said otherwise.
  struct Shape {
    int parents = 6;    // lines of the parent file
    int list = 40;      // lines of the orbit list
    double text = 0.1;  // text, empty, blank, tab, lone-CR lines
    double header = 0.05;
    double directive = 0.0;  // in the list; parents get them at `text` rate
    double bad_date = 0.1;   // odd month or day fields, readable or not
    double unreadable_month = 0.0;  // a month field that does not read
    double bad_element = 0.0;
    double degenerate = 0.03;
    bool ctrl_z = false;  // the list may end with a Ctrl-Z and junk
  };

  std::string parent_file(const Shape& shape);
  std::string orbit_list(const Shape& shape);
  // A state with random kept fields, as an earlier run may leave it.
  ProcessorState kept_state();

  std::mt19937_64& random() { return random_; }

 private:
  // One line without its line end.
  std::string orbit_line(const Shape& shape, bool parent);
  std::string other_line(const Shape& shape, bool parent);
  std::string date_field(const Shape& shape);
  std::string id_field(bool parent);
  std::string line_end();
  double uniform(double lo, double hi);
  bool chance(double p);
  int pick(int n);

  std::mt19937_64 random_;
  // The orbits the lines cluster around, so that many values fall near the
  // acceptance thresholds.
  struct Centre {
    double e, q, w, node, incl;
    int month, day;
  };
  std::vector<Centre> centres_;
  const Centre& centre();
};

#endif  // DCR_TESTS_SUPPORT_TWO_FILE_SUPPORT_H_
