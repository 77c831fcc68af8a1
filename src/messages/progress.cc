/*
 * Draws and redraws a ProgressLine's one line on the err stream. begin, or begin_file on the rest
 * of a regular file, starts a task and draws 0%. advance_to and advance_in_file redraw it under
 * the mutex, at most every 200 ms until the task is done, and clear blanks it. Each line starts
 * with a carriage return and is padded to the widest line drawn since the last clear.
 */
#include "messages/progress.h"

#include <algorithm>
#include <utility>

#include "messages/catalogue.h"
#include "platform/console_encoding.h"
#include "platform/file_reading.h"

namespace {

// How often the line is drawn at most.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
// How long the work goes on before the time left is estimated.
constexpr auto kEstimateAfter = std::chrono::seconds(1);

}  // namespace

void ProgressLine::begin(std::string what, std::uint64_t total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  what_ = std::move(what);
  begun_ = true;
  total_ = total;
  start_ = Clock::now();
  drawn_once_ = false;
  draw(0, start_);
}

void ProgressLine::advance_to(std::uint64_t done) {
  // drawn_ is const, so it is checked before the lock is taken.
  if (!drawn_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!begun_) return;
  const Clock::time_point now = Clock::now();
  // The first draw, and a draw with done at or past total, are never held back, so 100% is shown.
  if (drawn_once_ && now - drawn_at_ < kRedrawEvery && done < total_) return;
  draw(done, now);
}

void ProgressLine::begin_file(std::string what, std::FILE* file) {
  if (!drawn_) return;
  std::uint64_t offset = 0, size = 0;
  // For a pipe this also ends any earlier task rather than showing one of unknown size.
  if (!regular_file_rest(file, &offset, &size)) {
    clear();
    return;
  }
  begin(std::move(what), size);
  file_ = file;
  // Progress counts from where the file stood at begin, so bytes read before do not count.
  file_start_ = offset;
}

void ProgressLine::advance_in_file() {
  std::uint64_t offset = 0, size = 0;
  if (file_ != nullptr && regular_file_rest(file_, &offset, &size))
    advance_to(offset - file_start_);
}

void ProgressLine::clear() {
  if (!drawn_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  file_ = nullptr;
  begun_ = false;
  // A width_ of 0 means nothing has been drawn since the last clear.
  if (width_ == 0) return;
  const std::string blank = "\r" + std::string(width_, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), err_);
  std::fflush(err_);
  width_ = 0;
}

void ProgressLine::draw(std::uint64_t done, Clock::time_point now) {
  if (!drawn_) return;
  if (done > total_) done = total_;
  // A task of 0 units shows 100%.
  const std::uint64_t percent = total_ == 0 ? 100 : done * 100 / total_;
  const auto elapsed = now - start_;
  std::string line;
  if (done > 0 && done < total_ && elapsed >= kEstimateAfter) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // This is a linear estimate: 30 s elapsed with 25 of 100 done gives 30*75/25 = 90 s left,
    // which is then rounded up by +0.999.
    const double left = seconds * double(total_ - done) / double(done);
    line = message_text(TextId::ProgressLeft,
                        {what_, std::to_string(percent),
                         duration_text(std::uint64_t(left + 0.999))});
  } else {
    line = message_text(TextId::Progress, {what_, std::to_string(percent)});
  }
  // Code page 932 takes a column per byte: two for a double-byte
  // character, one for ASCII and half-width katakana.
  const std::size_t width = line.size();
  // The padding covers the tail of a longer earlier line.
  if (width < width_) line.append(width_ - width, ' ');
  line.insert(0, "\r");
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  width_ = std::max(width, width_);
  drawn_at_ = now;
  drawn_once_ = true;
}

bool progress_drawn(bool quiet) {
  return !quiet && standard_error_is_terminal();
}

std::string duration_text(std::uint64_t seconds) {
  if (seconds < 60)
    return message_text(TextId::Seconds, {std::to_string(seconds)});
  if (seconds < 3600)
    return message_text(TextId::MinutesSeconds,
                        {std::to_string(seconds / 60),
                         std::to_string(seconds % 60)});
  // Above an hour the seconds are dropped: 7500 s gives 2 h and 7500 % 3600 / 60 = 5 min.
  return message_text(TextId::HoursMinutes,
                      {std::to_string(seconds / 3600),
                       std::to_string(seconds % 3600 / 60)});
}
