#include "table/line_rules.h"

#include <array>
#include <cstring>

#include "table/line_format.h"

namespace {

using namespace std::string_view_literals;

// The generated header, 77 bytes: blank up to column 39, the labels of the
// mode (header_labels) in columns 40-43 and 45-48, then the labels of the
// elements: "   e     q     ω    Ω     i" (ω is 83 D6 and Ω is 83 B6).
constexpr std::string_view kElementLabels =
    "   e     q     \x83\xd6    \x83\xb6     i";
constexpr std::size_t kGeneratedHeaderLength = 77;

// "親ﾌｧｲﾙ進捗 CID1=" and " NOYA=": the progress line around the reference
// ID and the reference count.
constexpr std::string_view kProgressStart =
    "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=";
constexpr std::string_view kProgressCount = " NOYA=";
constexpr int kProgressEvery = 50;

void put_label(LineBuffer& line, int column, std::string_view label) {
  if (!label.empty())
    std::memcpy(column_ptr(line, column), label.data(), label.size());
}

// Writes the labels of the mode into a header line below a reference.
void relabel_header(LineBuffer& line, const CriterionMode& mode) {
  const HeaderLabels labels = header_labels(mode);
  put_label(line, kFirstValueColumn, labels.first);
  put_label(line, kSecondValueColumn, labels.second);
}

// The records of one mode: its generated header and its label line.
struct ModeRecords {
  std::array<char, kGeneratedHeaderLength> header;
  LineBuffer label_line;
};

ModeRecords records_of(const CriterionMode& mode) {
  ModeRecords records;
  LineBuffer header = blank_line();
  relabel_header(header, mode);
  std::memcpy(column_ptr(header, kSecondValueColumn + kValueWidth),
              kElementLabels.data(), kElementLabels.size());
  std::memcpy(records.header.data(), header.data(), records.header.size());
  records.label_line = blank_line();
  put_label(records.label_line, kFirstValueColumn,
            criterion_row(mode.first).label);
  if (mode.has_second())
    put_label(records.label_line, kSecondValueColumn,
              criterion_row(mode.second_id()).label);
  return records;
}

// The records of every mode, by its criteria: the first, and the second or
// none (kKept); made once, at their first use, without the heap.
const ModeRecords& mode_records(const CriterionMode& mode) {
  constexpr std::size_t kSeconds = kCriterionCount + 1;
  const auto index = [](std::size_t first, std::size_t second) {
    return first * kSeconds + second;
  };
  static const auto kRecords = [&index] {
    std::array<ModeRecords, kCriterionCount * kSeconds> records;
    for (std::size_t first = 0; first < kCriterionCount; ++first) {
      records[index(first, kCriterionCount)] =
          records_of(mode_of(CriterionId(first)));
      for (std::size_t second = 0; second < kCriterionCount; ++second)
        records[index(first, second)] =
            records_of(mode_of(CriterionId(first), CriterionId(second)));
    }
    return records;
  }();
  return kRecords[index(std::size_t(mode.first),
                        mode.has_second() ? std::size_t(mode.second)
                                          : kCriterionCount)];
}

}  // namespace

void step_line(LineBuffer& line, RunFields& state, float rad, LineStep* step,
               OrbitElements* reference) {
  int directive = 0;
  const LineKind kind = classify_line(line, &directive);
  step_line(line, kind, kDirectives[directive].mode, state, rad, step,
            reference);
}

void step_line(LineBuffer& line, LineKind kind,
               const CriterionMode& directive_mode,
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

void step_classified_line(LineKind kind, const CriterionMode& directive_mode,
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

void take_directive(const CriterionMode& mode, RunFields& state) {
  state.mode = state.choice != nullptr && state.choice->mode
                   ? *state.choice->mode
                   : mode;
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

std::string_view generated_header(const CriterionMode& mode) {
  const ModeRecords& records = mode_records(mode);
  return {records.header.data(), records.header.size()};
}

std::string_view label_line(const CriterionMode& mode) {
  return {mode_records(mode).label_line.data(), kLabelLineLength};
}

void fill_terms(const CriterionMode& mode, OrbitTerms& terms,
                const AngleConstants& angles) {
  fill_criterion_terms(mode.terms(), terms, angles);
}

void compute_values(const CriterionMode& mode, const OrbitTerms& reference,
                    const OrbitTerms& current, const AngleConstants& angles,
                    float* first, float* second) {
  *first = criterion_row(mode.first).value(reference, current, angles);
  if (mode.has_second())
    *second = criterion_row(mode.second_id()).value(reference, current, angles);
}

void put_values(LineBuffer& line, const CriterionMode& mode, float first,
                float second) {
  put_value(line, kFirstValueColumn, first);
  if (mode.has_second()) put_value(line, kSecondValueColumn, second);
}
