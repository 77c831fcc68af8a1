#include "table/line_rules.h"

#include <array>
#include <cstring>
#include <iterator>

#include "table/line_format.h"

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

// Writes the labels of the mode into a header line below a reference.
void relabel_header(LineBuffer& line, CriterionMode mode) {
  const ModeLabels& labels = kModeLabels[mode_number(mode)];
  put_label(line, kFirstValueColumn, labels.header_first);
  put_label(line, kSecondValueColumn, labels.header_second);
}

}  // namespace

void step_line(LineBuffer& line, RunFields& state, float rad, LineStep* step,
               OrbitElements* reference) {
  CriterionMode directive_mode = CriterionMode::DAndDPrime;
  const LineKind kind = classify_line(line, &directive_mode);
  step_line(line, kind, directive_mode, state, rad, step, reference);
}

void step_line(LineBuffer& line, LineKind kind, CriterionMode directive_mode,
               RunFields& state, float rad, LineStep* step,
               OrbitElements* reference) {
  struct Source {
    const LineBuffer& line;
    float rad;
  } source{line, rad};
  step_classified_line(
      kind, directive_mode, state,
      [](const void* from, OrbitElements* elements) {
        const Source& s = *static_cast<const Source*>(from);
        return read_elements(s.line, s.rad, elements);
      },
      &source, step, reference);
  if (step->relabel) relabel_header(line, step->mode);
}

void step_classified_line(LineKind kind, CriterionMode directive_mode,
                          RunFields& state, ReferenceReader read_reference,
                          const void* source, LineStep* out,
                          OrbitElements* reference) {
  LineStep& step = *out;
  step = LineStep();
  step.kind = kind;
  switch (kind) {
    case LineKind::Directive:
      take_directive(directive_mode, state);
      break;
    case LineKind::Header:
      state.header_seen = true;
      step.relabel = state.orbit_count >= 1;
      break;
    case LineKind::Orbit:
      ++state.orbit_count;
      ++state.orbit_lines;
      if (state.orbit_count >= 2) {
        step.comparison = true;
        break;
      }
      step.reference = true;
      if (!state.header_seen) {
        state.header_seen = true;
        step.generated_header = true;
      }
      if (!read_reference(source, reference)) {
        step.unreadable = true;
        break;
      }
      ++state.reference_count;
      step.reference_count = state.reference_count;
      step.progress = state.reference_count % kProgressEvery == 0;
      step.empty_records = state.two_file;
      break;
    case LineKind::Other:
      break;
  }
  step.mode = state.mode;
  // After every line written while the reference is the last orbit seen,
  // so also after an empty or a text line that follows it.
  step.label_line = !state.two_file && state.orbit_count == 1;
}

void take_directive(CriterionMode mode, RunFields& state) {
  state.mode = mode;
  state.orbit_count = 0;
}

void compute_line(const LineStep& step, LineBuffer& line,
                  const OrbitTerms& reference, const AngleConstants& angles,
                  LineValues* out) {
  LineValues& values = *out;
  values = LineValues();
  if (step.kind != LineKind::Orbit) return;
  values.date = read_line_date(line);
  if (!step.comparison) return;
  if (!read_elements(line, angles.rad, &values.current)) {
    values.unreadable = true;
    return;
  }
  OrbitTerms current{};
  current.elements = values.current;
  fill_terms(step.mode, current, angles);
  compute_values(step.mode, reference, current, angles, &values.first,
                 &values.second);
  put_values(line, step.mode, values.first, values.second);
}

void take_line(const LineStep& step, const LineBuffer& line,
               const OrbitElements& reference, const LineValues& values,
               KeptFields& kept) {
  const LineDate& date = values.date;
  if (step.reference) {
    if (date.read != DateRead::Neither) kept.reference_month = date.month;
    if (date.read == DateRead::Both) kept.reference_day = date.day_number;
    kept.line_day = kept.reference_day;
    if (step.unreadable) return;
    kept.reference = reference;
    std::memcpy(kept.reference_id.data(), column_ptr(line, kIdColumn),
                kIdWidth);
    kept.first = 0;
    kept.second = 0;
  } else if (step.comparison) {
    if (date.read != DateRead::Neither) kept.current_month = date.month;
    kept.line_day = date.read == DateRead::Both ? date.day_number : 0;
    kept.line_day += year_wrap(kept.reference_month, kept.current_month);
    if (values.unreadable) return;
    // A value the mode does not compute is still the reference's 0: the
    // mode changes only at a directive, which starts a new section.
    kept.current = values.current;
    kept.first = values.first;
    kept.second = values.second;
  }
}

void write_progress_line(std::int32_t reference_count,
                         const std::array<char, kIdWidth>& reference_id,
                         std::FILE* console) {
  // The count right-aligned in three columns; "***" from 1000 on.
  char count[3] = {'*', '*', '*'};
  if (reference_count <= 999) {
    for (int k = 2, n = reference_count; k >= 0; --k, n /= 10)
      count[k] = k < 2 && n == 0 ? ' ' : char('0' + n % 10);
  }
  std::fwrite(kProgressStart.data(), 1, kProgressStart.size(), console);
  std::fwrite(reference_id.data(), 1, kIdWidth, console);
  std::fwrite(kProgressCount.data(), 1, kProgressCount.size(), console);
  std::fwrite(count, 1, 3, console);
  std::fwrite("\r\n", 1, 2, console);
  // Out at once: a signal that ends the run writes its report straight to
  // the console, after everything the run wrote.
  std::fflush(console);
}

void write_progress(std::int32_t reference_count,
                    const std::array<char, kIdWidth>& reference_id,
                    const RunContext& context) {
  if (context.progress != nullptr)
    context.progress->advance_to(std::uint64_t(reference_count));
  else
    write_progress_line(reference_count, reference_id, context.console);
}

std::string_view generated_header(CriterionMode mode) {
  return kGeneratedHeaders[mode_number(mode)];
}

std::string_view label_line(CriterionMode mode) {
  // Built once, from the labels of each mode.
  static const auto kLines = [] {
    std::array<LineBuffer, std::size(kModeLabels)> lines;
    for (std::size_t m = 0; m < lines.size(); ++m) {
      lines[m] = blank_line();
      put_label(lines[m], kFirstValueColumn, kModeLabels[m].label_first);
      put_label(lines[m], kSecondValueColumn, kModeLabels[m].label_second);
    }
    return lines;
  }();
  return {kLines[std::size_t(mode_number(mode))].data(), kLabelLineLength};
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
                    float* first, float* second) {
  switch (mode) {
    case CriterionMode::DAndDPrime:
      *first = criterion_d(reference, current, angles);
      *second = criterion_d_prime(reference, current, 1, angles);
      break;
    case CriterionMode::DOnly:
      *first = criterion_d(reference, current, angles);
      break;
    case CriterionMode::DPrimeOnly:
      *second = criterion_d_prime(reference, current, 1, angles);
      break;
    case CriterionMode::DAndDPrime10:
      *first = criterion_d(reference, current, angles);
      *second = criterion_d_prime(reference, current, 10, angles);
      break;
    case CriterionMode::DAndS:
      *first = criterion_d(reference, current, angles);
      *second = criterion_s(reference, current, angles);
      break;
  }
}

void put_values(LineBuffer& line, CriterionMode mode, float first,
                float second) {
  switch (mode) {
    case CriterionMode::DOnly:
      put_value(line, kFirstValueColumn, first);
      break;
    case CriterionMode::DPrimeOnly:
      // D' alone is kept as the second value, the first staying 0.
      put_value(line, kFirstValueColumn, second);
      break;
    default:
      put_value(line, kFirstValueColumn, first);
      put_value(line, kSecondValueColumn, second);
      break;
  }
}
