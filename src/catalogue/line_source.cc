#include "catalogue/line_source.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 16;

}  // namespace

LineSource::LineSource(std::FILE* file, std::size_t max_line)
    : file_(file), max_line_(max_line), buffer_(new char[kBufferSize]) {}

bool LineSource::refill() {
  if (ended_) return false;
  begin_ = 0;
  end_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
  if (end_ < kBufferSize) {
    ended_ = true;
    failed_ = std::ferror(file_) != 0;
  }
  return end_ > 0;
}

bool LineSource::next(std::string* line) {
  line->clear();
  if (too_long_) return false;
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !refill()) {
      if (!any) return false;
      break;
    }
    any = true;
    const char* start = buffer_.get() + begin_;
    const std::size_t unread = end_ - begin_;
    const void* lf = std::memchr(start, '\n', unread);
    const std::size_t length =
        lf != nullptr ? std::size_t(static_cast<const char*>(lf) - start)
                      : unread;
    if (length > max_line_ - line->size()) {
      ++line_number_;
      too_long_ = true;
      line->clear();
      return false;
    }
    line->append(start, length);
    begin_ += length;
    if (lf != nullptr) {
      ++begin_;
      break;
    }
  }
  ++line_number_;
  if (line_number_ == 1 && std::string_view(*line).starts_with("\xEF\xBB\xBF"))
    line->erase(0, 3);
  const std::size_t first = line->find_first_not_of('\r');
  if (first == std::string::npos) {
    line->clear();
  } else {
    line->erase(line->find_last_not_of('\r') + 1);
    line->erase(0, first);
  }
  return true;
}
