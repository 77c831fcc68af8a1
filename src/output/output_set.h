// The write contract: how every command and the dialogue write files.
//
// An OutputSet holds the outputs of one run that belong together (a table
// and its map; a CSV and its members file) and keeps these promises:
//   - Each output is written under a temporary name beside its own
//     (platform/temporary_name.h), created when stage() is called, that is
//     when writing starts; an old output stays as it was until commit().
//   - commit() puts them all in place or none: each temporary file is
//     renamed over its output in the order staged, the old output kept
//     aside (platform/file_system.h, put_in_place); when one rename fails,
//     those already done are taken back, the old outputs return under
//     their names, every temporary file is removed, and failed_name() names
//     the output that failed.
//   - While the set exists, the interruption handling is armed
//     (platform/signals.h): SIGINT, SIGTERM or SIGHUP (Windows: Ctrl-C,
//     Ctrl-Break, closing the console) removes every temporary file, writes
//     the interrupted report to the console and ends the program by the
//     signal; memory that runs out where nothing expects it ends in the
//     no-memory report with the temporary files removed, exit status 1.
//   - A set destroyed without commit(), or abandon(): the temporary files
//     go, every old output stays. Temporary files outlive the process only
//     under SIGKILL or a power loss.
// Outputs that cannot be staged (standard output, for "-") join the set
// with add_stream: they are written as the run goes, there being no old
// output to keep; commit() flushes them first, and a failure there keeps
// the staged outputs from being put in place. When the reader of such a
// stream went away (a pipe into head), abandon() ends the program by
// SIGPIPE once the temporary files are gone, quietly, as other tools end
// there (platform/signals.h, end_if_reader_gone); any other failure is the
// caller's to report.
//
// Use (one set per run; sets do not nest):
//   OutputSet outputs(command_reports(err, out_name));  (messages/messages.h)
//   std::FILE* table = outputs.stage(out_name);
//   std::FILE* map = table ? outputs.stage(out_name + ".map") : nullptr;
//   if (map == nullptr) -> message naming outputs.failed_name(), exit 1
//   ... write; after a failed write: outputs.abandon() and the message ...
//   if (!outputs.commit()) -> message naming outputs.failed_name(), exit 1
#ifndef DCR_OUTPUT_OUTPUT_SET_H_
#define DCR_OUTPUT_OUTPUT_SET_H_

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "platform/file_system.h"
#include "platform/signals.h"

// What the console gets when a run is ended from outside, as its bytes.
struct OutputReports {
  std::FILE* console = nullptr;  // the stream the run's messages go through
  int descriptor = 2;            // where that stream's bytes end (1 or 2)
  std::string interrupted;       // a signal ended the run
  std::string no_memory;         // memory ran out
};

class OutputSet {
 public:
  // Arms the interruption handling.
  explicit OutputSet(OutputReports reports);
  // Removes the temporary files unless committed, and disarms.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Creates the temporary file of the output `name`.
  //   returns it, open for writing in binary mode; nullptr when it cannot
  //   be created or another output of the set has that name or file
  //   (failure() OutputCreate), or when what stands under the
  //   name could not be replaced (a directory; on Windows a read-only
  //   file: failure() OutputReplace); failed_name() is `name` then
  // REQUIRES: fewer than kMaxTemporaries staged.
  std::FILE* stage(std::string_view name);

  // Adds a stream that is written as it goes (standard output), named
  // `name` in messages.
  //   returns the stream
  std::FILE* add_stream(std::FILE* stream, std::string_view name);

  // Flushes the streams, closes the temporary files and puts every output
  // in place, or none (above).
  //   returns false with failure() OutputWrite (a stream or a temporary
  //   file whose last write or close failed) or OutputReplace (a rename
  //   into place failed), failed_name() naming that output; every old
  //   output is then as it was and no temporary file is left
  // REQUIRES: neither committed nor abandoned.
  [[nodiscard]] bool commit();

  // Removes the temporary files: the old outputs stay. What a run does
  // after a failed write, or when it ends before writing anything worth
  // keeping. Ends the program when a stream's reader went away (above).
  void abandon();

  const std::string& failed_name() const { return failed_name_; }
  FailureKind failure() const { return failure_; }

 private:
  // Closes and removes the temporary files from `first` on.
  void remove_from(std::size_t first);

  OutputReports reports_;
  // In place, never moved: the interruption handling holds their names.
  std::array<StagedOutput, kMaxTemporaries> staged_;
  std::size_t staged_count_ = 0;
  std::vector<std::FILE*> streams_;
  std::vector<std::string> stream_names_;
  bool armed_ = true;
  std::string failed_name_;
  FailureKind failure_ = FailureKind::OutputWrite;
};

// Writes all of `bytes` to an output (a staged file or standard output)
// and flushes it.
//   returns false when a write failed
inline bool write_whole(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
         std::fflush(file) == 0;
}

#endif  // DCR_OUTPUT_OUTPUT_SET_H_
