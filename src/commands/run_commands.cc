/*
 * Runs the annotate and match commands from the command line. Each reads its options with
 * read_options against its own table (kAnnotate or kMatch), checks the operands and the options
 * that depend on one another, and turns the criterion options into a CriterionChoice with choose.
 * It then sets up a ProcessorState, the angle constants, a progress line and the streams, and
 * calls annotate_file or match_files. failure_place maps a failed run to the file and line its
 * message names. match can also write a membership CSV through MembersOutput, committed together
 * with the main output through an OutputSet.
 */
#include "commands/run_commands.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/criterion_options.h"
#include "commands/options.h"
#include "matching/acceptance.h"
#include "members/members_output.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"
#include "processor_state.h"
#include "runs/run_files.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// The help text printed before the option lines. It ends with the "Options:" heading, after which
// option_lines appends the rows of kAnnotateOptions.
constexpr char kAnnotateBefore[] =
    R"(usage: dcr annotate [-o OUT] [--threads N] [--criterion NAME[,NAME]] TABLE...

Annotates each orbit table as the dialogue does when its name is typed at
the prompt: every orbit line after the reference of its section gets its D
and D' values, or those that a ZEMLO directive line of the table chooses.
The output goes beside the table, named by the dialogue's rule applied to
the table's own name: from its second byte on, the first "." or blank and
the three bytes after it become ".DCR", or ".DCR" is appended
(data/lyrids.txt -> data/lyrids.DCR, data/x.orbit -> data/x.DCRit), for a
name of any length. An old output is replaced when its run ends. An output
that would be the table itself (x.DCR) is refused. Each table is tried,
also after one has failed. A TABLE "-" is read from standard input and
annotated to standard output (or to OUT); -o - writes to standard output,
as the run goes.

Options:
)";

// The leading newline leaves an empty line after the last option line.
constexpr char kAnnotateAfter[] = R"(
Standard output stays empty but for "-". Standard error gets, for each
table, a line saying what was written or what went wrong, in the language
of the locale. Exit status: 0 when every table was annotated, 1 when one
failed, 2 for a wrong command line.
)";

constexpr char kMatchBefore[] =
    R"(usage: dcr match [-o OUT] [--threads N] [--members FILE.csv [--all-orbits]]
                 [--parents-map MAP] [--list-map MAP]
                 [--criterion NAME[,NAME]] [--max NAME=X]... [--days N]
                 PARENTS LIST

Matches every parent orbit of PARENTS against every orbit of the orbit list
LIST, as the dialogue's answer 1 does with KIDO-OYA.out and KIDO-ALL.out,
and writes for each parent two empty lines, its line and the orbits of the
list close to it: within 5 days and with D <= 0.2 or D' <= 0.1 (for a
parent with QZN in columns 4-6: 8 days, 0.3 and 0.15). --criterion
chooses other criteria (one alone keeps an orbit by that criterion at or
below its limit), --max and --days other limits, the same for every
parent; the limits in force then follow the summary. The output is
KIDO-DCR.out in the current folder unless -o names another (-o -: standard
output, as the run goes); an old one is replaced when the run ends. An
output that would be PARENTS or LIST is refused. PARENTS and LIST are read
by positions: a pipe, or "-", cannot be read.

Options:
)";

constexpr char kMatchAfter[] = R"(
Standard output stays empty but for -o -. On a terminal, standard error
shows the progress in one line written over in place; then it gets a line
saying what was written or what went wrong, in the language of the locale.
Exit status: 0 when the run ended normally, 1 when it failed, 2 for a
wrong command line.
)";

// What the command line of a run command asks for.
struct RunArguments {
  // take_output stores the value's view, which points into argv, not a copy.
  std::optional<std::string_view> output;  // -o
  // parse_thread_count never yields 0, so 0 only means --threads was absent.
  int threads = 0;                         // 0: the run's own choice
  // match: --members FILE, --all-orbits, --parents-map, --list-map
  std::optional<std::string> members_csv, parents_map, list_map;
  bool all_orbits = false;
  // Only match reads this; annotate builds its progress line undrawn whatever is given.
  bool quiet = false;  // --quiet: no progress line
  CriterionOptions criteria;  // --criterion; match: --max, --days
};

// One row shared by both tables, so --criterion is parsed and described the same way in annotate
// and match.
constexpr Option<RunArguments> kCriterionOption = {
    "--criterion", "NAME[,NAME]",
    "the criteria of columns 40-43 and 45-48 in place of the\n"
    "ZEMLO lines': d, d_prime, d_prime10, s, d_h, d_n; one\n"
    "alone leaves columns 45-48 as the input has them",
    take_with<&RunArguments::criteria, take_criterion>};

bool take_output(const OptionUse& use, RunArguments* arguments) {
  arguments->output = use.value;
  return true;
}

// The row order is the order of the help lines and the order in which read_options tries the
// names. The --help row's null take makes read_options print the help.
constexpr Option<RunArguments> kAnnotateOptions[] = {
    {"-o", "OUT", "write the output to OUT (a single table only)", take_output},
    {"--threads", "N",
     "compute on N threads (N >= 1; without it DCR_THREADS, or as\n"
     "many as the processors dcr may use)",
     take_with<&RunArguments::threads, parse_thread_count>},
    kCriterionOption,
    {"--quiet", "", "no progress line (annotate shows none)",
     take_flag<&RunArguments::quiet>},
    {"--help", "", "show this text", nullptr},
};

constexpr Option<RunArguments> kMatchOptions[] = {
    {"-o", "OUT", "write the output to OUT", take_output},
    {"--threads", "N",
     "match on N threads (N >= 1; without it DCR_THREADS, or as\n"
     "many as the processors dcr may use)",
     take_with<&RunArguments::threads, parse_thread_count>},
    {"--members", "FILE.csv",
     "also write the membership table: one CSV row (UTF-8) per\n"
     "parent and orbit of LIST it keeps, with the columns parent,\n"
     "parent_source, orbit, source_id, source_shower, line, date,\n"
     "days, d, d_prime, d_prime10, s, d_h, d_n, nearest, parents",
     take_text<&RunArguments::members_csv>},
    {"--all-orbits", "",
     "with --members: a row also for every orbit no parent keeps",
     take_flag<&RunArguments::all_orbits>},
    {"--parents-map", "MAP",
     "the map (dcr import --map) that gives the parents' source\n"
     "names and showers; without it PARENTS.map where it exists",
     take_text<&RunArguments::parents_map>},
    {"--list-map", "MAP",
     "the map that gives the source names and showers of LIST's\n"
     "orbits; without it LIST.map where it exists",
     take_text<&RunArguments::list_map>},
    kCriterionOption,
    {"--max", "NAME=X",
     "keep an orbit with criterion NAME at or below X (X > 0;\n"
     "repeatable); with --days, in place of the fixed rule for\n"
     "every parent: a criterion in use without --max takes its\n"
     "default (d 0.2, d_prime, d_prime10 and s 0.1, d_h 0.2,\n"
     "d_n 0.08)",
     take_with<&RunArguments::criteria, take_max>},
    {"--days", "N",
     "keep an orbit within N days of the parent (0 to 366;\n"
     "default 5), in place of the fixed rule for every parent",
     take_with<&RunArguments::criteria, take_days>},
    {"--quiet", "", "no progress line on the terminal",
     take_flag<&RunArguments::quiet>},
    {"--help", "", "show this text", nullptr},
};

// With help column 16, a name and value longer than 14 bytes (with the two leading blanks) puts
// its help on the next line.
constexpr CommandOptions<RunArguments> kAnnotate = {
    "annotate", kAnnotateBefore, kAnnotateOptions, 16, kAnnotateAfter};
constexpr CommandOptions<RunArguments> kMatch = {
    "match", kMatchBefore, kMatchOptions, 16, kMatchAfter};

// The output of a single-file run on `table`, beside it.
std::string output_beside(std::string_view table) {
  // Only the file-name part is renamed, so "data/lyrids.txt" keeps its "data/" folder.
  const std::size_t folder = folder_part_length(table);
  return std::string(table.substr(0, folder)) +
         single_file_output_name(table.substr(folder));
}

// What the message of a failed run names: the file, and the line of it
// where the failure lies in one.
struct FailurePlace {
  std::string_view file;
  std::uint64_t line = 0;  // 0: none
};

// inputs: the table, or the parent file and the orbit list.
FailurePlace failure_place(const Failure& failure,
                           const std::vector<std::string_view>& inputs,
                           std::string_view output) {
  // For annotate, inputs holds the table alone, so front and back name the same file. For match,
  // the orbit list is back and the parent file front. Only ElementUnreadable carries a line, and
  // any kind not listed names the output.
  switch (failure.kind) {
    case FailureKind::InputOpen:
      return {failure.where == FailureWhere::TwoFileOpenOrbitList
                  ? inputs.back()
                  : inputs.front()};
    case FailureKind::ElementUnreadable:
      return {failure.file == FailureFile::OrbitList ? inputs.back()
                                                     : inputs.front(),
              failure.line};
    case FailureKind::InputRead:
      return {failure.file == FailureFile::OrbitList ? inputs.back()
                                                     : inputs.front()};
    default:
      return {output};
  }
}

void report_failure(std::FILE* err, const Failure& failure,
                    const std::vector<std::string_view>& inputs,
                    std::string_view output) {
  const FailurePlace place = failure_place(failure, inputs, output);
  write_message(err, message::run_failed(failure.kind, place.file, place.line));
}

// The reports of a run's output; where a progress line stands on the
// terminal, a signal's report begins on a line of its own.
OutputReports run_reports(std::FILE* err, std::string_view output,
                          const ProgressLine& progress) {
  // While a progress line stands, a leading "\r\n" keeps an interruption report from being written
  // over it.
  OutputReports reports = command_reports(err, output);
  if (progress.drawn()) reports.interrupted.insert(0, "\r\n");
  return reports;
}

// The limits in force under the command line's choice, for the summary.
std::string limits_in_force(const CriterionChoice& choice) {
  const std::vector<CriterionId> criteria = criteria_in_use(choice);
  const std::string separator = message::limits_or();
  // With chosen limits one set holds for every parent. Otherwise the fixed rule gives two sets:
  // those of an ordinary parent and those of a QZN-marked parent.
  if (choice.limits_chosen)
    return message::limits_chosen(
        choice.days, limits_list(criteria, choice.max, separator));
  const Limits other = limits_for({}, nullptr);
  const Limits qzn = limits_for({'Q', 'Z', 'N', 'Q', 'Z', 'N'}, nullptr);
  return message::limits_fixed(other.days,
                               limits_list(criteria, other.max, separator),
                               qzn.days,
                               limits_list(criteria, qzn.max, separator));
}

// The orbit lines of a file (the parent orbits of a match), for the share
// of the progress; 0 when it does not open.
std::uint64_t orbit_lines(std::string_view name) {
  // A file that does not open gives 0 here; the open failure itself is reported by the run.
  std::FILE* file = open_for_reading(std::string(name).c_str());
  if (file == nullptr) return 0;
  RecordReader reader(file);
  LineBuffer line;
  std::uint64_t count = 0;
  while (reader.read(line))
    if (classify_line(line) == LineKind::Orbit) ++count;
  std::fclose(file);
  return count;
}

}  // namespace

int annotate_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  constexpr std::string_view kCommand = "annotate";
  RunArguments arguments;
  std::vector<std::string_view> files;
  if (const int status =
          read_options(argc, argv, kAnnotate, out, err, &arguments, &files);
      status != kGoOn)
    return status;
  // With no table given, the command-line error gives the exit status.
  if (files.empty())
    return command_line_error(err, message::no_file(), kCommand);
  // A single OUT cannot take the output of several tables.
  if (arguments.output && files.size() > 1)
    return command_line_error(err, message::output_for_one_table(), kCommand);
  CriterionChoice choice;
  std::string not_in_use;
  // choose fails when a --max names a criterion not in use; not_in_use then gets its name for the
  // message.
  if (!choose(arguments.criteria, &choice, &not_in_use))
    return command_line_error(err, message::max_not_in_use(not_in_use),
                              kCommand);
  // Standard input can be read once only, so a second "-" is refused before any table is
  // annotated.
  if (std::count(files.begin(), files.end(), kStandardStream) > 1)
    return command_line_error(err, message::standard_input_twice(), kCommand);
  const AngleConstants angles = make_angle_constants();
  ProcessorState state;
  // state.choice is set only when --criterion set a mode; otherwise it keeps its default, and the
  // table's directive lines choose.
  if (arguments.criteria.mode) state.choice = &choice;
  SingleFileOptions options;
  options.threads = arguments.threads;
  // A table is annotated at the speed it is read: no progress to show, and
  // none of the dialogue's progress lines either.
  ProgressLine progress(err, false);
  options.progress = &progress;
  int status = 0;
  // A failed table sets status to 1 but does not stop the loop, so every table is tried.
  for (const std::string_view given : files) {
    // "-": the table comes from standard input, and goes to standard output
    // unless -o names a file: there is no name to put the output beside.
    RunStreams streams;
    if (given == kStandardStream) streams.input = stdin;
    // Examples: "dcr annotate -" writes to out; "dcr annotate -o - x.txt" writes to out; "dcr
    // annotate -o f -" reads stdin and writes to the file f.
    if (arguments.output ? *arguments.output == kStandardStream
                         : streams.input != nullptr)
      streams.output = out;
    const std::string table =
        streams.input ? message::standard_input() : std::string(given);
    const std::string output =
        streams.output   ? message::standard_output()
        : arguments.output ? std::string(*arguments.output)
                           : output_beside(table);
    Failure failure;
    // state is shared by every table; its line counts are read after each success for that table's
    // message.
    if (!annotate_file(table, output, state, angles,
                       command_reports(err, output), &failure, options,
                       streams)) {
      report_failure(err, failure, {table}, output);
      status = 1;
      continue;
    }
    // Every orbit line is the reference of its section or compared with it.
    write_message(err, message::annotated(
                           output, state.orbit_lines, state.reference_count,
                           state.orbit_lines - state.reference_count));
  }
  return status;
}

int match_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  constexpr std::string_view kCommand = "match";
  RunArguments arguments;
  std::vector<std::string_view> files;
  if (const int status =
          read_options(argc, argv, kMatch, out, err, &arguments, &files);
      status != kGoOn)
    return status;
  // Exactly two operands are needed: none gives no_file, and any other count gives two_files.
  if (files.size() != 2)
    return command_line_error(
        err, files.empty() ? message::no_file() : message::two_files(),
        kCommand);
  // --all-orbits, --parents-map and --list-map each need --members; the first one given without it
  // is reported.
  for (const auto& [given, name] :
       {std::pair{arguments.all_orbits, "--all-orbits"},
        std::pair{arguments.parents_map.has_value(), "--parents-map"},
        std::pair{arguments.list_map.has_value(), "--list-map"}})
    if (given && !arguments.members_csv)
      return command_line_error(err, message::needs_members(name), kCommand);
  CriterionChoice choice;
  std::string not_in_use;
  if (!choose(arguments.criteria, &choice, &not_in_use))
    return command_line_error(err, message::max_not_in_use(not_in_use),
                              kCommand);
  // An absent optional never equals "-", so only a given "-" is refused.
  for (const auto& [file, name] :
       {std::pair{&arguments.members_csv, "--members"},
        std::pair{&arguments.parents_map, "--parents-map"},
        std::pair{&arguments.list_map, "--list-map"}})
    if (*file == kStandardStream)
      return command_line_error(err, message::no_standard_stream(name),
                                kCommand);
  const std::string_view parents = files[0];
  const std::string_view list = files[1];
  // The run reads both files by positions, the list once for each parent
  // where it cannot index it: neither can come from a pipe.
  for (const std::string_view input : files) {
    const std::string name = input == kStandardStream
                                 ? message::standard_input()
                                 : std::string(input);
    if (input == kStandardStream || names_a_stream(name.c_str())) {
      write_message(err, message::run_failed(FailureKind::InputRead, name));
      return 1;
    }
  }
  RunStreams streams;
  // An absent output never equals "-", so only -o - writes to out.
  if (arguments.output == kStandardStream) streams.output = out;
  const std::string output =
      streams.output ? message::standard_output()
                     : std::string(arguments.output.value_or(kMatchFileName));
  const AngleConstants angles = make_angle_constants();
  ProcessorState state;
  // any_given covers --criterion, --max and --days. The limits summary is written only when one of
  // them was given.
  const bool chosen = any_given(arguments.criteria);
  if (chosen) state.choice = &choice;
  TwoFileStats stats;
  TwoFileOptions options;
  options.threads = arguments.threads;
  options.stats = &stats;
  ProgressLine progress(err, progress_drawn(arguments.quiet));
  options.progress = &progress;
  std::optional<MembersOutput> members;
  // prepare writes its own message on failure, so only the status is returned here.
  if (arguments.members_csv) {
    members.emplace();
    if (!members->prepare({.csv = *arguments.members_csv,
                           .all_orbits = arguments.all_orbits,
                           .parents_map = arguments.parents_map,
                           .list_map = arguments.list_map},
                          parents, list, err))
      return 1;
    options.members = members->table();
  }
  Failure failure;
  // Counting the parent orbit lines costs an extra read of the parent file, done only when the
  // line is drawn.
  if (progress.drawn())
    progress.begin(message::progress_matching(parents), orbit_lines(parents));
  // The output and the membership table appear together or not at all.
  std::optional<OutputSet> group;
  // The group is made only with --members; match_files then writes its output into it, so the
  // output and the CSV are committed together.
  if (members) group.emplace(run_reports(err, output, progress));
  const bool matched =
      match_files(parents, list, output, state, angles,
                  run_reports(err, output, progress), &failure, options,
                  group ? &*group : nullptr, streams);
  // The progress line is cleared before any message, so no message lands on it.
  progress.clear();
  if (!matched) {
    report_failure(err, failure, {parents, list}, output);
    return 1;
  }
  if (members) {
    // The CSV is written into the same group; commit makes both files appear, and on failure names
    // the one that failed.
    if (!members->write(*group, err, {}, nullptr, arguments.threads))
      return 1;
    if (!group->commit()) {
      write_message(err, message::run_failed(group->failure(),
                                             group->failed_name()));
      return 1;
    }
  }
  // One pass over the list for every parent orbit line.
  write_message(err, message::matched(
                         output, stats.fast_passes + stats.sequential_passes,
                         stats.list_orbits, stats.accepted));
  if (chosen) write_message(err, limits_in_force(choice));
  if (members) members->report(err);
  return 0;
}

// Taken from the same table that read_options and the help text use, so the list matches what
// annotate accepts.
std::vector<std::string_view> annotate_option_names() {
  return option_names(kAnnotate);
}

// Taken from kMatch, so the list matches what match accepts and its help shows.
std::vector<std::string_view> match_option_names() {
  return option_names(kMatch);
}
