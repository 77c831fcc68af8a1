// The line processor: annotates an orbit table one line at a time.
//
// A section runs from the start of a run, or from a directive line, to the
// next directive line. Its first orbit line is the reference; every later
// orbit line is compared with it and carries the criterion values in columns
// 40-43 and 45-48.
#ifndef DCR_RUNS_LINE_PROCESSOR_H_
#define DCR_RUNS_LINE_PROCESSOR_H_

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "criteria/criteria.h"
#include "failure.h"
#include "orbit_types.h"
#include "processor_state.h"
#include "table/line_format.h"
#include "table/record_io.h"

// What a run writes to and computes with.
struct RunContext {
  const AngleConstants& angles;
  RecordWriter& output;
  std::FILE* console;  // the progress line, every 50 references
};

enum class LineResult {
  Written,  // the line (and any generated records) went to the output
  Dropped,  // the two-file acceptance test rejected the orbit line
  Failed,   // *failure says why: an unreadable element, a failed write
};

// Processes one line: classifies it, updates the state, computes and writes
// the values of a comparison line, and writes the line and the records that
// go with it (generated header, two empty records before a two-file
// reference, label line). May rewrite the line.
[[nodiscard]] LineResult process_line(LineBuffer& line, ProcessorState& state,
                                      const RunContext& context,
                                      Failure* failure);

// The steps of process_line, for the single-file run, which takes them in
// batches (table/single_file_run.h).

// The record written in place of a header above the first reference, for the
// given mode (77 bytes).
std::string_view generated_header(CriterionMode mode);

// Writes the labels of the mode into a header line below a reference.
void relabel_header(LineBuffer& line, CriterionMode mode);

// Writes the 48-byte record that follows each line written while the
// reference is the last orbit seen. Modes 1 and 2 label the VG column, where
// their one value goes.
void write_label_line(CriterionMode mode, RecordWriter& output);

// True when the reference count calls for a progress line (every 50th).
bool progress_due(std::int32_t reference_count);

// Writes the progress line: "親ﾌｧｲﾙ進捗 CID1=", the 6 bytes of the reference
// ID, " NOYA=" and the count right-aligned in 3 columns ("***" from 1000).
void write_progress(const char* reference_id, std::int32_t reference_count,
                    std::FILE* console);

// Takes the date of a reference line into reference_month, reference_day
// and line_day; unreadable fields keep the values of an earlier reference.
void take_reference_date(const LineDate& date, ProcessorState& state);

// Takes the date of a comparison line into current_month and line_day (0
// when unreadable), with the year wrap against the reference month.
void take_comparison_date(const LineDate& date, ProcessorState& state);

// Fills the terms the criteria of the mode read, for the elements already
// in `terms` (criteria/criteria.h).
void fill_terms(CriterionMode mode, OrbitTerms& terms,
                const AngleConstants& angles);

// Computes the criterion values of the mode from the terms of the reference
// and of the line, filled at least as fill_terms fills them; the value a
// mode does not compute is left alone (0 since the reference).
void compute_values(CriterionMode mode, const OrbitTerms& reference,
                    const OrbitTerms& current, const AngleConstants& angles,
                    float* d, float* dp);

// Writes the values of a comparison line into columns 40-43 and, when the
// mode has a second value, 45-48.
void put_values(LineBuffer& line, CriterionMode mode, float d, float dp);

#endif  // DCR_RUNS_LINE_PROCESSOR_H_
