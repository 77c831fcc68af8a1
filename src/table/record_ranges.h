// A table read in byte ranges, so that several threads can take its records
// apart at once: range k is bytes [k * size, (k + 1) * size) of the table,
// counted from where the stream stood, and holds every record that begins
// in it, whole, however far the record runs past its end.
//
// A range is read with the byte before it (which says whether a record
// begins at its first byte) and 89 bytes after it: a record that begins in
// the range and finds no line end among those bytes is longer than 89 bytes
// and keeps its first 89 whatever follows, so a range never needs another.
// The records are those of RecordReader (table/record_io.h), LF, CR LF and
// Ctrl-Z alike: the rules of RecordSplitter, applied to each range.
#ifndef DCR_TABLE_RECORD_RANGES_H_
#define DCR_TABLE_RECORD_RANGES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "orbit_types.h"
#include "table/record_io.h"

// The bytes of one range, and the records that begin in it.
class RecordRange {
 public:
  // A range read into `bytes`, memory of the caller's.
  // REQUIRES: capacity >= RangeReader::buffer_size()
  RecordRange(char* bytes, std::size_t capacity)
      : bytes_(bytes), capacity_(capacity) {}

  // The first record that begins in the range, as a place for next().
  std::size_t first() const { return first_; }

  // Takes the record that begins at *at (first(), or where the record
  // before it ended), its bytes in the range's buffer.
  //   returns true, *at past it; false when no record of the range begins
  //   there
  [[nodiscard]] bool next(std::size_t* at, RecordSplitter::Record* record) const;

  // Fills the line with a record of this range, padded with blanks.
  void fill(const RecordSplitter::Record& record, LineBuffer& line) const {
    RecordSplitter::to_line(record, bytes_ + capacity_, line);
  }

 private:
  friend class RangeReader;

  char* bytes_;  // the byte before, the range, 89 after
  std::size_t capacity_;
  std::size_t first_ = 0;     // where its first record begins
  std::size_t end_ = 0;       // where the range ends
  std::size_t data_end_ = 0;  // where the data ends: a Ctrl-Z, the end of
                              // the file, or the last byte read
};

// Reads the ranges of a table: by positioned reads where the system allows
// (a regular file on POSIX), any range on any thread; otherwise from the
// stream, one range after the other.
class RangeReader {
 public:
  // REQUIRES: range_bytes from 1 to 2^30
  RangeReader(std::FILE* file, std::size_t range_bytes);

  // True when ranges may be read in any order and at once.
  bool any_order() const { return any_order_; }

  // The bytes a RecordRange holds: the byte before, the range, and kTail.
  std::size_t buffer_size() const { return 1 + range_bytes_ + kTail; }

  // Reads range k into *range.
  // REQUIRES: unless any_order(), the ranges in order from 0, once each
  //   returns false when the data ends in the range or at its end (a
  //   Ctrl-Z, the end of the file, or a read error, which counts as the
  //   end): no later range holds a record
  [[nodiscard]] bool read(std::uint64_t k, RecordRange* range);

  // The bytes read beyond a range's end.
  static constexpr std::size_t kTail = kLineLength;

 private:
  std::FILE* file_;
  std::size_t range_bytes_;
  bool any_order_ = false;
  std::uint64_t offset_ = 0;  // of range 0, for positioned reads
  // Read from the stream: the last bytes read, which begin the next range
  // (its byte before and what it shares with the tail of the one before).
  std::unique_ptr<char[]> carried_;
  std::size_t carried_size_ = 0;
};

#endif  // DCR_TABLE_RECORD_RANGES_H_
