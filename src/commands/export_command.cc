/*
 * Converts one table that dcr wrote into CSV. export_command reads the options through kTable,
 * takes one operand and refuses an OUT that is the input file. It then finds the table's kind from
 * its first lines and streams every line through write_csv, which makes each line a row or
 * nothing. A file is rewound after the kind is found. Standard input cannot be rewound, so the
 * lines already read are kept and exported first. The CSV is staged through an OutputSet when OUT
 * is a file, and it is committed or abandoned at the end.
 */
#include "commands/export_command.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/table_export.h"
#include "commands/options.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "output/output_set.h"
#include "platform/file_system.h"
#include "table/record_io.h"

namespace {

constexpr std::string_view kCommand = "export";

constexpr char kBefore[] = R"(usage: dcr export [-o OUT] FILE

Writes the orbit lines of a table that dcr wrote, a .DCR (single-file run) or
a KIDO-DCR.out (two-file run), as CSV: UTF-8, RFC 4180, CR LF, one header
row, no byte-order mark; one row per orbit line, to OUT or standard output
(also for -o -). A FILE "-" is read from standard input.

A block starts at its reference (.DCR: the first orbit line of the file or
after a ZEMLO line) or at its parent (KIDO-DCR.out: the orbit line after two
empty lines). The other orbit lines of a block carry in their VG and a
columns the criterion values of the block's mode.

Columns
  line         the line number in FILE
  block        the ID of the block's reference or parent
  role         reference, parent or compared
  id           the orbit's ID
  date, time   2018-12-10, 01:06:56 (UT)
  ra, dec      the radiant (J2000, degrees); sd its uncertainty (degrees)
  vg           geocentric velocity (km/s): reference and parent rows only
  a            semi-major axis (AU): reference and parent rows, and compared
               rows of a ZEMLO=D or ZEMLO=D' block, whose a columns keep it
  d            Southworth-Hawkins D (ZEMLO, ZEMLO=D, ZEMLO=D'10, ZEMLO=S)
  d_prime      Drummond's D' (ZEMLO, ZEMLO=D')
  d_prime10  D' with ten-fold angular weights (ZEMLO=D'10)
  s            the S criterion (ZEMLO=S)
  e, q         eccentricity, perihelion distance (AU)
  arg_peri, node, incl   omega, Omega and i (degrees)
A cell is empty for "-", for asterisks (a value too large for its columns)
and for what the row does not hold. IDs are converted from code page 932.

Options
)";

constexpr char kAfter[] = R"(
Exit status: 0 when the CSV was written, 1 when FILE does not open, is no
table written by dcr or is OUT itself, or the output cannot be written
(nothing is left at OUT then), 2 for a wrong command line.
)";

// How many lines of the table go by between two looks at the progress.
constexpr std::uint64_t kProgressLines = 4096;

struct ExportSettings {
  std::optional<std::string> output;
  bool quiet = false;  // --quiet: no progress line
};

constexpr Option<ExportSettings> kOptions[] = {
    {"-o", "OUT", "write the CSV to OUT; it appears when complete",
     take_text<&ExportSettings::output>},
    {"--quiet", "", "no progress line on the terminal",
     take_flag<&ExportSettings::quiet>},
    {"--help", "", "this text", nullptr},
};

// The command's name, help texts and option rows together, for read_options and option_names.
constexpr CommandOptions<ExportSettings> kTable = {kCommand, kBefore, kOptions,
                                                   15, kAfter};

// Writes the CSV of the table, whose first lines were read already when
// `kept` holds any; false when a write fails.
bool write_csv(const std::vector<LineBuffer>& kept, RecordReader& table,
               TableKind kind, std::FILE* csv, ProgressLine& progress) {
  RecordWriter rows(csv);
  rows.write_record(kCsvHeader.data(), kCsvHeader.size());
  CsvExport export_rows(kind);
  // The lines read while finding the kind come first, in their order. A line that gives no row is
  // skipped.
  for (const LineBuffer& line : kept)
    if (const std::optional<std::string> row = export_rows.take(line))
      rows.write_record(row->data(), row->size());
  LineBuffer line;
  for (std::uint64_t n = kept.size() + 1; table.read(line); ++n) {
    if (n % kProgressLines == 0) progress.advance_in_file();
    if (const std::optional<std::string> row = export_rows.take(line))
      rows.write_record(row->data(), row->size());
  }
  // Only flush's result is returned, and the caller takes it as whether the CSV was written.
  return rows.flush();
}

}  // namespace

int export_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ExportSettings settings;
  std::vector<std::string_view> operands;
  // Any status other than kGoOn ends the command with that status, before any file is opened.
  if (const int status =
          read_options(argc, argv, kTable, out, err, &settings, &operands);
      status != kGoOn)
    return status;
  const std::optional<std::string>& output = settings.output;
  if (operands.empty())
    return command_line_error(err, message::no_file(), kCommand);
  if (operands.size() > 1)
    return command_line_error(err, message::one_file(), kCommand);

  // "-": the table comes from standard input, read once; -o - is the
  // default, standard output.
  const bool standard = operands[0] == kStandardStream;
  const std::string name =
      standard ? message::standard_input() : std::string(operands[0]);
  // -o - counts as no -o: the CSV goes to standard output.
  const bool to_file = output && *output != kStandardStream;
  const std::string output_name =
      to_file ? *output : message::standard_output();
  OutputSet outputs(command_reports(err, output_name));
  // Checked before the input is opened, and only when both are named files. Standard input is not
  // compared.
  if (to_file && !standard && same_file(output->c_str(), name.c_str())) {
    write_message(err, message::output_is_input(name));
    return 1;
  }
  std::FILE* file = standard ? stdin : open_for_reading(name.c_str());
  if (file == nullptr) {
    write_message(err, message::cannot_open(name));
    return 1;
  }
  // Standard input is not closed here; only a file this command opened is.
  const auto close_input = [&] {
    if (!standard) std::fclose(file);
  };
  RecordReader table(file);
  bool has_orbit_line = false;
  // The lines read to find the kind, where they cannot be read again.
  std::vector<LineBuffer> kept;
  const std::optional<TableKind> kind =
      find_table_kind(table, &has_orbit_line, standard ? &kept : nullptr);
  // With no kind found and no orbit line, the run goes on as an Annotated table: an empty FILE
  // gives a CSV with only the header row.
  if (!kind && has_orbit_line) {
    close_input();
    write_message(err, message::not_a_table(name));
    return 1;
  }
  // Rewinding makes write_csv read the file from its first line. kept stays empty for a file, so
  // the count starts at 1.
  if (!standard) table.rewind();

  // A staged OUT appears only on commit(); standard output is written in place.
  std::FILE* csv = to_file ? outputs.stage(*output)
                           : outputs.add_stream(out, output_name);
  if (csv == nullptr) {
    close_input();
    write_message(err, message::cannot_write(outputs.failed_name()));
    return 1;
  }
  ProgressLine progress(err, progress_drawn(settings.quiet));
  progress.begin_file(message::progress_exporting(name), file);
  const bool written = write_csv(kept, table, kind.value_or(TableKind::Annotated),
                                 csv, progress);
  progress.clear();
  close_input();
  if (!written) {
    // abandon() drops the staged output, so a failed write leaves nothing at OUT.
    outputs.abandon();
    write_message(err, message::cannot_write(output_name));
    return 1;
  }
  // commit() can still fail after every row was written; failed_name() names the output that
  // failed.
  if (!outputs.commit()) {
    write_message(err, message::cannot_write(outputs.failed_name()));
    return 1;
  }
  return 0;
}

std::vector<std::string_view> export_option_names() {
  // command_option_names() uses this list, and the man page test checks it against doc/dcr.1.
  return option_names(kTable);
}
