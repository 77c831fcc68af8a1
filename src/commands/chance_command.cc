#include "commands/chance_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chance/chance_report.h"
#include "chance/chance_run.h"
#include "matching/acceptance.h"
#include "commands/criterion_options.h"
#include "commands/options.h"
#include "members/members_output.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "output/output_set.h"
#include "platform/file_system.h"
#include "platform/threads.h"
#include "util/uninitialized.h"

namespace {

constexpr std::string_view kCommand = "chance";
constexpr std::uint64_t kMinRealisations = 2, kMaxRealisations = 999999;

constexpr char kBefore[] = R"(usage: dcr chance [-o REPORT.csv] [--realisations R] [--seed S]
                  [--threads N] [--members FILE.csv [--all-orbits]]
                  [--parents-map MAP] [--list-map MAP]
                  [--criterion NAME[,NAME]] [--max NAME=X]... [--days N]
                  PARENTS LIST

How many of the orbits that a two-file run keeps for each parent would lie
that close by chance. PARENTS and LIST are a parent file and an orbit list
as the two-file run reads them (KIDO-OYA.out and KIDO-ALL.out); an orbit is
kept exactly as that run keeps it (within 5 days and D <= 0.2 or D' <= 0.1;
8 days, 0.3 and 0.15 under a parent whose ID has QZN in columns 4-6).

The background is made of the list itself, R times over: each realisation
gives every orbit's e, q, omega and i the date of another orbit, drawn at
random (a permutation), and turns its node with the Sun by the days between
the two dates. The shapes of the list's groups that are dense at their own
dates (its showers, found from the list alone: a cell of q, e, i, omega and
ten days holding far more orbits than shuffled dates would put there) are
no background: they take dates but do not count. Then, for every parent:
  kept      k, the orbits of LIST kept
  window    f, the share of LIST whose date lies in the parent's window
  expected  the background orbits expected to be kept by chance: the mean
            over the realisations (no correction factor)
  spread    their standard deviation
  p         (1 + the realisations keeping k or more of the background)
            / (R + 1): how often the background alone keeps k or more
  flags     floor: p is 1 / (R + 1), the smallest R allows; short: f > 0.2,
            the list is too short in time to tell a shower from the
            background
  fdr_r     the FDR threshold: the largest scaled distance r = min(D/0.2,
            D'/0.1) (of the criteria in use, 0.3 and 0.15 under QZN) of a
            kept orbit whose chance share is at most 0.05; the chance share
            of an orbit at r is the background expected at r or below over
            the orbits kept at r or below, made monotone (a q-value)
  fdr_d, fdr_d'  the D and D' (or S) that threshold means: the limits of
            the first and the second criterion in use times r
  kept_fdr  the orbits kept at or below it
A parent without a date of LIST in its window has k, expected and spread 0
and p = 1. The heading names R, the seed, the list's size, the false
alarms expected (the parents with f > 0, times 0.05) and the orbits of the
dense groups.

Options
)";

constexpr char kAfter[] = R"(
A LIST with a ZEMLO line is refused: in a two-file run it starts a section
with a parent of its own. PARENTS and LIST are read by positions: a pipe,
or "-", cannot be read. With -o - the CSV goes to standard output in place
of the table.

On a terminal, standard error shows the progress in one line written over
in place; then it gets a summary line or what went wrong, in the language
of the locale. Exit
status: 0 when the report was written, 1 when a file does not open, an
orbital element is not a number, LIST has a ZEMLO line or cannot be read by
positions (a pipe), memory runs out, a map does not fit its file,
REPORT.csv or FILE.csv is an input, or an output cannot be written
(nothing is left at REPORT.csv and FILE.csv then), 2 for a wrong command
line.
)";

struct ChanceSettings {
  std::optional<std::string> output;
  ChanceOptions options;
  int threads = 0;  // 0: thread_count's own choice
  bool quiet = false;  // --quiet: no progress line
  CriterionOptions criteria;  // --criterion, --max, --days
  // --members FILE.csv, --all-orbits, --parents-map, --list-map
  std::optional<std::string> members_csv, parents_map, list_map;
  bool all_orbits = false;
};

constexpr Option<ChanceSettings> kOptions[] = {
    {"-o", "REPORT.csv",
     "write the report as CSV too (UTF-8, RFC 4180, CR LF):\n"
     "parent,kept,window_share,expected,spread,p,flags,\n"
     "fdr_threshold,fdr_d,fdr_d_prime,kept_at_fdr; it\n"
     "appears when complete",
     take_text<&ChanceSettings::output>},
    {"--realisations", "R",
     "the number of realisations, 2 to 999999 (default 199)",
     [](const OptionUse& use, ChanceSettings* settings) {
       return parse_number(use.value, kMinRealisations, kMaxRealisations,
                           &settings->options.realisations);
     }},
    {"--seed", "S",
     "the seed, 0 to 18446744073709551615 (default 1); the\n"
     "same seed gives the same report on any machine, with\n"
     "any number of threads",
     [](const OptionUse& use, ChanceSettings* settings) {
       return parse_number(use.value, 0, UINT64_MAX, &settings->options.seed);
     }},
    {"--threads", "N",
     "compute on N threads (N >= 1; without it DCR_THREADS, or\n"
     "as many as the processors dcr may use)",
     take_with<&ChanceSettings::threads, parse_thread_count>},
    {"--criterion", "NAME[,NAME]",
     "the criteria in place of the ZEMLO lines': d, d_prime,\n"
     "d_prime10, s, d_h, d_n (as dcr match takes them)",
     take_with<&ChanceSettings::criteria, take_criterion>},
    {"--max", "NAME=X",
     "the limit X of criterion NAME (repeatable), as dcr match\n"
     "takes it",
     take_with<&ChanceSettings::criteria, take_max>},
    {"--days", "N", "the day window, 0 to 366, as dcr match takes it",
     take_with<&ChanceSettings::criteria, take_days>},
    {"--members", "FILE.csv",
     "also write the membership table of dcr match --members\n"
     "(a CSV row per parent and orbit of LIST it keeps) with a\n"
     "last column chance_share: the chance share of that orbit\n"
     "under that parent; it and REPORT.csv appear together,\n"
     "when complete",
     take_text<&ChanceSettings::members_csv>},
    {"--all-orbits", "",
     "with --members: a row also for every orbit no parent keeps",
     take_flag<&ChanceSettings::all_orbits>},
    {"--parents-map", "MAP",
     "with --members: the map that gives the parents' source\n"
     "names; without it PARENTS.map where it exists",
     take_text<&ChanceSettings::parents_map>},
    {"--list-map", "MAP",
     "with --members: the map that gives the source names and\n"
     "showers of LIST's orbits; without it LIST.map where it\n"
     "exists",
     take_text<&ChanceSettings::list_map>},
    {"--quiet", "", "no progress line on the terminal",
     take_flag<&ChanceSettings::quiet>},
    {"--help", "", "this text", nullptr},
};

constexpr CommandOptions<ChanceSettings> kTable = {kCommand, kBefore, kOptions,
                                                   20, kAfter};

// The limits line of the report's heading under the command line's choice.
std::string report_limits(const CriterionChoice& choice) {
  const std::vector<CriterionId> criteria = criteria_in_use(choice);
  if (choice.limits_chosen)
    return "limits: within " + std::to_string(choice.days) + " days, " +
           limits_list(criteria, choice.max, " or ");
  const Limits other = limits_for({}, nullptr);
  const Limits qzn = limits_for({'Q', 'Z', 'N', 'Q', 'Z', 'N'}, nullptr);
  return "limits: within " + std::to_string(other.days) + " days, " +
         limits_list(criteria, other.max, " or ") +
         "; under a parent with QZN in columns 4-6 within " +
         std::to_string(qzn.days) + " days, " +
         limits_list(criteria, qzn.max, " or ");
}

// The message of a run that did not end with a report.
std::string failure_message(const ChanceResult& result,
                            std::string_view parents, std::string_view list) {
  switch (result.status) {
    case ChanceStatus::UnreadableParent:
      return message::run_failed(FailureKind::ElementUnreadable, parents,
                                 result.line);
    case ChanceStatus::UnreadableOrbit:
      return message::run_failed(FailureKind::ElementUnreadable, list,
                                 result.line);
    case ChanceStatus::Directive:
      return message::directive_in_list(list);
    case ChanceStatus::TooLarge:
      return message::list_too_large(list);
    case ChanceStatus::ListUnread:
      return message::cannot_read(list);
    case ChanceStatus::NoMemory:
    case ChanceStatus::Done:
      break;
  }
  return message::failure(FailureKind::NoMemory);
}

// The chance share of every pair of the membership table, in the order of
// its pairs: each parent's shares, in the order of the orbits it keeps,
// given back by its estimate as they are taken.
//   returns false when there is not enough memory
bool take_shares(std::vector<ParentEstimate>& estimates, std::size_t pairs,
                 Uninitialized<double>* shares) {
  if (!shares->reset(pairs)) return false;
  std::size_t at = 0;
  for (ParentEstimate& estimate : estimates) {
    if (estimate.shares.size() > pairs - at) return false;
    std::copy(estimate.shares.begin(), estimate.shares.end(),
              shares->data() + at);
    at += estimate.shares.size();
    std::vector<double>().swap(estimate.shares);
  }
  return at == pairs;
}

// Stages and writes the outputs of the run: REPORT.csv (csv_file: not to
// standard output) and the membership
// table, put in place together.
//   returns false after writing the message; no output is left then
bool write_outputs(const ChanceSettings& settings, bool csv_file,
                   ChanceResult& result, MembersOutput* members,
                   OutputSet& outputs, std::FILE* err) {
  if (csv_file) {
    std::FILE* csv = outputs.stage(*settings.output);
    if (csv == nullptr ||
        !write_whole(csv, report_csv(result.heading, result.jobs,
                                     result.estimates))) {
      outputs.abandon();
      write_message(err, message::cannot_write(*settings.output));
      return false;
    }
  }
  if (members != nullptr) {
    Uninitialized<double> shares;
    if (!take_shares(result.estimates, members->table()->pairs().size(),
                     &shares)) {
      outputs.abandon();
      write_message(err, message::failure(FailureKind::NoMemory));
      return false;
    }
    // on the threads the run could have
    if (!members->write(outputs, err, "chance_share", shares.data(),
                        result.threads)) {
      outputs.abandon();
      return false;
    }
  }
  if (!outputs.commit()) {
    write_message(err, message::cannot_write(outputs.failed_name()));
    return false;
  }
  return true;
}

}  // namespace

int chance_command(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ChanceSettings settings;
  std::vector<std::string_view> operands;
  if (const int status =
          read_options(argc, argv, kTable, out, err, &settings, &operands);
      status != kGoOn)
    return status;
  const std::optional<std::string>& output = settings.output;
  if (operands.size() != 2)
    return command_line_error(
        err, operands.empty() ? message::no_file() : message::two_files(),
        kCommand);
  for (const auto& [given, name] :
       {std::pair{settings.all_orbits, "--all-orbits"},
        std::pair{settings.parents_map.has_value(), "--parents-map"},
        std::pair{settings.list_map.has_value(), "--list-map"}})
    if (given && !settings.members_csv)
      return command_line_error(err, message::needs_members(name), kCommand);

  CriterionChoice choice;
  std::string not_in_use;
  if (!choose(settings.criteria, &choice, &not_in_use))
    return command_line_error(err, message::max_not_in_use(not_in_use),
                              kCommand);
  if (any_given(settings.criteria)) settings.options.choice = &choice;
  const std::string parents_name(operands[0]), list_name(operands[1]);
  for (const auto& [file, name] :
       {std::pair{&settings.members_csv, "--members"},
        std::pair{&settings.parents_map, "--parents-map"},
        std::pair{&settings.list_map, "--list-map"}})
    if (*file == kStandardStream)
      return command_line_error(err, message::no_standard_stream(name),
                                kCommand);
  // -o -: the CSV goes to standard output, in place of the table.
  const bool csv_file = output && *output != kStandardStream;
  // Armed for the whole run; the CSVs' temporary files are made once the
  // report is computed.
  OutputSet outputs(command_reports(
      err, csv_file               ? *output
           : settings.members_csv ? *settings.members_csv
                                  : message::standard_output()));
  // Both files are read by positions, and again where memory runs short:
  // neither can come from a pipe.
  for (const std::string_view input : operands) {
    if (input == kStandardStream || names_a_stream(std::string(input).c_str())) {
      write_message(err, message::cannot_read(input == kStandardStream
                                                  ? message::standard_input()
                                                  : std::string(input)));
      return 1;
    }
  }
  for (const std::string& input : {parents_name, list_name}) {
    if (csv_file && same_file(output->c_str(), input.c_str())) {
      write_message(err, message::output_is_input(input));
      return 1;
    }
  }
  std::optional<MembersOutput> members;
  if (settings.members_csv) {
    members.emplace();
    if (!members->prepare({.csv = *settings.members_csv,
                           .all_orbits = settings.all_orbits,
                           .parents_map = settings.parents_map,
                           .list_map = settings.list_map},
                          parents_name, list_name, err))
      return 1;
    settings.options.members = members->table();
  }
  std::FILE* parents = open_for_reading(parents_name.c_str());
  if (parents == nullptr) {
    write_message(err, message::run_failed(FailureKind::InputOpen, parents_name));
    return 1;
  }
  std::FILE* list = open_for_reading(list_name.c_str());
  if (list == nullptr) {
    std::fclose(parents);
    write_message(err, message::run_failed(FailureKind::InputOpen, list_name));
    return 1;
  }

  ChanceResult result;
  ChanceOptions& options = settings.options;
  ProgressLine progress(err, progress_drawn(settings.quiet));
  if (progress.drawn()) {
    progress.begin(message::progress_chance(), options.realisations);
    options.progress = &progress;
  }
  run_chance(parents, list, options, thread_count(settings.threads), &result);
  if (options.choice != nullptr)
    result.heading.limits = report_limits(*options.choice);
  progress.clear();
  std::fclose(parents);
  std::fclose(list);
  if (result.status != ChanceStatus::Done) {
    write_message(err, failure_message(result, parents_name, list_name));
    return 1;
  }
  // The CSVs first: when they cannot be written, nothing is reported.
  if ((csv_file || members) &&
      !write_outputs(settings, csv_file, result,
                     members ? &*members : nullptr, outputs, err))
    return 1;
  const bool csv_out = output && !csv_file;
  if (!write_whole(out, csv_out ? report_csv(result.heading, result.jobs,
                                              result.estimates)
                                : report_table(result.heading, result.jobs,
                                               result.estimates))) {
    outputs.abandon();
    end_if_reader_gone(out);
    write_message(err, message::cannot_write(message::standard_output()));
    return 1;
  }
  write_message(err,
                message::chance_summary(
                    result.heading.parents, result.heading.orbits,
                    result.heading.realisations, result.heading.active,
                    significant_parents(result.heading, result.estimates),
                    false_alarms(result.heading)));
  if (members) members->report(err);
  return 0;
}

std::vector<std::string_view> chance_option_names() {
  return option_names(kTable);
}
