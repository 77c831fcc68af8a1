/*
 * Implements the record rules of table/record_io.h over raw bytes. RecordSplitter's inline fast
 * path takes records lying whole in a span. next_across and finish handle records held across
 * spans, keeping at most the first 89 bytes but counting all of them and remembering the last.
 * RecordReader feeds it fread pieces cut at the first Ctrl-Z. RecordWriter gathers output into 64
 * KiB blocks and hands each completed run of blocks to write_pieces in one call.
 */
#include "table/record_io.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file_writing.h"
#include "table/line_format.h"

namespace {
constexpr char kCtrlZ = '\x1a';
}  // namespace

std::size_t RecordSplitter::data_end(const char* bytes, std::size_t n) {
  const void* ctrl_z = std::memchr(bytes, kCtrlZ, n);
  return ctrl_z != nullptr ? std::size_t(static_cast<const char*>(ctrl_z) - bytes)
                           : n;
}

void RecordSplitter::hold(const char* bytes, std::size_t n) {
  // Bytes past the held size are counted in held_size_ but not copied, so kept() still cuts the
  // record at 89.
  if (held_size_ < held_.size())
    std::memcpy(held_.data() + held_size_, bytes,
                std::min(n, held_.size() - held_size_));
  // The last byte is kept apart so that a CR before the LF drops even when it lies past byte 89 or
  // ends the previous span.
  if (n > 0) held_last_ = bytes[n - 1];
  held_size_ += n;
}

bool RecordSplitter::next_across(const char* span, std::size_t* at,
                                 std::size_t end, const char* lf,
                                 Record* record) {
  const char* from = span + *at;
  if (lf == nullptr) {
    hold(from, end - *at);
    *at = end;
    return false;
  }
  const std::size_t n = std::size_t(lf - from);
  *at += n + 1;
  hold(from, n);
  *record = {held_.data(), kept(held_size_, held_last_), true};
  // held_last_ may stay stale; kept() reads it only when held_size_ is above zero.
  held_size_ = 0;
  return true;
}

bool RecordSplitter::finish(Record* record) {
  const std::size_t n = kept(held_size_, held_last_);
  held_size_ = 0;
  // A lone CR: n = 1 with a last byte of CR gives 0.
  if (n == 0) return false;  // no tail, or a lone CR
  *record = {held_.data(), n, true};
  return true;
}

RecordReader::RecordReader(std::FILE* file, std::size_t buffer_size)
    : file_(file),
      buffer_size_(buffer_size),
      buffer_(new (std::nothrow) char[buffer_size]) {}

bool RecordReader::refill() {
  if (ended_) return false;
  begin_ = 0;
  end_ = std::fread(buffer_.get(), 1, buffer_size_, file_);
  // A Ctrl-Z ends the file: nothing after it is read. Looking for it once
  // per piece keeps it out of the search for each line end.
  const std::size_t data = RecordSplitter::data_end(buffer_.get(), end_);
  // A cut means a Ctrl-Z was found; setting ended_ stops any later fread, so the rest of the file
  // is never read.
  if (data != end_ || end_ == 0) ended_ = true;  // end of file and read
  end_ = data;                                   // errors alike
  return end_ != 0;
}

bool RecordReader::read(LineBuffer& line) {
  if (buffer_ == nullptr) return false;
  RecordSplitter::Record record;
  while (!splitter_.next(buffer_.get(), &begin_, end_, &record)) {
    if (!refill()) {
      if (!splitter_.finish(&record)) return false;
      break;
    }
  }
  // buffer_ + end_ bounds the copy, so to_line copies a full 89 bytes only when that much data
  // follows the record's start.
  RecordSplitter::to_line(record, buffer_.get() + end_, line);
  return true;
}

void RecordReader::rewind() {
  // Clears the end-of-file and error flags so fread works again. The fresh splitter drops any held
  // bytes.
  std::clearerr(file_);
  std::fseek(file_, 0, SEEK_SET);
  begin_ = end_ = 0;
  ended_ = false;
  splitter_ = RecordSplitter();
}

RecordWriter::RecordWriter(std::FILE* file)
    : file_(file),
      buffer_(new (std::nothrow) char[kBlockSize]),
      failed_(buffer_ == nullptr) {}

void RecordWriter::write_formatted(const char* bytes, std::size_t n) {
  if (failed_) return;
  // Strictly less: a record that exactly fills the block takes the block path and is handed over
  // at once.
  if (used_ + n < kBlockSize) {
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
    return;
  }
  // The block begun, completed from the bytes, and every whole block after
  // it, straight from the bytes: one call.
  const std::size_t whole = (used_ + n) / kBlockSize * kBlockSize;
  const std::size_t taken = whole - used_;
  const BytePiece pieces[] = {{buffer_.get(), used_}, {bytes, taken}};
  if (write_pieces(file_, pieces, 2) != whole) {
    failed_ = true;
    // used_ drops to 0 and failed_ makes every later write return early.
    used_ = 0;
    return;
  }
  used_ = n - taken;
  std::memcpy(buffer_.get(), bytes + taken, used_);
}

bool RecordWriter::flush() {
  if (!failed_ && used_ > 0) {
    const BytePiece piece = {buffer_.get(), used_};
    // The partial block at flush is the only write whose size is not a multiple of kBlockSize.
    if (write_pieces(file_, &piece, 1) != used_) failed_ = true;
  }
  used_ = 0;
  if (!failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}
