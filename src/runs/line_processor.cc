#include "runs/line_processor.h"

#include <cstring>
#include <string_view>

#include "criteria/criteria.h"
#include "table/line_format.h"
#include "matching/two_file_run.h"

namespace {

using namespace std::string_view_literals;

// Column labels, 4 bytes each, for columns 40-43 and 45-48.
constexpr std::string_view kLabelD = "  D ", kLabelDPrime = "  D'",
                           kLabelDPrime10 = "D'10", kLabelS = "  S ";

// Generated headers, 77 bytes: 43 columns, then the 34 columns from 44 on.
// ω is 83 D6 and Ω is 83 B6.
#define DCR_ELEMENT_LABELS "   e     q     \x83\xd6    \x83\xb6     i"
#define DCR_41_BLANKS "                                         "
constexpr std::string_view kGeneratedHeaders[] = {
    DCR_41_BLANKS "D " "   D'" DCR_ELEMENT_LABELS ""sv,
    DCR_41_BLANKS "  " "   D " DCR_ELEMENT_LABELS ""sv,
    DCR_41_BLANKS "  " "   D'" DCR_ELEMENT_LABELS ""sv,
    DCR_41_BLANKS "D " " D'10" DCR_ELEMENT_LABELS ""sv,
    DCR_41_BLANKS "D " "   S " DCR_ELEMENT_LABELS ""sv,
};
#undef DCR_41_BLANKS
#undef DCR_ELEMENT_LABELS

// "親ﾌｧｲﾙ進捗 CID1=" and " NOYA=": the progress line around the reference
// ID and the reference count.
constexpr std::string_view kProgressStart =
    "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=";
constexpr std::string_view kProgressCount = " NOYA=";
constexpr int kProgressEvery = 50;

int mode_number(CriterionMode mode) { return static_cast<int>(mode); }

void put_label(LineBuffer& line, int column, std::string_view label) {
  if (!label.empty())
    std::memcpy(column_ptr(line, column), label.data(), label.size());
}

// The labels of each mode, for columns 40-43 and 45-48; empty leaves the
// columns as they are. Modes 1 and 2 label the a column of a header, but the
// VG column of the label line, where their one value goes.
struct ModeLabels {
  std::string_view header_first, header_second;
  std::string_view label_first, label_second;
};
constexpr ModeLabels kModeLabels[] = {
    {kLabelD, kLabelDPrime, kLabelD, kLabelDPrime},
    {{}, kLabelD, kLabelD, {}},
    {{}, kLabelDPrime, kLabelDPrime, {}},
    {kLabelD, kLabelDPrime10, kLabelD, kLabelDPrime10},
    {kLabelD, kLabelS, kLabelD, kLabelS},
};

}  // namespace

void relabel_header(LineBuffer& line, CriterionMode mode) {
  const ModeLabels& labels = kModeLabels[mode_number(mode)];
  put_label(line, kFirstValueColumn, labels.header_first);
  put_label(line, kSecondValueColumn, labels.header_second);
}

void write_label_line(CriterionMode mode, RecordWriter& output) {
  const ModeLabels& labels = kModeLabels[mode_number(mode)];
  LineBuffer line = blank_line();
  put_label(line, kFirstValueColumn, labels.label_first);
  put_label(line, kSecondValueColumn, labels.label_second);
  output.write_record(line.data(), kLabelLineLength);
}

bool progress_due(std::int32_t reference_count) {
  return reference_count % kProgressEvery == 0;
}

void write_progress(const char* reference_id, std::int32_t reference_count,
                    std::FILE* console) {
  // The count right-aligned in three columns; "***" from 1000 on.
  char count[3] = {'*', '*', '*'};
  if (reference_count <= 999) {
    for (int k = 2, n = reference_count; k >= 0; --k, n /= 10)
      count[k] = k < 2 && n == 0 ? ' ' : char('0' + n % 10);
  }
  std::fwrite(kProgressStart.data(), 1, kProgressStart.size(), console);
  std::fwrite(reference_id, 1, kIdWidth, console);
  std::fwrite(kProgressCount.data(), 1, kProgressCount.size(), console);
  std::fwrite(count, 1, 3, console);
  std::fwrite("\r\n", 1, 2, console);
}

void take_reference_date(const LineDate& date, ProcessorState& state) {
  if (date.read != DateRead::Neither) state.reference_month = date.month;
  if (date.read == DateRead::Both) state.reference_day = date.day_number;
  state.line_day = state.reference_day;
}

void take_comparison_date(const LineDate& date, ProcessorState& state) {
  if (date.read != DateRead::Neither) state.current_month = date.month;
  state.line_day = date.read == DateRead::Both ? date.day_number : 0;
  state.line_day += year_wrap(state.reference_month, state.current_month);
}

void fill_terms(CriterionMode mode, OrbitTerms& terms,
                const AngleConstants& angles) {
  switch (mode) {
    case CriterionMode::DOnly:
      fill_d_terms(terms);
      break;
    case CriterionMode::DAndDPrime:
    case CriterionMode::DPrimeOnly:
    case CriterionMode::DAndDPrime10:
      fill_d_prime_terms(terms, angles);  // sin(i) for D as well
      break;
    case CriterionMode::DAndS:
      fill_d_terms(terms);
      fill_s_terms(terms, angles);
      break;
  }
}

void compute_values(CriterionMode mode, const OrbitTerms& reference,
                    const OrbitTerms& current, const AngleConstants& angles,
                    float* d, float* dp) {
  switch (mode) {
    case CriterionMode::DAndDPrime:
      *d = criterion_d(reference, current, angles);
      *dp = criterion_d_prime(reference, current, 1, angles);
      break;
    case CriterionMode::DOnly:
      *d = criterion_d(reference, current, angles);
      break;
    case CriterionMode::DPrimeOnly:
      *dp = criterion_d_prime(reference, current, 1, angles);
      break;
    case CriterionMode::DAndDPrime10:
      *d = criterion_d(reference, current, angles);
      *dp = criterion_d_prime(reference, current, 10, angles);
      break;
    case CriterionMode::DAndS:
      *d = criterion_d(reference, current, angles);
      *dp = criterion_s(reference, current, angles);
      break;
  }
}

void put_values(LineBuffer& line, CriterionMode mode, float d, float dp) {
  switch (mode) {
    case CriterionMode::DOnly:
      put_value(line, kFirstValueColumn, d);
      break;
    case CriterionMode::DPrimeOnly:
      put_value(line, kFirstValueColumn, dp);
      break;
    default:
      put_value(line, kFirstValueColumn, d);
      put_value(line, kSecondValueColumn, dp);
      break;
  }
}

namespace {

// Takes the orbit line as the reference of its section.
bool take_reference(LineBuffer& line, ProcessorState& state,
                    const RunContext& context) {
  if (!state.header_seen) {
    state.header_seen = true;
    const std::string_view header = generated_header(state.mode);
    context.output.write_record(header.data(), header.size());
  }
  take_reference_date(read_line_date(line), state);
  if (!read_elements(line, context.angles.rad, &state.reference)) return false;
  state.d = 0;
  state.dp = 0;
  std::memcpy(state.reference_id.data(), column_ptr(line, kIdColumn),
              kIdWidth);
  ++state.reference_count;
  if (progress_due(state.reference_count))
    write_progress(state.reference_id.data(), state.reference_count,
                   context.console);
  if (state.two_file) {
    context.output.write_record("", 0);
    context.output.write_record("", 0);
  }
  return true;
}

// Compares the orbit line with the reference.
bool compare_with_reference(LineBuffer& line, ProcessorState& state,
                            const RunContext& context) {
  take_comparison_date(read_line_date(line), state);
  if (!read_elements(line, context.angles.rad, &state.current)) return false;
  OrbitTerms reference{}, current{};
  reference.elements = state.reference;
  current.elements = state.current;
  fill_terms(state.mode, reference, context.angles);
  fill_terms(state.mode, current, context.angles);
  compute_values(state.mode, reference, current, context.angles, &state.d,
                 &state.dp);
  return true;
}

}  // namespace

std::string_view generated_header(CriterionMode mode) {
  return kGeneratedHeaders[mode_number(mode)];
}

LineResult process_line(LineBuffer& line, ProcessorState& state,
                        const RunContext& context, Failure* failure) {
  CriterionMode directive_mode = CriterionMode::DAndDPrime;
  switch (classify_line(line, &directive_mode)) {
    case LineKind::Directive:
      state.mode = directive_mode;
      state.orbit_count = 0;
      break;
    case LineKind::Header:
      state.header_seen = true;
      if (state.orbit_count >= 1) relabel_header(line, state.mode);
      break;
    case LineKind::Orbit: {
      ++state.orbit_count;
      ++state.child_active;
      const bool read = state.orbit_count == 1
                            ? take_reference(line, state, context)
                            : compare_with_reference(line, state, context);
      if (!read) {
        *failure = {FailureKind::ElementUnreadable,
                    state.two_file ? FailureWhere::TwoFileRun
                                   : FailureWhere::SingleFileRun};
        return LineResult::Failed;
      }
      if (state.two_file && !accept_child(state, line)) return LineResult::Dropped;
      if (state.orbit_count != 1) put_values(line, state.mode, state.d, state.dp);
      break;
    }
    case LineKind::Other:
      break;
  }
  write_trimmed(line, context.output);
  if (!state.two_file && state.orbit_count == 1)
    write_label_line(state.mode, context.output);
  if (context.output.failed()) {
    *failure = {FailureKind::OutputWrite, state.two_file
                                              ? FailureWhere::TwoFileRun
                                              : FailureWhere::SingleFileRun};
    return LineResult::Failed;
  }
  return LineResult::Written;
}
