// The progress of a long command, for a person to read: one line on
// standard error that says what is being done, the share done and the time
// left, written over in place as the work goes on:
//   matching KIDO-OYA.out: 42%, 1 min 20 s left
//   照合中 KIDO-OYA.out：42%、残り 1 分 20 秒
// It is drawn only on a terminal, and not under --quiet; anywhere else
// (a pipe, a file) nothing is written, so that a log holds the messages
// and the summary alone. The dialogue keeps its own progress lines.
//
// Use: one ProgressLine per command, begin() for each task, advance_to()
// as the work goes on (from any one thread at a time), clear() before a
// message or summary is written; the destructor clears it too.
#ifndef DCR_MESSAGES_PROGRESS_H_
#define DCR_MESSAGES_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "table/reference_progress.h"

class ProgressLine final : public ReferenceProgress {
 public:
  // err: the console's err stream (messages/messages.h); drawn: whether the
  // line is drawn at all (progress_drawn below).
  ProgressLine(std::FILE* err, bool drawn) : err_(err), drawn_(drawn) {}
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Begins a task of `total` units (bytes, parents, realisations); `what`
  // says it in the language of the messages (message::progress_*).
  void begin(std::string what, std::uint64_t total);

  // `done` units of the task are done. Draws the line at most five times a
  // second, and when the task is done; nothing before the first task.
  void advance_to(std::uint64_t done) override;

  // begin() over the rest of an open file, by its bytes; no task where it
  // is no regular file (a pipe), whose size is not known.
  void begin_file(std::string what, std::FILE* file);
  // advance_to() where the file of begin_file stands.
  void advance_in_file();

  // Takes the line off the terminal: blanks over it, the cursor back at
  // the start of the line; ends the task.
  void clear();

  bool drawn() const { return drawn_; }

 private:
  using Clock = std::chrono::steady_clock;

  // REQUIRES: mutex_ held.
  void draw(std::uint64_t done, Clock::time_point now);

  std::FILE* err_;
  const bool drawn_;
  std::mutex mutex_;
  std::string what_;
  std::uint64_t total_ = 0;
  Clock::time_point start_, drawn_at_;
  bool begun_ = false;
  bool drawn_once_ = false;
  std::size_t width_ = 0;  // of the line on the terminal, in columns
  std::FILE* file_ = nullptr;   // of begin_file
  std::uint64_t file_start_ = 0;
};

// Whether a command draws its progress line: standard error is a terminal
// and the command line did not say --quiet.
bool progress_drawn(bool quiet);

// The text of a stretch of time in the language of the messages, rounded
// up to a second: "45 s", "1 min 20 s", "2 h 5 min" (Japanese: "45 秒",
// "1 分 20 秒", "2 時間 5 分").
std::string duration_text(std::uint64_t seconds);

#endif  // DCR_MESSAGES_PROGRESS_H_
