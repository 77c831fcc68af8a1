#include "support/two_file_support.h"

#include <bit>
#include <memory>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "matching/process_line.h"
#include "table/record_io.h"
#include "support/two_file_model.h"

namespace {

// A named pipe that a thread fills with the bytes and closes.
class FilledPipe {
 public:
  explicit FilledPipe(const std::string& bytes) {
    // The reader may stop early (a failure) and close its end.
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/dcr-pipe-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ + "/list";
    if (mkfifo(path_.c_str(), 0600) != 0) std::abort();
    writer_ = std::thread([this, bytes] {
      std::FILE* out = std::fopen(path_.c_str(), "wb");
      if (out == nullptr) return;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    });
  }
  ~FilledPipe() {
    writer_.join();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Opens the reading end; waits for the writer.
  std::FILE* open() { return std::fopen(path_.c_str(), "rb"); }

 private:
  std::string dir_, path_;
  std::thread writer_;
};

// Runs `run` as the dialogue does: the output closed after it, a failed
// close reported as the failure of the run.
template <class Run>
TwoFileOutcome run_with_files(const std::string& parents,
                              const std::string& list, ProcessorState& state,
                              OutputSink sink, ListSource source,
                              const Run& run) {
  std::FILE* parent_file = file_holding(parents);
  std::unique_ptr<FilledPipe> pipe;
  std::FILE* list_file;
  if (source == ListSource::Pipe) {
    pipe = std::make_unique<FilledPipe>(list);
    list_file = pipe->open();
  } else {
    list_file = file_holding(list);
  }
  std::FILE* output = sink == OutputSink::File ? std::tmpfile()
                                               : std::fopen("/dev/full", "wb");
  std::FILE* console = std::tmpfile();
  const AngleConstants angles = make_angle_constants();
  TwoFileOutcome outcome;
  {
    RecordWriter writer(output);
    const RunContext context{angles, writer, console};
    outcome.ok = run(parent_file, list_file, context, &outcome.failure);
    const bool flushed = writer.flush();
    if (outcome.ok && !flushed) {
      outcome.ok = false;
      outcome.failure = {FailureKind::OutputWrite, FailureWhere::TwoFileClose};
    }
  }
  if (sink == OutputSink::File) outcome.output = file_contents(output);
  outcome.console = file_contents(console);
  outcome.state = state;
  std::fclose(output);
  std::fclose(console);
  std::fclose(parent_file);
  std::fclose(list_file);
  pipe.reset();
  return outcome;
}

}  // namespace

TwoFileOutcome run_model_on(const std::string& parents, const std::string& list,
                            ProcessorState& state, OutputSink sink,
                            ListSource source) {
  return run_with_files(
      parents, list, state, sink, source,
      [&](std::FILE* p, std::FILE* l, const RunContext& context,
          Failure* failure) {
        RecordReader parent_reader(p), list_reader(l);
        return run_two_file_model(parent_reader, list_reader, state, context,
                                  failure);
      });
}

TwoFileOutcome run_engine_on(const std::string& parents,
                             const std::string& list, ProcessorState& state,
                             const TwoFileOptions& options, OutputSink sink,
                             ListSource source) {
  return run_with_files(parents, list, state, sink, source,
                        [&](std::FILE* p, std::FILE* l,
                            const RunContext& context, Failure* failure) {
                          return run_two_file(p, l, state, context, failure,
                                              options);
                        });
}

// ---------------------------------------------------------------------------
// The generator.

double TwoFileGenerator::uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random_);
}
bool TwoFileGenerator::chance(double p) { return uniform(0, 1) < p; }
int TwoFileGenerator::pick(int n) {
  return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

const TwoFileGenerator::Centre& TwoFileGenerator::centre() {
  if (centres_.empty()) {
    // A few streams, two of them across the turn of the year.
    const int count = 2 + pick(3);
    for (int k = 0; k < count; ++k) {
      Centre c;
      c.e = uniform(0.3, 0.99);
      c.q = uniform(0.05, 1.0);
      c.w = uniform(0, 360);
      c.node = uniform(0, 360);
      c.incl = uniform(0, 180);
      if (k < 2) {
        c.month = k == 0 ? 12 : 1;
        c.day = k == 0 ? 27 + pick(5) : 1 + pick(5);
      } else {
        c.month = 1 + pick(12);
        c.day = 1 + pick(28);
      }
      centres_.push_back(c);
    }
  }
  return centres_[std::size_t(pick(int(centres_.size())))];
}

std::string TwoFileGenerator::line_end() {
  return chance(0.8) ? "\r\n" : "\n";
}

std::string TwoFileGenerator::id_field(bool parent) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto letter = [&] { return kLetters[pick(36)]; };
  std::string id;
  const int kind = pick(10);
  if (parent) {
    if (kind < 5) {  // 001CAP
      char digits[8];
      std::snprintf(digits, sizeof digits, "%03d", pick(1000));
      id = std::string(digits) + letter() + letter() + letter();
    } else if (kind < 7) {
      id = std::string("H1") + letter() + letter() + letter() + letter();
    } else if (kind < 9) {
      id = std::string(1, letter()) + letter() + letter() + "QZN";
    } else {
      id = std::string("QZN") + letter() + letter() + letter();
    }
  } else {
    if (kind < 7) {
      id = std::string("QZN") + letter() + letter() + letter();
    } else if (kind < 8) {
      id = "QZNQZN";
    } else {
      id = std::string("C0") + letter() + letter() + letter() + letter();
    }
  }
  return id;
}

std::string TwoFileGenerator::date_field(const Shape& shape) {
  // YYYYMMDD, with odd month and day fields now and then.
  const Centre& c = centre();
  int month = c.month, day = c.day + pick(21) - 10;
  if (day < 1) {
    month = month == 1 ? 12 : month - 1;
    day += 30;
  } else if (day > 30) {
    month = month == 12 ? 1 : month + 1;
    day -= 30;
  }
  if (chance(0.1)) month = 1 + pick(12);
  char mm[16], dd[16];
  std::snprintf(mm, sizeof mm, "%02d", month);
  std::snprintf(dd, sizeof dd, "%02d", day);
  std::string m(mm, 2), d(dd, 2);
  static const char* const kOdd[] = {"x1", "1x", "..", "+-", "  ", "-1",
                                     " 5", "+3", "1 ", "99", "00", "-0"};
  if (chance(shape.bad_date / 2)) m = kOdd[pick(12)];
  if (chance(shape.bad_date / 2)) d = kOdd[pick(12)];
  if (chance(shape.unreadable_month)) m = kOdd[pick(4)];
  return (chance(0.5) ? "2018" : "1999") + m + d;
}

std::string TwoFileGenerator::orbit_line(const Shape& shape, bool parent) {
  const Centre& c = centre();
  double e = c.e, q = c.q, w = c.w, node = c.node, incl = c.incl;
  // How far from the stream: from identical to unrelated.
  const double spread[] = {0, 0.003, 0.02, 0.06, 0.15, 1.0};
  const double s = spread[pick(6)];
  if (!parent || chance(0.3)) {
    e += uniform(-1, 1) * s;
    q += uniform(-1, 1) * s;
    w += uniform(-1, 1) * s * 100;
    node += uniform(-1, 1) * s * 40;
    incl += uniform(-1, 1) * s * 60;
  }
  // Exactly at a threshold in e or q, the rest equal.
  if (!parent && chance(0.08)) {
    const double steps[] = {0.1, 0.15, 0.2, 0.3, 0.099, 0.101, 0.201, 0.301};
    e = c.e;
    q = c.q;
    w = c.w;
    node = c.node;
    incl = c.incl;
    (chance(0.5) ? e : q) += steps[pick(8)] * (chance(0.5) ? 1 : -1);
  }
  if (chance(shape.degenerate)) {
    switch (pick(6)) {
      case 0: e = 0; q = 0; break;              // D' divides 0 by 0
      case 1: incl = 180 + uniform(1, 90); break;  // sin(i) < 0
      case 2: w = chance(0.5) ? 90 : 270; break;   // tan(ω) huge
      case 3: node = c.node + 180; break;          // planes 180° apart
      case 4: e = -e; break;
      case 5: incl = 0; w = 0; node = 0; break;
    }
  }
  w = std::fmod(w + 720, 360);
  node = std::fmod(node + 720, 360);
  if (incl < 0) incl = -incl;
  e = std::min(std::max(e, -0.999), 9.999);
  q = std::min(std::max(q, -0.999), 9.999);
  incl = std::min(incl, 359.9);
  // Drawn one by one, last field first: in the arguments of one call the
  // draws would come in the order the compiler chose, and a clang build
  // would test other tables than a GCC build.
  const double a = uniform(1, 9.9);
  const double vg = uniform(10, 72);
  const char* const sd = chance(0.5) ? " .4" : "  -";
  const double dec = uniform(-90, 90);
  const double ra = uniform(0, 360);
  const int time = pick(240000);
  const std::string date = date_field(shape);
  const std::string id = id_field(parent);
  char text[160];
  std::snprintf(text, sizeof text,
                "%-6s %s %06d %5.1f %5.1f %3s %4.1f %4.2f%6.3f%6.3f%6.1f"
                "%6.1f%6.1f",
                id.c_str(), date.c_str(), time, ra, dec, sd, vg, a, e, q, w,
                node, incl);
  std::string line = text;
  if (chance(shape.bad_element)) {
    // A field that is not a number, its decimal point kept.
    const int fields[] = {49, 55, 61, 67, 73};
    const int column = fields[pick(5)];
    line[std::size_t(column + 5 - 1)] = chance(0.5) ? 'x' : '-';
  }
  // Trailing blanks, or text after column 78.
  if (chance(0.1)) line += "   ";
  if (chance(0.05)) line += " tail text beyond column 78, cut at 89";
  return line;
}

std::string TwoFileGenerator::other_line(const Shape& shape, bool parent) {
  static const std::string kHeader =
      "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
      "\x83\xd6    \x83\xb6     i";
  const double directive_rate = parent ? shape.text : shape.directive;
  if (chance(directive_rate / (directive_rate + shape.text + shape.header))) {
    static const char* const kDirectives[] = {
        "ZEMLO", "ZEMLO=D", "ZEMLO=D'", "ZEMLO=D'10", "ZEMLO=S   x",
        "ZEMLO     trailing", "ZEMLO\t", "zemlo"};
    return kDirectives[pick(8)];
  }
  if (chance(shape.header / (shape.header + shape.text))) {
    switch (pick(3)) {
      case 0: return kHeader;
      case 1: return "  ID     DATE";
      default: return std::string(43, '-') + kHeader.substr(43) + "  x";
    }
  }
  static const char* const kTexts[] = {
      "", "   ", "\t", "comment line", "\r", "abc\rdef",
      "\x90" "e\xcc\xa7\xb2\xd9 \x8eq",  // Shift-JIS bytes
      "a line longer than eighty-nine bytes, which loses its end when it is "
      "read, 0123456789 0123456789"};
  return kTexts[pick(8)];
}

std::string TwoFileGenerator::parent_file(const Shape& shape) {
  std::string bytes;
  for (int k = 0; k < shape.parents; ++k) {
    bytes += chance(0.75) ? orbit_line(shape, true) : other_line(shape, true);
    if (k + 1 < shape.parents || chance(0.7)) bytes += line_end();
  }
  return bytes;
}

std::string TwoFileGenerator::orbit_list(const Shape& shape) {
  std::string bytes;
  const double others = shape.text + shape.header + shape.directive;
  for (int k = 0; k < shape.list; ++k) {
    bytes += chance(others) ? other_line(shape, false)
                            : orbit_line(shape, false);
    if (k + 1 < shape.list || chance(0.6)) bytes += line_end();
  }
  if (shape.ctrl_z && chance(0.5)) {
    bytes += chance(0.5) ? "\x1a" : "\r\x1a";
    bytes += orbit_line(shape, false) + "\r\n";
  } else if (chance(0.1)) {
    bytes += "\r";  // a lone CR as the very last byte
  }
  return bytes;
}

ProcessorState TwoFileGenerator::kept_state() {
  ProcessorState state;
  const auto elements = [&] {
    OrbitElements o;
    o.e = float(uniform(0, 1));
    o.q = float(uniform(0, 1));
    o.arg_peri = float(uniform(0, 6.28));
    o.node = float(uniform(0, 6.28));
    o.incl = float(uniform(0, 3.14));
    return o;
  };
  const int months[] = {0, 1, 12, 6, -3, 99};
  state.reference = elements();
  const std::string id = id_field(true);
  std::memcpy(state.reference_id.data(), id.data(), 6);
  state.reference_month = months[pick(6)];
  state.reference_day = pick(400) - 20;
  state.current = elements();
  state.current_month = months[pick(6)];
  state.line_day = pick(400);
  state.first = float(uniform(0, 3));
  state.second = float(uniform(0, 3));
  // Per-run fields as any earlier run may leave them.
  state.mode = kDirectives[pick(kDirectiveCount)].mode;
  state.orbit_count = pick(5);
  state.header_seen = chance(0.5);
  state.orbit_lines = pick(3);
  state.reference_count = pick(100);
  return state;
}
