#include "table/record_io.h"

#include <cstring>

#include "table/line_format.h"

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = '\x1a';
}  // namespace

RecordReader::RecordReader(std::FILE* file)
    : file_(file), buffer_(new char[kBufferSize]) {}

bool RecordReader::refill() {
  if (ended_) return false;
  end_ = std::fread(buffer_.get(), 1, kBufferSize, file_);
  begin_ = 0;
  if (end_ == 0) ended_ = true;  // end of file and read errors alike
  return end_ != 0;
}

bool RecordReader::read(LineBuffer& line) {
  std::size_t length = 0;  // bytes of the record so far
  char last = 0;           // its last byte
  bool line_end = false;
  for (;;) {
    if (begin_ == end_ && !refill()) break;
    const char* from = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const char* lf =
        static_cast<const char*>(std::memchr(from, '\n', available));
    std::size_t piece = lf != nullptr ? std::size_t(lf - from) : available;
    const char* ctrl_z =
        static_cast<const char*>(std::memchr(from, kCtrlZ, piece));
    if (ctrl_z != nullptr) piece = std::size_t(ctrl_z - from);
    if (length < line.size()) {
      const std::size_t n = std::min(piece, line.size() - length);
      std::memcpy(line.data() + length, from, n);
    }
    if (piece > 0) last = from[piece - 1];
    length += piece;
    if (ctrl_z != nullptr) {
      ended_ = true;
      begin_ = end_;
      break;
    }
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
    : file_(file), buffer_(new char[kBufferSize]) {}

void RecordWriter::drain() {
  if (!failed_ && used_ > 0 &&
      std::fwrite(buffer_.get(), 1, used_, file_) != used_)
    failed_ = true;
  used_ = 0;
}

void RecordWriter::write_record(const char* bytes, std::size_t length) {
  if (failed_) return;
  if (used_ + length + 2 > kBufferSize) {
    drain();
    if (length + 2 > kBufferSize) {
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
