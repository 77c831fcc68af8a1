#include "commands/import_command.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/field_text.h"
#include "catalogue/line_source.h"
#include "platform/console_encoding.h"
#include "catalogue/table_line.h"
#include "commands/options.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "output/output_set.h"
#include "platform/file_system.h"
#include "table/record_io.h"

namespace {

constexpr std::string_view kCommand = "import";
constexpr int kFirstYear = 1, kLastYear = 9999;

constexpr char kBefore[] = R"(usage: dcr import FORMAT [-o OUT] [options] FILE...
       dcr import [FORMAT] [-o OUT] [options] FORMAT:FILE...

Reads orbit catalogues and writes one orbit table (code page 932, CR LF): the
column-header line, then one orbit line per record of the FILEs, to OUT or to
standard output (also for -o -, which leaves no name for OUT.map); a FILE
"-" (or FORMAT:-) is standard input. Standard error gets one line: how many
records were read, written and skipped, and why, with the first few places
(file:line).
A FILE written FORMAT:FILE is read in that format (gmn:traj.txt), any other
in the FORMAT that comes first, so one table can hold catalogues of several
formats, its lines numbered once.

FORMAT
  gmn    Global Meteor Network trajectory summary (traj_summary_*.txt)
  cams   CAMS orbit list, CSV with a header row
  mdc    IAU Meteor Data Center list of showers (streamfulldata.csv, or the
         MDC's own form with ':' comment lines): one line per shower, for the
         parents of a two-file run
  jpl    JPL comet elements (ELEMENTS.COMET): one line per comet, for parents

Options
)";

constexpr char kAfter[] = R"(
IDs (columns 1-6)
  gmn   G and the last five characters of the trajectory identifier
        (20181210030753_Pprt1 -> GPprt1)
  cams  C and the CAMS number's last five digits (6184 -> C06184)
  mdc   the IAU number's last three digits and the code (4, GEM -> 004GEM)
  jpl   numbered comets: number, type and fragment letters, zero-padded on
        the left (1P/Halley -> 00001P, 73P/Schwassmann-Wachmann 3-B -> 0073PB);
        other designations: type, the year's last two digits, the half-month
        letters, the order number zero-padded to fill six characters, the
        fragment letters, cut to six (C/1861 G1 -> C61G01, C/1882 R1-A ->
        C82R1A)
  OUT.map has one line per orbit line, its fields separated by tabs: its
  line number in OUT, its ID, the record's name in the source (GMN
  identifier, CAMS number, MDC LP, JPL designation), the source file as
  named, and the shower the source gives it (GMN's IAU code, CAMS's shower
  number; empty otherwise). dcr match --members reads it.

Values
  gmn   date and UT of "Beginning UTC Time", RAgeo, DECgeo, SD =
        sqrt((sigma_RA cos Dec)^2 + sigma_Dec^2), Vgeo, a, e, q, i, peri, node
  cams  Date, Time (UT), a (999: hyperbolic, written "-"), e, q, i, w, Node,
        and the radiant and Vg when the file has them
  mdc   date and UT at which the Sun's longitude (J2000) is LaSun; Ra, De,
        Vg, a, e (or 1 - q/a), q, peri, node, inc
  jpl   date and UT at which the Earth passes the node of the orbit nearer
        to the Earth's path; q, e, i, w, Node
  A value the source lacks is "-". A record without an element, with e or q
  of 10 or more, or with a value that is not a number is skipped.

Exit status: 0 when the table was written, 1 when an input does not open, is
not of the format, holds a line of more than 1 MiB or is OUT (or OUT.map)
itself, or the output cannot be written (nothing is left at OUT then), 2 for
a wrong command line.
)";

// How many lines of an input go by between two looks at the progress.
constexpr long kProgressLines = 4096;

// An input and the format it is read in.
struct ImportFile {
  CatalogueFormat format = CatalogueFormat::Gmn;
  std::string format_name;
  std::string name;  // as the command line gave it, without FORMAT:
};

struct ImportSettings {
  std::optional<std::string> output;
  bool qzn = false;
  bool map = false;
  bool quiet = false;  // --quiet: no progress line
  MdcChoice choice;
  std::vector<ImportFile> files;
  // The options given, as written, that only some formats take.
  std::vector<std::string_view> mdc_options, dated_options;
};

constexpr Option<ImportSettings> kOptions[] = {
    {"-o", "OUT", "write the table to OUT; it appears when complete",
     take_text<&ImportSettings::output>},
    {"--qzn", "",
     "IDs QZN000, QZN001, ... (a base-36 running number), so that\n"
     "a two-file run names the orbits it keeps after their\n"
     "parent; writes the map file OUT.map too; needs -o. Its\n"
     "46,656 IDs tell no more orbits apart: more are refused\n"
     "(keep the format's IDs, with --map, and use dcr match\n"
     "--members)",
     take_flag<&ImportSettings::qzn>},
    {"--map", "", "write OUT.map for the format's own IDs; needs -o",
     take_flag<&ImportSettings::map>},
    {"--year", "YEAR", "mdc, jpl: the year of the dates (default 2000)",
     [](const OptionUse& use, ImportSettings* settings) {
       std::uint64_t year = 0;
       if (!parse_number(use.value, kFirstYear, kLastYear, &year))
         return false;
       settings->choice.year = int(year);
       settings->dated_options.push_back(use.written);
       return true;
     }},
    {"--all-statuses", "",
     "mdc: every shower, not only the established (status 1)",
     [](const OptionUse& use, ImportSettings* settings) {
       settings->choice.all_statuses = true;
       settings->mdc_options.push_back(use.written);
       return true;
     }},
    {"--all-solutions", "",
     "mdc: every solution with complete elements, not only the\n"
     "one with the most members (N; of equal N the lowest AdNo)",
     [](const OptionUse& use, ImportSettings* settings) {
       settings->choice.all_solutions = true;
       settings->mdc_options.push_back(use.written);
       return true;
     }},
    {"--adno", "N", "mdc: of each shower, the solution with AdNo N",
     [](const OptionUse& use, ImportSettings* settings) {
       std::uint64_t adno = 0;
       if (!parse_number(use.value, 0, LLONG_MAX, &adno)) return false;
       settings->choice.adno = static_cast<long long>(adno);
       settings->mdc_options.push_back(use.written);
       return true;
     }},
    {"--quiet", "", "no progress line on the terminal",
     take_flag<&ImportSettings::quiet>},
    {"--help", "", "this text", nullptr},
};

constexpr CommandOptions<ImportSettings> kTable = {kCommand, kBefore, kOptions,
                                                   19, kAfter};

// The IDs --qzn can give: QZN and three base-36 digits.
constexpr long kQznIds = 36L * 36 * 36;

// An input operand: FORMAT:FILE, or FILE in the format `first` named.
//   returns false when it names no format and none comes first
bool import_file(std::string_view operand,
                 const std::optional<ImportFile>& first, ImportFile* file) {
  const std::size_t colon = operand.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view name = operand.substr(0, colon);
    if (const std::optional<CatalogueFormat> format = catalogue_format(name)) {
      *file = {*format, std::string(name),
               std::string(operand.substr(colon + 1))};
      return true;
    }
  }
  if (!first) return false;
  *file = *first;
  file->name = operand;
  return true;
}

// Reads the command line into *settings.
//   returns kGoOn, or the exit status: 0 after --help (1 when it could
//   not be written), 2 after a message about a wrong command line
int parse_arguments(int argc, char** argv, std::FILE* out, std::FILE* err,
                    ImportSettings* settings) {
  std::vector<std::string_view> operands;
  if (const int status =
          read_options(argc, argv, kTable, out, err, settings, &operands);
      status != kGoOn)
    return status;
  const std::vector<std::string_view>& mdc_options = settings->mdc_options;
  const std::vector<std::string_view>& dated_options = settings->dated_options;
  if (operands.empty())
    return command_line_error(err, message::no_format(), kCommand);
  // FORMAT FILE... , where any FILE may be FORMAT:FILE; or FORMAT:FILE...
  std::optional<ImportFile> first;
  std::size_t files_from = 0;
  if (const std::optional<CatalogueFormat> format =
          catalogue_format(operands[0])) {
    first = ImportFile{*format, std::string(operands[0]), {}};
    files_from = 1;
  }
  for (std::size_t k = files_from; k < operands.size(); ++k) {
    ImportFile file;
    if (!import_file(operands[k], first, &file))
      return command_line_error(err, message::unknown_format(operands[k]),
                                kCommand);
    settings->files.push_back(file);
  }
  const auto any_of = [&](auto formats) {
    for (const ImportFile& file : settings->files)
      if (formats(file.format)) return true;
    return false;
  };
  if (!mdc_options.empty() &&
      !any_of([](CatalogueFormat f) { return f == CatalogueFormat::Mdc; }))
    return command_line_error(err, message::not_for_format(mdc_options[0]),
                              kCommand);
  if (!dated_options.empty() && !any_of([](CatalogueFormat f) {
        return f == CatalogueFormat::Mdc || f == CatalogueFormat::Jpl;
      }))
    return command_line_error(err, message::not_for_format(dated_options[0]),
                              kCommand);
  if (settings->choice.all_solutions && settings->choice.adno)
    return command_line_error(err, message::solutions_or_adno(), kCommand);
  const char* map_option = settings->qzn ? "--qzn" : "--map";
  // -o - is standard output, which leaves OUT.map without a name.
  const bool to_standard_output = settings->output == kStandardStream;
  if (to_standard_output) settings->output.reset();
  if ((settings->qzn || settings->map) && to_standard_output)
    return command_line_error(err, message::needs_named_output(map_option),
                              kCommand);
  if ((settings->qzn || settings->map) && !settings->output)
    return command_line_error(err, message::needs_output(map_option), kCommand);
  if (settings->files.empty())
    return command_line_error(err, message::no_file(), kCommand);
  if (std::count_if(settings->files.begin(), settings->files.end(),
                    [](const ImportFile& file) {
                      return file.name == kStandardStream;
                    }) > 1)
    return command_line_error(err, message::standard_input_twice(), kCommand);
  return kGoOn;
}

// The message of an input whose reading stopped before its end: a read
// that failed or a line too long.
//   returns false after it
bool read_whole(const LineSource& lines, const std::string& name,
                std::FILE* err) {
  if (lines.failed()) {
    write_message(err, message::cannot_read(name));
    return false;
  }
  if (lines.too_long()) {
    write_message(err, message::line_too_long(name, lines.line_number(),
                                              kMaxLineBytes));
    return false;
  }
  return true;
}

// Reads each input until it shows its format.
//   returns false after the message of an input that does not open, cannot
//   be read, has a line too long before it shows its format or is not of
//   the format, or that OUT or OUT.map would replace
bool check_inputs(const ImportSettings& settings, std::FILE* err) {
  std::vector<ReadOutcome> ignored;
  std::string line;
  for (const ImportFile& input : settings.files) {
    const std::string& name = input.name;
    // Standard input is read once: its format shows as it is imported.
    if (name == kStandardStream) continue;
    // the rename at the end would put the table in its place
    if (settings.output &&
        (same_file(settings.output->c_str(), name.c_str()) ||
         same_file((*settings.output + ".map").c_str(), name.c_str()))) {
      write_message(err, message::output_is_input(name));
      return false;
    }
    std::FILE* file = open_for_reading(name.c_str());
    if (file == nullptr) {
      write_message(err, message::cannot_open(name));
      return false;
    }
    LineSource lines(file);
    CatalogueReader reader(input.format, settings.choice);
    while (!reader.recognised() && lines.next(&line)) {
      reader.feed(line, lines.line_number(), &ignored);
      ignored.clear();
    }
    std::fclose(file);
    if (!read_whole(lines, name, err)) return false;
    if (!reader.recognised()) {
      write_message(err, message::not_of_format(input.format_name, name));
      return false;
    }
  }
  return true;
}

// The ID QZN and the running number n in three base-36 digits.
std::string qzn_id(long n) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string id = "QZN000";
  for (int place = 5; place >= 3; --place, n /= 36) id[std::size_t(place)] = kDigits[n % 36];
  return id;
}

// Writes the table (and the map) of the records of every input.
class TableWriter {
 public:
  TableWriter(const ImportSettings& settings, std::FILE* table, std::FILE* map)
      : settings_(settings), table_(table) {
    if (map != nullptr) map_.emplace(map);
    table_.write_record(kTableHeaderLine.data(), kTableHeaderLine.size());
  }

  // `file` as the command line named it, for the map; `shown` as the
  // messages name it.
  void take(const ReadOutcome& outcome, const std::string& file,
            const std::string& shown) {
    if (too_many_) return;
    ++tally_.read;
    if (!outcome.ok) {
      skip(outcome.reason, outcome.line, shown);
      return;
    }
    CatalogueRecord record = outcome.record;
    if (settings_.qzn) {
      // Never the same ID twice: past the last, the import stops.
      if (qzn_count_ == kQznIds) {
        too_many_ = true;
        return;
      }
      record.id = qzn_id(qzn_count_++);
    }
    if (!format_orbit_line(record, &line_)) {
      skip(SkipReason::OutOfRange, outcome.line, shown);
      return;
    }
    table_.write_record(line_.data(), line_.size());
    ++table_lines_;
    ++tally_.written;
    if (map_) {
      // A tab in a field goes as a blank, any other control byte as "?":
      // one record a line, its fields apart.
      std::string entry = std::to_string(table_lines_);
      for (const std::string_view field :
           {std::string_view(record.id), std::string_view(record.source_id),
            std::string_view(file), std::string_view(record.source_shower)}) {
        entry += '\t';
        const std::size_t at = entry.size();
        entry += field;
        std::replace(entry.begin() + std::ptrdiff_t(at), entry.end(), '\t',
                     ' ');
        entry.replace(at, std::string::npos, visible_text(entry.substr(at)));
      }
      map_->write_record(entry.data(), entry.size());
    }
  }

  // True once --qzn had no ID left for a record: nothing more is taken.
  bool too_many() const { return too_many_; }

  // Writes what is buffered.
  //   returns false when a write of the table has failed
  [[nodiscard]] bool flush_table() { return table_.flush(); }
  //   returns false when a write of the map has failed
  [[nodiscard]] bool flush_map() { return !map_ || map_->flush(); }

  const ImportTally& tally() const { return tally_; }

 private:
  void skip(SkipReason reason, long line, const std::string& file) {
    tally_.skip(reason, console_name(file) + ":" + std::to_string(line));
  }

  const ImportSettings& settings_;
  RecordWriter table_;
  std::optional<RecordWriter> map_;
  std::string line_;
  ImportTally tally_;
  long table_lines_ = 1;  // the header
  long qzn_count_ = 0;
  bool too_many_ = false;
};

}  // namespace

int import_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ImportSettings settings;
  if (const int status = parse_arguments(argc, argv, out, err, &settings);
      status != kGoOn)
    return status;
  const bool with_map = settings.qzn || settings.map;
  const std::string output_name =
      settings.output ? *settings.output : message::standard_output();
  OutputSet outputs(command_reports(err, output_name));
  if (!check_inputs(settings, err)) return 1;

  std::FILE* table = settings.output ? outputs.stage(*settings.output)
                                     : outputs.add_stream(out, output_name);
  std::FILE* map = table != nullptr && with_map
                       ? outputs.stage(*settings.output + ".map")
                       : nullptr;
  if (table == nullptr || (with_map && map == nullptr)) {
    write_message(err, message::cannot_write(outputs.failed_name()));
    return 1;
  }
  TableWriter writer(settings, table, map);
  ProgressLine progress(err, progress_drawn(settings.quiet));
  std::vector<ReadOutcome> outcomes;
  std::string line;
  for (const ImportFile& input : settings.files) {
    const std::string& name = input.name;
    const bool standard = name == kStandardStream;
    const std::string shown = standard ? message::standard_input() : name;
    std::FILE* file = standard ? stdin : open_for_reading(name.c_str());
    if (file == nullptr) {
      write_message(err, message::cannot_open(name));
      return 1;
    }
    LineSource lines(file);
    CatalogueReader reader(input.format, settings.choice);
    progress.begin_file(message::progress_importing(shown), file);
    while (!writer.too_many() && lines.next(&line)) {
      if (lines.line_number() % kProgressLines == 0) progress.advance_in_file();
      reader.feed(line, lines.line_number(), &outcomes);
      for (const ReadOutcome& outcome : outcomes)
        writer.take(outcome, name, shown);
      outcomes.clear();
    }
    reader.finish(&outcomes);
    for (const ReadOutcome& outcome : outcomes)
      writer.take(outcome, name, shown);
    outcomes.clear();
    progress.clear();
    if (!standard) std::fclose(file);
    if (!read_whole(lines, shown, err)) return 1;
    // What check_inputs found of the files before the table was begun.
    if (standard && !reader.recognised()) {
      write_message(err, message::not_of_format(input.format_name, shown));
      return 1;
    }
    if (writer.too_many()) {
      write_message(err, message::qzn_too_many());
      return 1;
    }
  }
  const bool table_written = writer.flush_table();
  if (!table_written || !writer.flush_map()) {
    outputs.abandon();
    write_message(err, message::cannot_write(
                           table_written ? *settings.output + ".map" : output_name));
    return 1;
  }
  if (!outputs.commit()) {
    write_message(err, message::cannot_write(outputs.failed_name()));
    return 1;
  }
  write_message(err, message::imported(writer.tally()));
  return 0;
}

std::vector<std::string_view> import_option_names() {
  return option_names(kTable);
}
