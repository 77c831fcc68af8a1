/*
 * Turns the estimates of every parent into a console table and a CSV. Both take each row from
 * cells_of, so their numbers are the same fixed-place std::to_chars roundings. report_table builds
 * every row before writing any line, because each column is then padded to its widest cell or
 * title. significant_parents decides p <= 0.05 in integers rather than on the rounded or floating
 * p.
 */
#include "chance/chance_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "catalogue/field_text.h"
#include "catalogue/table_export.h"
#include "matching/acceptance.h"

const char kChanceCsvHeader[] =
    "parent,kept,window_share,expected,spread,p,flags,fdr_threshold,fdr_d,"
    "fdr_d_prime,kept_at_fdr";

namespace {

constexpr double kLevel = 0.05;  // the level of the false alarms
// Must stay 1 / kLevel: significant_parents multiplies by it to compare without division.
constexpr std::uint64_t kLevelInverse = 20;
constexpr int kShareDecimals = 4, kExpectedDecimals = 3, kFdrDecimals = 4;

// The value rounded to `decimals` places, as to_chars rounds: exactly,
// ties to even, the same on every platform.
std::string fixed(double value, int decimals) {
  std::array<char, 64> text;
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(),
                                          value, std::chars_format::fixed,
                                          decimals);
  // Returns "-" when the rounded text does not fit in 64 characters.
  if (error != std::errc()) return "-";  // beyond 64 characters: never here
  return std::string(text.data(), end);
}

// The places of p: those of R + 1 and one more (199 -> 0.0050).
int p_decimals(std::uint64_t realisations) {
  // Counts the digits of R + 1. For R = 199, n goes 200, 20, 2, giving 3 digits and 4 places, so
  // the floor 1/200 prints as 0.0050. For R = 99 it gives 4 places and 0.0100.
  int digits = 1;
  for (std::uint64_t n = realisations + 1; n >= 10; n /= 10) ++digits;
  return digits + 1;
}

std::string flags(const ParentEstimate& e) {
  std::string text;
  // The two flags are joined by one space; the cell is empty when neither holds.
  if (e.floor) text = "floor";
  if (e.short_list) text += text.empty() ? "short" : " short";
  return text;
}

// The cells of one parent, as the table and the CSV write them ("" for a
// value that is not defined).
struct Cells {
  std::string kept, share, expected, spread, p, flags;
  std::string fdr_r, fdr_first, fdr_second, kept_at_fdr;  // fdr_d, fdr_d'
};

Cells cells_of(const ReportHeading& heading, const ParentJob& job,
               const ParentEstimate& e) {
  Cells c;
  c.kept = std::to_string(e.kept);
  c.share = fixed(e.window_share, kShareDecimals);
  c.expected = fixed(e.expected, kExpectedDecimals);
  c.spread = fixed(e.spread, kExpectedDecimals);
  c.p = fixed(e.p, p_decimals(heading.realisations));
  c.flags = flags(e);
  // Without a threshold the three fdr cells stay empty: the CSV writes them empty, and
  // report_table turns them into "-".
  if (e.fdr) {
    // The limits the threshold means, of the criteria the mode computes:
    // the first in fdr_d (fdr_first), the second in fdr_d' (fdr_second);
    // a lone criterion other than D (ZEMLO=D') in fdr_d'.
    const Limits& limits = job.limits;
    c.fdr_r = fixed(e.fdr_r, kFdrDecimals);
    // The threshold is a scaled distance, so each cell multiplies it by that criterion's limit.
    // For example, fdr_r 0.5 with a limit of 0.2 gives 0.1000.
    std::string* first_cell =
        job.mode.has_second() || job.mode.first == CriterionId::D
            ? &c.fdr_first
            : &c.fdr_second;
    *first_cell = fixed(e.fdr_r * double(limits.of(job.mode.first)),
                        kFdrDecimals);
    if (job.mode.has_second())
      c.fdr_second = fixed(e.fdr_r * double(limits.of(job.mode.second_id())),
                       kFdrDecimals);
  }
  // Written even without a threshold, then as 0.
  c.kept_at_fdr = std::to_string(e.kept_at_fdr);
  return c;
}

void pad_left(std::string* line, std::string_view cell, std::size_t width) {
  // The min keeps the unsigned subtraction from wrapping when a cell is wider than the width.
  line->append(width - std::min(width, cell.size()), ' ');
  line->append(cell);
}

}  // namespace

std::string false_alarms(const ReportHeading& heading) {
  // The parents with f > 0 times 0.05, at two places: 23 active parents give "1.15".
  return fixed(double(heading.active) * kLevel, 2);
}

std::size_t significant_parents(const ReportHeading& heading,
                                const std::vector<ParentEstimate>& estimates) {
  std::size_t n = 0;
  for (const ParentEstimate& e : estimates)
    if ((1 + e.at_least_kept) * kLevelInverse <= heading.realisations + 1) ++n;
  return n;
}

std::string report_table(const ReportHeading& heading,
                         const std::vector<ParentJob>& jobs,
                         const std::vector<ParentEstimate>& estimates) {
  std::string table = "dcr chance: " + std::to_string(heading.realisations) +
                      " realisations, seed " + std::to_string(heading.seed) +
                      ", " + std::to_string(heading.orbits) +
                      " orbit lines in the list\r\n";
  if (!heading.limits.empty()) table += heading.limits + "\r\n";
  table += std::to_string(heading.parents) + " parents, " +
           std::to_string(heading.active) +
           " with list dates in their window: " +
           false_alarms(heading) +
           " false alarms expected at p <= 0.05\r\n";
  table += "background: the list less " + std::to_string(heading.dense) +
           " orbit lines in groups dense at their own dates, on shuffled "
           "dates\r\n";
  table += "p: how often the background alone keeps k or more; a small p "
           "says over-dense here, not which orbits are members\r\n";

  std::vector<Cells> rows;
  rows.reserve(estimates.size());
  for (std::size_t k = 0; k < estimates.size(); ++k) {
    rows.push_back(cells_of(heading, jobs[k], estimates[k]));
    Cells& row = rows.back();
    // The "-" is put in before the widths are measured, so it counts toward its column's width.
    for (std::string* cell : {&row.fdr_r, &row.fdr_first, &row.fdr_second})
      if (cell->empty()) *cell = "-";
  }
  // Each column as wide as its widest cell or its title.
  Cells titles{"kept",  "window", "expected", "spread", "p",
               "flags", "fdr_r",  "fdr_d",    "fdr_d'", "kept_fdr"};
  // Takes a pointer to a Cells member so that one lambda sizes any column; it is evaluated again
  // for each cell of each line.
  const auto width = [&](std::string Cells::*cell) {
    std::size_t w = (titles.*cell).size();
    for (const Cells& row : rows) w = std::max(w, (row.*cell).size());
    return w;
  };
  const auto line_of = [&](std::string_view parent, const Cells& c) {
    std::string line(parent);
    for (std::string Cells::*cell :
         {&Cells::kept, &Cells::share, &Cells::expected, &Cells::spread,
          &Cells::p}) {
      line += "  ";
      pad_left(&line, c.*cell, width(cell));
    }
    // The flags, left-aligned, then the columns added after them.
    line += "  " + c.flags;
    // Flags are padded on the right. The width is at least this row's flags, since the width
    // covers every row and the title.
    line.append(width(&Cells::flags) - c.flags.size(), ' ');
    for (std::string Cells::*cell :
         {&Cells::fdr_r, &Cells::fdr_first, &Cells::fdr_second,
          &Cells::kept_at_fdr}) {
      line += "  ";
      pad_left(&line, c.*cell, width(cell));
    }
    return line + "\r\n";
  };
  table += line_of("parent", titles);
  // jobs[k] must be the parent of estimates[k]: the rows follow that shared order.
  for (std::size_t k = 0; k < rows.size(); ++k)
    table += line_of(std::string_view(jobs[k].reference_id.data(),
                                      jobs[k].reference_id.size()),
                     rows[k]);
  return table;
}

std::string report_csv(const ReportHeading& heading,
                       const std::vector<ParentJob>& jobs,
                       const std::vector<ParentEstimate>& estimates) {
  std::string csv = std::string(kChanceCsvHeader) + "\r\n";
  for (std::size_t k = 0; k < estimates.size(); ++k) {
    const Cells c = cells_of(heading, jobs[k], estimates[k]);
    const std::string_view id(jobs[k].reference_id.data(),
                              jobs[k].reference_id.size());
    // In the CSV the ID loses its blanks and goes through text_cell; every other cell is the same
    // text as in the table, except that undefined fdr cells stay empty.
    csv += text_cell(trim(id)) + "," + c.kept + "," + c.share + "," +
           c.expected + "," + c.spread + "," + c.p + "," + c.flags + "," +
           c.fdr_r + "," + c.fdr_first + "," + c.fdr_second + "," +
           c.kept_at_fdr +
           "\r\n";
  }
  return csv;
}
