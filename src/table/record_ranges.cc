#include "table/record_ranges.h"

#include <cstring>

#include "platform/file_reading.h"

bool RecordRange::next(std::size_t* at, RecordSplitter::Record* record) const {
  const std::size_t start = *at;
  if (start >= end_ || start >= data_end_) return false;
  // A splitter of its own for each record: nothing is held from one range,
  // or one record, to the next.
  RecordSplitter splitter;
  if (splitter.next(bytes_, at, data_end_, record)) return true;
  // No line end before the data's end: the file's last record, or one of
  // 90 bytes and more, which the splitter cuts at 89 whatever follows.
  if (!splitter.finish(record)) return false;  // a lone CR at the end
  record->bytes = bytes_ + start;
  record->held = false;
  return true;
}

RangeReader::RangeReader(std::FILE* file, std::size_t range_bytes)
    : file_(file), range_bytes_(range_bytes) {
  std::uint64_t rest = 0;
  any_order_ = regular_file_rest(file, &offset_, &rest);
  if (!any_order_) carried_.reset(new char[1 + kTail]);
}

bool RangeReader::read(std::uint64_t k, RecordRange* range) {
  char* bytes = range->bytes_;
  // Range 0 has no byte before it: its bytes begin at 0, the others' at 1.
  const std::size_t begin = k == 0 ? 0 : 1;
  const std::size_t wanted = begin + range_bytes_ + kTail;
  std::size_t got = 0;
  if (any_order_) {
    got = read_at(file_, bytes, wanted,
                  offset_ + k * range_bytes_ - begin);
  } else if (k == 0) {
    got = std::fread(bytes, 1, wanted, file_);
  } else {
    // The bytes the range shares with the one before, then the rest, from
    // a stream that gave all it was asked for so far: nothing after a
    // Ctrl-Z is read.
    std::memcpy(bytes, carried_.get(), carried_size_);
    got = carried_size_;
    if (got == 1 + kTail && RecordSplitter::data_end(bytes, got) == got)
      got += std::fread(bytes + got, 1, range_bytes_, file_);
  }
  const std::size_t end = begin + range_bytes_;
  if (!any_order_) {
    // From the range's last byte on: the next range's byte before, and the
    // first bytes of the next range, which this one read as its tail.
    carried_size_ = got >= end ? got - (end - 1) : 0;
    std::memcpy(carried_.get(), bytes + end - 1, carried_size_);
  }
  range->end_ = end;
  range->data_end_ = RecordSplitter::data_end(bytes, got);
  // A record begins where the range begins, or after a line end from the
  // byte before on.
  range->first_ = begin;
  if (k > 0) {
    const std::size_t search =
        range->end_ - 1 < range->data_end_ ? range->end_ - 1 : range->data_end_;
    const void* lf = std::memchr(bytes, '\n', search);
    range->first_ = lf == nullptr
                        ? range->end_
                        : std::size_t(static_cast<const char*>(lf) - bytes) + 1;
  }
  return range->data_end_ > range->end_;
}
