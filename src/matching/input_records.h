// The records of an input of the two-file run, read from its file up to the
// size it had when the reader was made (a file that grows meanwhile is read
// no further; one that shrinks ends where it ends, and says so), by the record rules of
// RecordReader (table/record_io.h), through a buffer whose allocation is
// checked.
#ifndef DCR_MATCHING_INPUT_RECORDS_H_
#define DCR_MATCHING_INPUT_RECORDS_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "orbit_types.h"
#include "table/record_io.h"

class InputRecords {
 public:
  // Reads from the stream's position on: by positioned reads of the file
  // where the system allows them (a regular file), else through the stream
  // (a pipe: then to its end).
  explicit InputRecords(std::FILE* file);
  InputRecords(const InputRecords&) = delete;
  InputRecords& operator=(const InputRecords&) = delete;
  ~InputRecords() { std::free(buffer_); }

  // False when the memory for the buffer could not be had: nothing reads.
  bool ready() const { return buffer_ != nullptr; }
  // True for a file read by positions: start() and size() tell its part.
  bool positioned() const { return positioned_; }
  std::uint64_t start() const { return start_; }
  std::uint64_t size() const { return size_; }

  // Fills the line with the next record, padded with blanks.
  //   returns false at the end, or on a read error, which counts as the end
  [[nodiscard]] bool read(LineBuffer& line);

  // True when a read by positions got fewer bytes than the file had when
  // the reader was made: the file was cut short, or a read failed.
  bool cut_short() const { return cut_short_; }

  // Starts again at the first record (a stream that cannot be positioned
  // goes on where it is, as a rewind of it does).
  void rewind();

 private:
  bool refill();

  std::FILE* file_;
  bool positioned_ = false;
  std::uint64_t start_ = 0, size_ = 0;
  std::uint64_t read_ = 0;  // bytes read from start_ (positioned)
  char* buffer_ = nullptr;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of the buffer
  bool ended_ = false;
  bool cut_short_ = false;
  RecordSplitter splitter_;
};

#endif  // DCR_MATCHING_INPUT_RECORDS_H_
