/*
 * Builds each one-line message the commands print, and writes those lines to the error stream.
 * Each message function picks a TextId and hands fill_text its arguments: file names pass through
 * console_name first, numbers through std::to_string, and option and format names go as given.
 * write_message adds CR LF and flushes after each line. The helpers around it turn a failed write
 * of standard output, or a wrong command line, into an exit status and the lines the commands
 * print with it.
 */
#include "messages/messages.h"

#include "messages/catalogue.h"
#include "platform/console_encoding.h"
#include "platform/file_system.h"

namespace {

// The text of `id` naming a file, an option or an argument as given.
std::string naming(TextId id, std::string_view given) {
  return message_text(id, {console_name(given)});
}

std::string text_of(TextId id) { return std::string(text(id)); }

// A file's name without its folders, to keep the progress line short.
std::string_view last_part(std::string_view file) {
  // folder_part_length gives the length of the folders ahead of the name, so substr leaves the
  // bare file name.
  return file.substr(folder_part_length(file));
}

// The text of a failure's kind without its full stop: "。" or ".".
std::string_view without_full_stop(std::string_view sentence) {
  // At most one stop is removed, the first found at the end; a text that ends in neither stop is
  // returned whole.
  for (const std::string_view stop : {std::string_view("\x81" "B"),
                                      std::string_view(".")}) {
    if (sentence.ends_with(stop)) {
      sentence.remove_suffix(stop.size());
      break;
    }
  }
  return sentence;
}

constexpr TextId failure_text(FailureKind kind) {
  // Failure kinds map to texts as offsets from FailureInputOpen, so TextId must list the failure
  // texts in FailureKind's order with nothing between them; skip reasons depend on SkipMalformed
  // in the same way. The static_asserts below check one failure kind and the last skip reason.
  return static_cast<TextId>(static_cast<int>(TextId::FailureInputOpen) +
                             static_cast<int>(kind));
}

constexpr TextId skip_text(SkipReason reason) {
  return static_cast<TextId>(static_cast<int>(TextId::SkipMalformed) +
                             static_cast<int>(reason));
}

// The texts of the failures and of the reasons stand in their enums' order.
static_assert(failure_text(FailureKind::InputRead) == TextId::FailureInputRead);
static_assert(skip_text(SkipReason(kSkipReasonCount - 1)) ==
              TextId::SkipNotTaken);

}  // namespace

void write_message(std::FILE* err, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), err);
  std::fwrite("\r\n", 1, 2, err);
  // Flushing each line makes every message appear as soon as it is written, rather than when the
  // stream is next flushed.
  std::fflush(err);
}

int text_written(std::FILE* out, std::FILE* err) {
  // Both the flush result and the stream's error flag are checked, so a write that failed earlier
  // still counts even when the flush succeeds. The result is 1 after the message, else 0.
  if (std::fflush(out) == 0 && std::ferror(out) == 0) return 0;
  write_message(err, message::cannot_write(message::standard_output()));
  return 1;
}

int command_line_error(std::FILE* err, const std::string& message,
                       std::string_view command) {
  write_message(err, message);
  write_message(err, message::see_help(command));
  // The hint to the help names the command, or the general help when the command is empty, and the
  // caller returns this status.
  return kWrongCommandLine;
}

// The interrupt message and the no-memory report are converted to console bytes in advance, each
// with its CR LF, so neither has to be built when it is written. The interrupt message names the
// output the run was writing.
OutputReports command_reports(std::FILE* err, std::string_view output) {
  // The descriptor that standard error's bytes end in, where a signal
  // handler writes itself.
  constexpr int kStandardError = 2;
  return {err, kStandardError,
          console_bytes(ConsoleChannel::Error,
                        message::run_failed(FailureKind::Interrupted, output) +
                            "\r\n"),
          no_memory_report()};
}

std::string no_memory_report() {
  return console_bytes(ConsoleChannel::Error,
                       message::failure(FailureKind::NoMemory) + "\r\n");
}

namespace message {

std::string failure(FailureKind kind) { return text_of(failure_text(kind)); }

std::string run_failed(FailureKind kind, std::string_view file,
                       std::uint64_t line) {
  std::string place = console_name(file);
  // A line of 0 means no line number, so the place is the file name alone; otherwise it becomes
  // FILE:LINE.
  if (line != 0) place += ':' + std::to_string(line);
  // The failure's own sentence loses its full stop so that it fits inside the RunFailed text.
  return message_text(TextId::RunFailed,
                      {without_full_stop(text(failure_text(kind))), place});
}

std::string annotated(std::string_view output, long orbit_lines,
                      long references, long compared) {
  return message_text(TextId::Annotated,
                      {console_name(output), std::to_string(orbit_lines),
                       std::to_string(references), std::to_string(compared)});
}

std::string matched(std::string_view output, std::size_t parents,
                    std::size_t list_orbits, std::size_t accepted) {
  return message_text(TextId::Matched,
                      {console_name(output), std::to_string(parents),
                       std::to_string(list_orbits), std::to_string(accepted)});
}

std::string unknown_option(std::string_view option) {
  return naming(TextId::UnknownOption, option);
}

std::string no_value(std::string_view option) {
  return naming(TextId::NoValue, option);
}

std::string bad_value(std::string_view option) {
  return naming(TextId::BadValue, option);
}

std::string no_file() { return text_of(TextId::NoFile); }

std::string output_for_one_table() {
  return text_of(TextId::OutputForOneTable);
}

std::string two_files() { return text_of(TextId::TwoFiles); }

std::string unknown_command(std::string_view argument) {
  return naming(TextId::UnknownCommand, argument);
}

std::string annotate_instead(std::string_view argument) {
  return naming(TextId::AnnotateInstead, argument);
}

std::string see_help(std::string_view command) {
  return command.empty() ? text_of(TextId::SeeHelp)
                         : message_text(TextId::SeeCommandHelp, {command});
}

std::string cannot_open(std::string_view file) {
  return naming(TextId::CannotOpen, file);
}

std::string cannot_read(std::string_view file) {
  return naming(TextId::CannotRead, file);
}

std::string line_too_long(std::string_view file, long line,
                          std::size_t max_bytes) {
  // The file and its line go into one argument, as FILE:LINE.
  return message_text(TextId::LineTooLong,
                      {console_name(file) + ":" + std::to_string(line),
                       std::to_string(max_bytes)});
}

std::string not_of_format(std::string_view format, std::string_view file) {
  // Only the file passes through console_name; the format name goes unchanged.
  return message_text(TextId::NotOfFormat, {format, console_name(file)});
}

std::string cannot_write(std::string_view file) {
  return naming(TextId::CannotWrite, file);
}

std::string standard_output() { return text_of(TextId::StandardOutput); }

std::string standard_input() { return text_of(TextId::StandardInput); }

std::string output_is_input(std::string_view file) {
  return naming(TextId::OutputIsInput, file);
}

std::string not_a_table(std::string_view file) {
  return naming(TextId::NotATable, file);
}

std::string no_format() { return text_of(TextId::NoFormat); }

std::string unknown_format(std::string_view name) {
  return message_text(TextId::UnknownFormat, {name});
}

std::string not_for_format(std::string_view option) {
  return message_text(TextId::NotForFormat, {option});
}

std::string needs_output(std::string_view option) {
  return message_text(TextId::NeedsOutput, {option});
}

std::string solutions_or_adno() { return text_of(TextId::SolutionsOrAdno); }

std::string one_file() { return text_of(TextId::OneFile); }

std::string standard_input_twice() {
  return text_of(TextId::StandardInputTwice);
}

std::string needs_named_output(std::string_view option) {
  return message_text(TextId::NeedsNamedOutput, {option});
}

std::string no_standard_stream(std::string_view option) {
  return message_text(TextId::NoStandardStream, {option});
}

std::string imported(const ImportTally& tally) {
  // The counts of records read, written and skipped come first, and the clauses of the skip
  // reasons are added after them.
  std::string line = message_text(
      TextId::Imported, {std::to_string(tally.read),
                         std::to_string(tally.written),
                         std::to_string(tally.skipped())});
  std::string reasons;
  for (std::size_t r = 0; r < tally.skips.size(); ++r) {
    const ImportTally::Skips& skips = tally.skips[r];
    // Reasons with no skips add no clause, so their text never appears.
    if (skips.count == 0) continue;
    std::string places;
    // The places are the first places recorded for the reason, joined with ", ".
    for (std::size_t i = 0; i < skips.first.size(); ++i)
      places += (i == 0 ? "" : ", ") + skips.first[i];
    if (!reasons.empty()) reasons += text(TextId::ImportSkipSeparator);
    reasons += message_text(
        std::size_t(skips.count) > skips.first.size() ? TextId::ImportSkipMore
                                                      : TextId::ImportSkip,
        {text(skip_text(SkipReason(r))), std::to_string(skips.count), places});
  }
  // With no skip at all, the line ends after the counts, without the ImportSkips text.
  if (!reasons.empty()) line += message_text(TextId::ImportSkips, {reasons});
  return line;
}

std::string directive_in_list(std::string_view file) {
  return naming(TextId::DirectiveInList, file);
}

std::string list_too_large(std::string_view file) {
  return naming(TextId::ListTooLarge, file);
}

std::string chance_summary(std::size_t parents, std::size_t orbits,
                           std::uint64_t realisations, std::size_t active,
                           std::size_t significant,
                           std::string_view false_alarms) {
  return message_text(
      TextId::ChanceSummary,
      {std::to_string(parents), std::to_string(orbits),
       std::to_string(realisations), std::to_string(active),
       std::to_string(significant), false_alarms});
}

std::string map_malformed(std::string_view map, std::uint64_t line) {
  // The map and the record number go into one argument, as MAP:LINE.
  return message_text(TextId::MapMalformed,
                      {console_name(map) + ":" + std::to_string(line)});
}

std::string map_mismatch(std::string_view map, std::uint64_t table_line) {
  // The map's name and the table line are two separate arguments.
  return message_text(TextId::MapMismatch,
                      {console_name(map), std::to_string(table_line)});
}

std::string members_written(std::string_view file, std::uint64_t rows) {
  return message_text(TextId::MembersWritten,
                      {console_name(file), std::to_string(rows)});
}

std::string qzn_too_many() { return text_of(TextId::QznTooMany); }

std::string needs_members(std::string_view option) {
  return message_text(TextId::NeedsMembers, {option});
}

std::string max_not_in_use(std::string_view name) {
  return message_text(TextId::MaxNotInUse, {name});
}

std::string limits_chosen(int days, std::string_view limits) {
  return message_text(TextId::LimitsChosen, {std::to_string(days), limits});
}

std::string limits_fixed(int days, std::string_view limits, int qzn_days,
                         std::string_view qzn_limits) {
  return message_text(TextId::LimitsFixed,
                      {std::to_string(days), limits, std::to_string(qzn_days),
                       qzn_limits});
}

std::string limits_or() { return text_of(TextId::LimitsOr); }

std::string progress_matching(std::string_view file) {
  // Progress lines name only the last part of the file, while the other messages show the whole
  // name as given.
  return naming(TextId::ProgressMatching, last_part(file));
}

std::string progress_chance() { return text_of(TextId::ProgressChance); }

std::string progress_importing(std::string_view file) {
  return naming(TextId::ProgressImporting, last_part(file));
}

std::string progress_exporting(std::string_view file) {
  return naming(TextId::ProgressExporting, last_part(file));
}

std::string streams_summary(std::size_t orbits, std::string_view criterion,
                            std::string_view limit,
                            std::uint64_t realisations, std::size_t streams,
                            std::size_t min_members) {
  return message_text(TextId::StreamsSummary,
                      {std::to_string(orbits), criterion, limit,
                       std::to_string(realisations), std::to_string(streams),
                       std::to_string(min_members)});
}

std::string streams_criterion_refused(std::string_view criterion) {
  return naming(TextId::StreamsCriterionRefused, criterion);
}

std::string progress_streams_threshold() {
  return text_of(TextId::ProgressStreamsThreshold);
}

std::string progress_streams_chance() {
  return text_of(TextId::ProgressStreamsChance);
}

}  // namespace message
