/*
 * Implements dcr streams, from command line to written outputs. The option table fills a Settings
 * through per-option handlers. streams_command then checks the combination and keeps every output
 * apart from the inputs. It reads the orbit list, any parent table and the source map, runs
 * search_streams with a progress line, and summarises and matches the streams. Requested files are
 * staged and committed as one set before standard output gets the report or CSV, so a failed file
 * write leaves no report. All diagnostics, and the closing summary line, go to err.
 */
#include "commands/streams_command.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/field_text.h"
#include "commands/options.h"
#include "members/source_map.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "output/output_set.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/threads.h"
#include "streams/stream_chance.h"
#include "streams/stream_list.h"
#include "streams/stream_summary.h"

namespace {

constexpr std::string_view kCommand = "streams";

constexpr char kBefore[] =
    R"(usage: dcr streams [-o STREAMS.csv] [--members FILE.csv] [--table FILE]
                   [--parents FILE] [--criterion NAME] [--max NAME=X]
                   [--min-members M] [--days N] [--core K]
                   [--realisations R] [--seed S] [--threads N] [--quiet]
                   LIST

Finds the streams of the orbit list LIST without parents: two orbits are
linked when their criterion value (the orbit earlier in LIST the
reference) is at or below the threshold D_c, and a stream is a connected
group of at least M orbits (single linkage). Without --max, D_c is chosen
from the list's own chance background, as dcr chance makes it: R
realisations, each giving every orbit's e, q, omega and i the date of
another orbit and turning its node with the Sun; D_c is the largest value
below which the realisations hold on average at most 0.05 groups of M or
more. The search runs twice: the members of the first threshold's streams
leave the realisations of the second, where they would chain by their own
shapes. A stream's chance is (1 + the realisations holding a group at least
as large at D_c) / (R + 1).

The report (heading and one line per stream, largest first) goes to
standard output (with -o -, the CSV in its place); its columns: stream
(S00001 ...), members, the mean orbit (q, e, incl, arg_peri, node; angles
averaged as unit vectors), date_first, date_peak, date_last (month-day,
round the year), spread (root mean square of the members' values against
the mean orbit), chance, and with --parents the nearest parent and its
value.

Options
)";

constexpr char kAfter[] = R"(
Every orbit line of LIST takes part; its ZEMLO lines are passed over. LIST
is read once: "-" is standard input, a pipe too. The outputs appear
together when all are complete, or none. d_n is not taken: it has no exact
lower bound by which every pair within D_c is found.
On a terminal, standard error shows the progress of the realisations in one
line written over in place; then it gets a summary line or what went wrong.
Exit status: 0 when everything was written, 1 when a file does not open, an
orbital element is not a number, memory runs out, an output is an input or
cannot be written, 2 for a wrong command line.
)";

// The criterion that streams names but does not take.
constexpr std::string_view kRefused = "d_n";

// "NAME=X": a criterion and a threshold, a plain decimal from 0 below 10.
bool parse_max(std::string_view text, StreamCriterion* criterion,
               float* limit) {
  // Splits at the first '=', so the name is everything before it and must be a criterion
  // stream_criterion_named knows. "d=0.1" gives criterion d and 0.1.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos ||
      !stream_criterion_named(text.substr(0, equals), criterion))
    return false;
  const std::string_view number = text.substr(equals + 1);
  double value = 0;
  // Only digits and '.' pass, so "-0.1", "+1" and "1e-2" fail, as does an empty number ("d=").
  // !(value < 10) rejects 10 and above and anything that compares false. "d=9.99" passes; "d=10"
  // fails.
  if (number.empty() || number.find_first_not_of("0123456789.") !=
                            std::string_view::npos ||
      read_number(number, &value) != NumberRead::Number || !(value < 10))
    return false;
  *limit = float(value);
  return true;
}

// Filled by the option handlers in command-line order and then read by streams_command. The
// optionals tell an absent option from a given one.
struct Settings {
  std::optional<std::string> output, members, table, parents;
  // The two criteria are kept apart so streams_command can refuse a --max whose name differs from
  // --criterion.
  std::optional<StreamCriterion> criterion, max_criterion;
  ChanceSettings search;
  int threads = 0;
  bool quiet = false;
  // Set by the handlers instead of failing, so d_n gets its own message rather than a generic bad
  // value.
  bool refused = false;  // d_n named
};

constexpr Option<Settings> kOptions[] = {
    {"-o", "STREAMS.csv",
     "the report's rows as CSV too (UTF-8, RFC 4180, CR LF);\n"
     "-o -: the CSV goes to standard output in place of the\n"
     "report",
     take_text<&Settings::output>},
    {"--members", "FILE",
     "one CSV row per member: stream,orbit,source_id,\n"
     "source_shower,line,value (source_id and source_shower\n"
     "from LIST.map when there is one, as dcr import --map\n"
     "writes it)",
     take_text<&Settings::members>},
    {"--table", "FILE",
     "the mean orbits as an orbit table, a parent file for\n"
     "dcr match",
     take_text<&Settings::table>},
    {"--parents", "FILE",
     "an orbit table of known showers (dcr import mdc): the\n"
     "nearest parent of each stream",
     take_text<&Settings::parents>},
    {"--criterion", "NAME",
     "d (Southworth & Hawkins, the default), d_prime\n"
     "(Drummond) or d_h (Jopek); not d_n",
     [](const OptionUse& use, Settings* settings) {
       if (use.value == kRefused) {
         settings->refused = true;
         return true;
       }
       StreamCriterion c;
       if (!stream_criterion_named(use.value, &c)) return false;
       settings->criterion = c;
       return true;
     }},
    {"--max", "NAME=X", "the threshold D_c itself (NAME the criterion: d=0.1)",
     [](const OptionUse& use, Settings* settings) {
       // Any value starting "d_n=" is refused, whatever follows the '=', before the number is
       // looked at.
       if (use.value.starts_with(std::string(kRefused) + "=")) {
         settings->refused = true;
         return true;
       }
       StreamCriterion c;
       // The threshold goes straight into the search rule; the criterion is kept aside for the
       // agreement check.
       if (!parse_max(use.value, &c, &settings->search.rule.limit))
         return false;
       settings->max_criterion = c;
       // Marks the threshold as fixed: the heading's chosen flag is its negation, and the search
       // takes the given limit.
       settings->search.given = true;
       return true;
     }},
    {"--min-members", "M",
     "the smallest stream, 2 to 1000000 (default 5: the\n"
     "smallest group the classical searches call a stream)",
     [](const OptionUse& use, Settings* settings) {
       // Read into a 64-bit value within the bounds first, then narrowed; the range makes the
       // size_t conversion exact.
       std::uint64_t m = 0;
       if (!parse_number(use.value, 2, 1000000, &m)) return false;
       settings->search.min_members = std::size_t(m);
       return true;
     }},
    {"--days", "N",
     "link only orbits whose dates lie at most N days apart\n"
     "round the year, 0 to 182 (orbits without a date are\n"
     "linked to none then)",
     [](const OptionUse& use, Settings* settings) {
       std::uint64_t d = 0;
       if (!parse_number(use.value, 0, 182, &d)) return false;
       settings->search.rule.days = int(d);
       return true;
     }},
    {"--core", "K",
     "link only core orbits, those with at least K others\n"
     "within D_c, 1 to 64 (DBSCAN without border orbits)",
     [](const OptionUse& use, Settings* settings) {
       std::uint64_t k = 0;
       if (!parse_number(use.value, 1, kMaxCore, &k)) return false;
       settings->search.rule.core = int(k);
       return true;
     }},
    {"--realisations", "R", "2 to 999999 (default 99)",
     [](const OptionUse& use, Settings* settings) {
       // parse_number writes the field directly; the bounds keep at least two realisations.
       return parse_number(use.value, 2, 999999,
                           &settings->search.realisations);
     }},
    {"--seed", "S",
     "0 to 18446744073709551615 (default 1); the same seed\n"
     "gives the same streams on any machine, with any number\n"
     "of threads, and realisation r is that of dcr chance",
     [](const OptionUse& use, Settings* settings) {
       return parse_number(use.value, 0, UINT64_MAX, &settings->search.seed);
     }},
    {"--threads", "N",
     "compute on N threads (N >= 1; without it DCR_THREADS, or\n"
     "as many as the processors dcr may use)",
     take_with<&Settings::threads, parse_thread_count>},
    {"--quiet", "", "no progress line on the terminal",
     take_flag<&Settings::quiet>},
    {"--help", "", "this text", nullptr},
};

constexpr CommandOptions<Settings> kTable = {kCommand, kBefore, kOptions, 20,
                                             kAfter};

// Reads an orbit table once ("-": standard input, a pipe too); a message to
// err when it cannot be.
bool read_table(const std::string& given, const AngleConstants& angles,
                std::FILE* err, StreamList* list) {
  // With "-", standard input is read and never closed, and messages name it by the standard-input
  // name rather than "-".
  const bool standard = given == kStandardStream;
  const std::string name = standard ? message::standard_input() : given;
  std::FILE* file = standard ? stdin : open_for_reading(given.c_str());
  if (file == nullptr) {
    write_message(err, message::run_failed(FailureKind::InputOpen, name));
    return false;
  }
  std::size_t line = 0;
  const StreamListRead read = read_stream_list(file, angles, list, &line);
  // Closed before the result is examined, so every outcome below leaves no file open.
  if (!standard) std::fclose(file);
  switch (read) {
    case StreamListRead::Done:
      return true;
    case StreamListRead::Unreadable:
      write_message(err, message::run_failed(FailureKind::ElementUnreadable,
                                             name, line));
      return false;
    case StreamListRead::TooLarge:
      write_message(err, message::list_too_large(name));
      return false;
    // NoMemory falls out of the switch to the shared out-of-memory message below.
    case StreamListRead::NoMemory:
      break;
  }
  write_message(err, message::failure(FailureKind::NoMemory));
  return false;
}

// The progress line of the realisations.
class RealisationProgress final : public SearchProgress {
 public:
  // Holds a reference: the ProgressLine must outlive this object and every search call that
  // reports through it.
  explicit RealisationProgress(ProgressLine& line) : line_(line) {}
  void begin_round(Round round, std::uint64_t realisations) override {
    // Each round restarts the one line with its own title and total, so the threshold round and
    // the chance round each count from zero.
    line_.begin(round == Round::Threshold ? message::progress_streams_threshold()
                                          : message::progress_streams_chance(),
                realisations);
  }
  void realised(std::uint64_t done) override { line_.advance_to(done); }

 private:
  ProgressLine& line_;
};

}  // namespace

// Command-line errors return before any file is opened. An output that is an input is caught
// before anything is read. Reading, search and writing failures return 1 after one message.
int streams_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  Settings settings;
  std::vector<std::string_view> operands;
  if (const int status =
          read_options(argc, argv, kTable, out, err, &settings, &operands);
      status != kGoOn)
    return status;
  // --max names the criterion; with --criterion, the same one.
  if (settings.criterion && settings.max_criterion &&
      *settings.criterion != *settings.max_criterion)
    return command_line_error(err, message::bad_value("--max"), kCommand);
  // Checked after the agreement test; a refused criterion never sets either optional, so the two
  // checks cannot both apply.
  if (settings.refused)
    return command_line_error(
        err, message::streams_criterion_refused(kRefused), kCommand);
  // --criterion first, else the --max criterion, else D; when both are given they already agree,
  // so the order only matters for the default.
  settings.search.criterion = settings.criterion.value_or(
      settings.max_criterion.value_or(StreamCriterion::D));
  // No operand and two or more operands get different messages; both exit through
  // command_line_error.
  if (operands.size() != 1)
    return command_line_error(
        err, operands.empty() ? message::no_file() : message::one_file(),
        kCommand);
  const std::string list_name(operands[0]);
  // "-": LIST or the parents from standard input (one of them), the CSV to
  // standard output in place of the report; --members and --table name
  // files.
  if (list_name == kStandardStream && settings.parents == kStandardStream)
    return command_line_error(err, message::standard_input_twice(), kCommand);
  // --members and --table must name real files, since standard output can carry only the report or
  // the CSV.
  for (const auto& [file, option] :
       {std::pair{&settings.members, "--members"},
        std::pair{&settings.table, "--table"}})
    if (*file == kStandardStream)
      return command_line_error(err, message::bad_value(option), kCommand);
  // "-o -" switches standard output to the CSV. The name is dropped so it is not staged as a file
  // called "-".
  const bool csv_out = settings.output == kStandardStream;
  if (csv_out) settings.output.reset();

  // The outputs, each apart from the inputs.
  std::vector<std::string> inputs{list_name};
  if (settings.parents) inputs.push_back(*settings.parents);
  for (const auto* output :
       {&settings.output, &settings.members, &settings.table})
    for (const std::string& input : inputs)
      if (*output && input != kStandardStream &&
          same_file((*output)->c_str(), input.c_str())) {
        write_message(err, message::output_is_input(input));
        return 1;
      }
  OutputSet outputs(command_reports(
      err, settings.output ? *settings.output : message::standard_output()));

  const AngleConstants angles = make_angle_constants();
  StreamList list, parents;
  // The list is read before the parents, so a failing list is the only message when both would
  // fail.
  if (!read_table(list_name, angles, err, &list)) return 1;
  if (settings.parents && !read_table(*settings.parents, angles, err, &parents))
    return 1;
  SourceMap map;
  // The map path is derived from the list's name, so a list from standard input has none. An
  // absent map is accepted; only an unreadable or malformed one stops the run.
  if (settings.members && list_name != kStandardStream) {
    std::uint64_t bad_line = 0;
    const std::string map_name = map_path_for(list_name, std::nullopt);
    switch (map.load(map_name, &bad_line)) {
      case SourceMap::Load::Read:
      case SourceMap::Load::Absent:
        break;
      case SourceMap::Load::Unreadable:
        write_message(err, message::cannot_read(map_name));
        return 1;
      case SourceMap::Load::Malformed:
        write_message(err, message::map_malformed(map_name, bad_line));
        return 1;
    }
  }

  WorkerTeam team(thread_count(settings.threads) - 1);
  ChanceBackground background;
  std::vector<std::uint32_t> label;
  ProgressLine progress(err, progress_drawn(settings.quiet));
  RealisationProgress told(progress);
  // The callback is installed only when the line is drawn; with --quiet or no terminal the search
  // reports no progress.
  if (progress.drawn()) settings.search.progress = &told;
  const bool searched = search_streams(list, settings.search, angles, team,
                                       &background, &label);
  // Cleared before any further message, so a failure or the summary does not land on the progress
  // line.
  progress.clear();
  if (!searched) {
    write_message(err, message::failure(FailureKind::NoMemory));
    return 1;
  }
  // label holds one stream label per orbit from the search; groups smaller than min_members are
  // not reported as streams.
  std::vector<StreamSummary> streams = summarise_streams(
      list, label.data(), settings.search.min_members,
      settings.search.criterion, background, angles);
  const StreamList* parent_list = settings.parents ? &parents : nullptr;
  if (parent_list != nullptr)
    find_parents(parents, settings.search.criterion, angles, &streams);

  StreamsHeading heading;
  heading.criterion = settings.search.criterion;
  heading.limit = background.limit;
  heading.chosen = !settings.search.given;
  heading.bounded = background.bounded;
  heading.mean_groups = background.mean_groups;
  heading.min_members = settings.search.min_members;
  heading.days = settings.search.rule.days;
  heading.core = settings.search.rule.core;
  heading.realisations = settings.search.realisations;
  heading.seed = settings.search.seed;
  heading.orbits = list.size;
  heading.first_limit = background.first_limit;
  heading.left_out = background.left_out;

  // The files first, together: when one cannot be written, none is left
  // and nothing is reported.
  struct Staged {
    // Each output's bytes are built only when its option names a file.
    const std::optional<std::string>* name;
    std::function<std::string()> bytes;
  };
  const Staged files[] = {
      {&settings.output,
       [&] { return streams_csv(heading, streams, parent_list); }},
      {&settings.members,
       [&] { return members_csv(streams, list, map); }},
      {&settings.table, [&] { return streams_table(streams); }},
  };
  bool staged_any = false;
  // At the first file that cannot be staged or written, every file staged so far is abandoned, so
  // no partial set is left.
  for (const Staged& f : files) {
    if (!*f.name) continue;
    staged_any = true;
    std::FILE* file = outputs.stage(**f.name);
    if (file == nullptr || !write_whole(file, f.bytes())) {
      outputs.abandon();
      write_message(err, message::cannot_write(**f.name));
      return 1;
    }
  }
  // Commit runs only when at least one file was staged; failed_name names the file that could not
  // be put in place.
  if (staged_any && !outputs.commit()) {
    write_message(err, message::cannot_write(outputs.failed_name()));
    return 1;
  }
  // Written only after the files are committed. With "-o -" this is the same CSV that -o would
  // have written to a file.
  if (!write_whole(out, csv_out
                            ? streams_csv(heading, streams, parent_list)
                            : streams_report(heading, streams, parent_list))) {
    end_if_reader_gone(out);
    write_message(err, message::cannot_write(message::standard_output()));
    return 1;
  }
  // The last thing written, and only after everything succeeded. The threshold is shown with five
  // decimals.
  write_message(err, message::streams_summary(
                         list.size,
                         stream_criterion_title(settings.search.criterion),
                         fixed_decimal(background.limit, 5),
                         settings.search.realisations, streams.size(),
                         settings.search.min_members));
  return 0;
}
