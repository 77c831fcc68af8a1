// The rules of one table line: what it becomes, what goes with it, and what
// it leaves in the state. Every run takes its lines through these functions,
// in three parts that it may place on different threads:
//   1) step_line, in line order: the line's kind, the mode, the section and
//      its reference, and the records that go with the line;
//   2) compute_line, anywhere: the date, and for a comparison line its
//      elements and its criterion values, written into the line;
//   3) take_line and the writers, in line order: the kept fields, then the
//      records (the line itself by write_trimmed, table/record_io.h).
// process_line (matching/process_line.h) takes the three parts in turn; the
// single-file run spreads them over threads; the two-file run foresees its
// parents with step_line and settles the state of its passes with all three.
//
// A section runs from the start of a run, or from a directive line, to the
// next directive line. Its first orbit line is the reference; every later
// orbit line is compared with it and carries the criterion values in columns
// 40-43 and 45-48.
#ifndef DCR_TABLE_LINE_RULES_H_
#define DCR_TABLE_LINE_RULES_H_

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "criteria/criteria.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/line_format.h"
#include "table/record_io.h"
#include "table/reference_progress.h"

// What a run writes to and computes with.
struct RunContext {
  const AngleConstants& angles;
  RecordWriter& output;
  std::FILE* console;  // the progress line, every 50 references
  // The commands' progress instead of the progress lines: every 50th
  // reference advances it to the count of references.
  ReferenceProgress* progress = nullptr;
};

// What the rules decided for one line, in line order.
struct LineStep {
  LineKind kind = LineKind::Other;
  // The mode of the section after the line: of the generated header, the
  // values and the labels that go with it.
  CriterionMode mode = kDefaultMode;
  bool generated_header = false;  // the generated header goes first
  bool reference = false;   // an orbit line taken as the section's reference
  bool comparison = false;  // an orbit line compared with the reference
  bool unreadable = false;  // a reference whose elements do not read: the
                            // run ends at the line (after its generated
                            // header)
  bool progress = false;    // the progress line goes to the console before
                            // the line
  bool empty_records = false;  // two empty records go before the line (the
                               // reference of a two-file run)
  bool label_line = false;  // the label line follows the line
  bool relabel = false;     // a header below a reference: it takes the
                            // labels of the mode (step_line writes them)
  std::int32_t reference_count = 0;  // a reference's count, for the progress
};

// Advances the run fields over one line:
//   directive  sets the mode; the section starts again (orbit_count 0)
//   header     sets header_seen; below a reference (orbit_count >= 1) it
//              takes the labels of the mode in columns 40-43 and 45-48
//   orbit      counts the line in orbit_count and orbit_lines; the first of
//              a section is the reference: its elements are read here into
//              *reference, the first reference of a run without a header
//              line gets the generated header, every 50th reference a
//              progress line
// and says in *step what the line becomes (written in place: a run keeps
// the steps of its lines in its own arrays). The kept fields are
// take_line's. May rewrite the line (a header's labels).
void step_line(LineBuffer& line, RunFields& state, float rad, LineStep* step,
               OrbitElements* reference);

// The same for a line whose kind (and a directive's mode) classify_line gave
// already.
void step_line(LineBuffer& line, LineKind kind,
               const CriterionMode& directive_mode,
               RunFields& state, float rad, LineStep* step,
               OrbitElements* reference);

// Reads the elements of the line that becomes its section's reference into
// *elements (read_elements, table/line_format.h).
//   returns false when they do not read
using ReferenceReader = bool (*)(const void* source, OrbitElements* elements);

// step_line for a line whose kind classify_line gave already, without the
// line itself: a run that classified its lines elsewhere steps them here
// and reads only the lines that become references, through
// read_reference(source, ...). A header that step->relabel marks keeps its
// bytes here; step_line relabels it.
void step_classified_line(LineKind kind, const CriterionMode& directive_mode,
                          RunFields& state, ReferenceReader read_reference,
                          const void* source, LineStep* step,
                          OrbitElements* reference);

// What a directive line does to the run fields: its mode from now on (the
// command line's mode instead, when it chose one), and a section that starts
// again (orbit_count 0). step_line applies it; the
// two-file run also applies it to foresee the passes over a list that holds
// directives.
void take_directive(const CriterionMode& mode, RunFields& state);

// What the line itself gives, from the line and the reference alone.
struct LineValues {
  LineDate date;            // of an orbit line
  bool unreadable = false;  // a comparison line whose elements do not read
  OrbitElements current;    // a comparison's elements
  float first = 0;          // a comparison's values, of columns 40-43
  float second = 0;         // and 45-48 (0 when the mode keeps 45-48)
};

// Reads the date of an orbit line into *values; for a comparison line also
// its elements, computes the values of the mode against the reference and
// writes them into columns 40-43 and 45-48 (put_values).
//   reference  the terms of the reference, at least as fill_terms(step.mode)
//              fills them; read for a comparison line only
void compute_line(const LineStep& step, LineBuffer& line,
                  const OrbitTerms& reference, const AngleConstants& angles,
                  LineValues* values);

// Takes an orbit line into the kept fields, in line order:
//   reference   reference_month and reference_day from its date (an
//               unreadable field keeps the earlier value), line_day; its
//               elements (`reference`, as step_line read them) and ID as
//               the reference; first and second 0
//   comparison  current_month (kept when unreadable) and line_day (0 when
//               unreadable) with the year wrap against reference_month; its
//               elements as current; first and second
// Of a line whose elements do not read only the date is taken.
void take_line(const LineStep& step, const LineBuffer& line,
               const OrbitElements& reference, const LineValues& values,
               KeptFields& kept);

// The writers of the records that go with a line; Output is a RecordWriter
// or a RecordBuffer (table/record_io.h).

// Writes the generated header when the step calls for one.
template <class Output>
void write_generated_header(const LineStep& step, Output& output);

// Writes what goes before a reference line once its elements have read: the
// progress line to the console ("親ﾌｧｲﾙ進捗 CID1=", the reference ID, " NOYA="
// and the count right-aligned in 3 columns, "***" from 1000) and, in a
// two-file run, two empty records.
inline void write_reference_records(const LineStep& step,
                                    const KeptFields& kept,
                                    const RunContext& context);

// Writes what goes after the line (written by write_trimmed): the label line
// when the step calls for one, 48 bytes with the labels of the mode's
// criteria in columns 40-43 and 45-48 (a mode of one criterion labels
// columns 40-43 alone, where its value goes).
template <class Output>
void write_records_after(const LineStep& step, Output& output);

// The record written in place of a header above the first reference, for the
// given mode (77 bytes).
std::string_view generated_header(const CriterionMode& mode);

// The label line of the mode (48 bytes).
std::string_view label_line(const CriterionMode& mode);

// The criteria of each mode are its rows of criteria/criterion_table.h.

// Fills the terms the criteria of the mode read, for the elements already
// in `terms` (criteria/criteria.h).
void fill_terms(const CriterionMode& mode, OrbitTerms& terms,
                const AngleConstants& angles);

// Computes the criterion values of the mode from the terms of the reference
// and of the line, filled at least as fill_terms fills them: the first
// criterion's into *first, the second's into *second; a mode of one
// criterion leaves *second alone (0 since the reference).
void compute_values(const CriterionMode& mode, const OrbitTerms& reference,
                    const OrbitTerms& current, const AngleConstants& angles,
                    float* first, float* second);

// Writes the values of a comparison line into columns 40-43 and, when the
// mode has a second criterion, 45-48.
void put_values(LineBuffer& line, const CriterionMode& mode, float first,
                float second);

// ---------------------------------------------------------------------------
// The writers above check the step where the runs call them, line after
// line, and leave the rare records to these.

// The progress line of the reference_count-th reference, whose ID is
// reference_id; flushed at once.
void write_progress_line(std::int32_t reference_count,
                         const std::array<char, kIdWidth>& reference_id,
                         std::FILE* console);

// The progress line, or the progress of the context where it has one.
void write_progress(std::int32_t reference_count,
                    const std::array<char, kIdWidth>& reference_id,
                    const RunContext& context);

template <class Output>
void write_generated_header(const LineStep& step, Output& output) {
  if (!step.generated_header) return;
  const std::string_view header = generated_header(step.mode);
  output.write_record(header.data(), header.size());
}

inline void write_reference_records(const LineStep& step,
                                    const KeptFields& kept,
                                    const RunContext& context) {
  if (step.progress)
    write_progress(step.reference_count, kept.reference_id, context);
  if (step.empty_records) {
    context.output.write_record("", 0);
    context.output.write_record("", 0);
  }
}

template <class Output>
void write_records_after(const LineStep& step, Output& output) {
  if (!step.label_line) return;
  const std::string_view label = label_line(step.mode);
  output.write_record(label.data(), label.size());
}

#endif  // DCR_TABLE_LINE_RULES_H_
