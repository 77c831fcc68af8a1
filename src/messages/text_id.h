// The names of the texts that the commands write to standard error. Every
// language of the catalogue (messages/catalogue.h) has a text for each, in
// this order: messages/japanese.cc and messages/english.cc. A text names
// what it is given by {1}, {2}, ... (file names, counts, options); each
// language uses the same ones, in its own order.
//
// A new message: a name here, its text in each language at the same place,
// and a function that fills it in messages/messages.h.
#ifndef DCR_MESSAGES_TEXT_ID_H_
#define DCR_MESSAGES_TEXT_ID_H_

#include <cstddef>

enum class TextId {
  // The kinds of failure of a run, in the order of FailureKind (failure.h),
  // each a sentence with its full stop; the dialogue's error report shows
  // the Japanese ones as they are.
  FailureInputOpen,
  FailureOutputNameTooLong,
  FailureOutputIsInput,
  FailureOutputReplace,
  FailureOutputCreate,
  FailureOutputWrite,
  FailureElementUnreadable,
  FailureConsoleEnd,
  FailureInterrupted,
  FailureNoMemory,
  FailureInputRead,
  // {1} a failure's text without its full stop, {2} the file (and line)
  RunFailed,
  // The summaries of annotate and match: {1} the output, {2}-{4} counts.
  Annotated,
  Matched,
  // Wrong command lines; {1} the option, command or argument as given.
  UnknownOption,
  NoValue,
  BadValue,
  NoFile,
  OutputForOneTable,
  TwoFiles,
  UnknownCommand,
  AnnotateInstead,
  SeeHelp,
  SeeCommandHelp,
  // The files of import, export and chance; {1} the file.
  CannotOpen,
  CannotRead,
  LineTooLong,  // {1} the file and line ("FILE:LINE"), {2} the longest taken
  NotOfFormat,  // {1} the format, {2} the file
  CannotWrite,
  StandardOutput,  // how the messages name standard output
  StandardInput,   // and standard input
  OutputIsInput,
  NotATable,
  NoFormat,
  UnknownFormat,
  NotForFormat,
  NeedsOutput,
  SolutionsOrAdno,
  OneFile,
  // Where "-" (standard input or output) may not stand.
  StandardInputTwice,
  NeedsNamedOutput,
  NoStandardStream,
  // The summary of an import: {1} read, {2} written, {3} skipped; then, when
  // records were skipped, ImportSkips around the reasons, ImportSkip (or
  // ImportSkipMore, when more places than those named) for each: {1} the
  // reason, {2} its count, {3} its first places; ImportSkipSeparator
  // between two.
  Imported,
  ImportSkips,
  ImportSkipSeparator,
  ImportSkip,
  ImportSkipMore,
  // The reasons, in the order of SkipReason (catalogue/catalogue_record.h).
  SkipMalformed,
  SkipMissing,
  SkipNotANumber,
  SkipOutOfRange,
  SkipNotEstablished,
  SkipIncomplete,
  SkipNotTaken,
  // dcr chance: {1} the list; the summary's {1}-{6} as
  // message::chance_summary names them.
  DirectiveInList,
  ListTooLarge,
  ChanceSummary,
  // The membership table of match and its maps: MapMalformed {1} the map
  // and line ("MAP:LINE"); MapMismatch {1} the map, {2} the table's line;
  // MembersWritten {1} the table, {2} its rows; NeedsMembers {1} the option.
  MapMalformed,
  MapMismatch,
  MembersWritten,
  QznTooMany,
  NeedsMembers,
  // The criteria and limits the command line chose (match and chance):
  // MaxNotInUse {1} the criterion; LimitsChosen {1} the days, {2} the
  // limits; LimitsFixed {1} the days and {2} the limits for most parents,
  // {3} and {4} for QZN parents; LimitsOr between two limits.
  MaxNotInUse,
  LimitsChosen,
  LimitsFixed,
  LimitsOr,
  // The progress line (messages/progress.h): {1} what is being done, {2}
  // the share done in percent, {3} the time left; the times; what is being
  // done, {1} the file.
  Progress,
  ProgressLeft,
  Seconds,         // {1} seconds
  MinutesSeconds,  // {1} minutes, {2} seconds
  HoursMinutes,    // {1} hours, {2} minutes
  ProgressMatching,
  ProgressChance,
  ProgressImporting,
  ProgressExporting,
  // dcr streams: {1} the orbits, {2} the criterion (D, D'), {3} D_c, {4}
  // the realisations, {5} the streams, {6} the minimum members.
  StreamsSummary,
  StreamsCriterionRefused,  // {1} the criterion as the command line gave it
  ProgressStreamsThreshold,
  ProgressStreamsChance,
};

// How many texts each language has.
inline constexpr std::size_t kTextCount =
    static_cast<std::size_t>(TextId::ProgressStreamsChance) + 1;

#endif  // DCR_MESSAGES_TEXT_ID_H_
