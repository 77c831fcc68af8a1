#include "table/record_io.h"

#include <algorithm>
#include <cstring>

#include "table/line_format.h"

namespace {
constexpr std::size_t kWriteBufferSize = std::size_t(1) << 16;
constexpr char kCtrlZ = '\x1a';
}  // namespace

RecordReader::RecordReader(std::FILE* file, std::size_t buffer_size)
    : file_(file),
      buffer_size_(buffer_size),
      buffer_(new char[buffer_size]) {}

bool RecordReader::refill() {
  if (ended_) return false;
  begin_ = 0;
  end_ = std::fread(buffer_.get(), 1, buffer_size_, file_);
  // A Ctrl-Z ends the file: nothing after it is read. Looking for it once
  // per piece keeps it out of the search for each line end.
  const void* ctrl_z = std::memchr(buffer_.get(), kCtrlZ, end_);
  if (ctrl_z != nullptr) {
    end_ = std::size_t(static_cast<const char*>(ctrl_z) - buffer_.get());
    ended_ = true;
  }
  if (end_ == 0) ended_ = true;  // end of file and read errors alike
  return end_ != 0;
}

bool RecordReader::read(LineBuffer& line) {
  // The usual record lies whole in the buffer with a line's worth of bytes
  // after its start: copying a fixed 89 bytes and blanking what follows the
  // record is much faster than copying a length known only at run time.
  const char* from = buffer_.get() + begin_;
  const std::size_t available = end_ - begin_;
  if (available >= line.size()) {
    const char* lf =
        static_cast<const char*>(std::memchr(from, '\n', available));
    if (lf != nullptr) {
      std::size_t length = std::size_t(lf - from);
      begin_ += length + 1;
      if (length > 0 && lf[-1] == '\r') --length;
      std::memcpy(line.data(), from, kLineLength);
      for (std::size_t k = length; k < line.size(); ++k) line[k] = ' ';
      return true;
    }
  }
  return read_piecewise(line);
}

bool RecordReader::read_piecewise(LineBuffer& line) {
  std::size_t length = 0;  // bytes of the record so far
  char last = 0;           // its last byte
  bool line_end = false;
  while (begin_ != end_ || refill()) {
    const char* from = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const char* lf =
        static_cast<const char*>(std::memchr(from, '\n', available));
    const std::size_t piece =
        lf != nullptr ? std::size_t(lf - from) : available;
    if (length < line.size()) {
      std::memcpy(line.data() + length, from,
                  std::min(piece, line.size() - length));
    }
    if (piece > 0) last = from[piece - 1];
    length += piece;
    if (lf != nullptr) {
      begin_ += piece + 1;
      line_end = true;
      break;
    }
    begin_ = end_;
  }
  if (length > 0 && last == '\r') --length;
  if (length == 0 && !line_end) return false;
  if (length < line.size())
    std::memset(line.data() + length, ' ', line.size() - length);
  return true;
}

void RecordReader::rewind() {
  std::clearerr(file_);
  std::fseek(file_, 0, SEEK_SET);
  begin_ = end_ = 0;
  ended_ = false;
}

RecordWriter::RecordWriter(std::FILE* file)
    : file_(file), buffer_(new char[kWriteBufferSize]) {}

void RecordWriter::drain() {
  if (!failed_ && used_ > 0 &&
      std::fwrite(buffer_.get(), 1, used_, file_) != used_)
    failed_ = true;
  used_ = 0;
}

void RecordWriter::write_record(const char* bytes, std::size_t length) {
  if (failed_) return;
  if (used_ + length + 2 > kWriteBufferSize) {
    drain();
    if (length + 2 > kWriteBufferSize) {
      // Longer than the buffer: straight to the file.
      if (std::fwrite(bytes, 1, length, file_) != length ||
          std::fwrite("\r\n", 1, 2, file_) != 2)
        failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes, length);
  used_ += length;
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
}

bool RecordWriter::flush() {
  drain();
  if (!failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

void write_trimmed(const LineBuffer& line, RecordWriter& output) {
  output.write_record(line.data(), std::size_t(trimmed_length(line)));
}
