#include "matching/input_records.h"

#include <algorithm>

#include "platform/file_reading.h"

namespace {
constexpr std::size_t kBufferSize = std::size_t(1) << 16;
}  // namespace

InputRecords::InputRecords(std::FILE* file)
    : file_(file), buffer_(static_cast<char*>(std::malloc(kBufferSize))) {
  positioned_ = regular_file_rest(file, &start_, &size_);
}

bool InputRecords::refill() {
  if (ended_) return false;
  begin_ = 0;
  if (positioned_) {
    const std::size_t n =
        std::size_t(std::min<std::uint64_t>(kBufferSize, size_ - read_));
    end_ = n == 0 ? 0 : read_at(file_, buffer_, n, start_ + read_);
    if (end_ < n) cut_short_ = true;
    read_ += end_;
  } else {
    end_ = std::fread(buffer_, 1, kBufferSize, file_);
  }
  // A Ctrl-Z ends the file: nothing after it is read.
  const std::size_t data = RecordSplitter::data_end(buffer_, end_);
  if (data != end_ || end_ == 0) ended_ = true;  // end of file and read
  end_ = data;                                   // errors alike
  return end_ != 0;
}

bool InputRecords::read(LineBuffer& line) {
  if (buffer_ == nullptr) return false;
  RecordSplitter::Record record;
  while (!splitter_.next(buffer_, &begin_, end_, &record)) {
    if (!refill()) {
      if (!splitter_.finish(&record)) return false;
      break;
    }
  }
  RecordSplitter::to_line(record, buffer_ + end_, line);
  return true;
}

void InputRecords::rewind() {
  if (positioned_) {
    read_ = 0;
  } else {
    std::clearerr(file_);
    std::fseek(file_, 0, SEEK_SET);
  }
  begin_ = end_ = 0;
  ended_ = false;
  splitter_ = RecordSplitter();
}
