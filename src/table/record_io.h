// Records of the orbit tables as raw bytes: the reader's LF, CR LF and Ctrl-Z
// rules, and a writer that ends every record with CR LF.
#ifndef DCR_TABLE_RECORD_IO_H_
#define DCR_TABLE_RECORD_IO_H_

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "orbit_types.h"
#include "table/line_format.h"

// The records of an orbit table, as bytes:
//   - a record ends at LF; a CR right before the LF is not part of it, a CR
//     elsewhere is an ordinary byte
//   - a Ctrl-Z byte (1A) ends the record and the file
//   - a last record without a line end is still a record; a CR as its last
//     byte is dropped, and so is a tail holding nothing else
// However long a record is, only its first 89 bytes are kept.
//
// RecordSplitter applies these rules to bytes in memory, one span after
// another: the stream reader below splits each piece it reads through it,
// the orbit list loader the whole list (matching/orbit_list.h).
class RecordSplitter {
 public:
  // A record: its first bytes and how many of them it keeps (at most 89).
  struct Record {
    const char* bytes;   // its first byte
    std::size_t length;  // without the CR of a CR LF, cut at 89
    bool held;           // the record began in an earlier span: its bytes
                         // are held here (89 of them readable), not in the
                         // span
  };

  // The end of the data among the n bytes: the first Ctrl-Z, or n.
  static std::size_t data_end(const char* bytes, std::size_t n);

  // Takes the next record that ends in span[*at, end), together with what
  // earlier spans held of it.
  //   returns true, *at past its LF; false when no LF is left: the bytes
  //   from *at on begin the next record (held here), and *at becomes end
  [[nodiscard]] bool next(const char* span, std::size_t* at, std::size_t end,
                          Record* record);

  // At the end of the data: the record after the last LF, when it keeps a
  // byte. Starts afresh.
  [[nodiscard]] bool finish(Record* record);

  // Fills the line with the record, padded with blanks. `readable_end` is
  // where the bytes that may be read after the record's start end (a held
  // record has 89 of them).
  static void to_line(const Record& record, const char* readable_end,
                      LineBuffer& line);

 private:
  // next() for a record that began in an earlier span, or runs past this
  // one.
  bool next_across(const char* span, std::size_t* at, std::size_t end,
                   const char* lf, Record* record);
  void hold(const char* bytes, std::size_t n);
  std::size_t kept(std::size_t n, char last) const {
    // The CR of a CR LF, or a CR as the very last byte of the data.
    if (n > 0 && last == '\r') --n;
    return n < held_.size() ? n : held_.size();
  }

  LineBuffer held_;           // the first bytes of a record begun earlier
  std::size_t held_size_ = 0;  // all of its bytes so far
  char held_last_ = 0;         // the last of them
};

inline bool RecordSplitter::next(const char* span, std::size_t* at,
                                 std::size_t end, Record* record) {
  // The usual record: whole in the span, nothing held before it.
  const char* from = span + *at;
  const char* lf =
      static_cast<const char*>(std::memchr(from, '\n', end - *at));
  if (lf == nullptr || held_size_ != 0)
    return next_across(span, at, end, lf, record);
  const std::size_t n = std::size_t(lf - from);
  *at += n + 1;
  *record = {from, kept(n, n > 0 ? lf[-1] : '\0'), false};
  return true;
}

inline void RecordSplitter::to_line(const Record& record,
                                    const char* readable_end,
                                    LineBuffer& line) {
  // A line's worth of bytes from the record's start (in the buffer before
  // the data's end, or held by the splitter): copying a fixed 89 bytes and
  // blanking what follows the record is much faster than copying a length
  // known only at run time.
  if (record.held || readable_end - record.bytes >= std::ptrdiff_t(line.size()))
    std::memcpy(line.data(), record.bytes, line.size());
  else
    std::memcpy(line.data(), record.bytes, record.length);
  std::memset(line.data() + record.length, ' ', line.size() - record.length);
}

// Reads the records of a file opened in binary mode.
class RecordReader {
 public:
  // Reads the file in pieces of buffer_size bytes (small ones only to test
  // records that straddle two pieces).
  explicit RecordReader(std::FILE* file,
                        std::size_t buffer_size = kDefaultBufferSize);

  // False when the memory for the buffer could not be had: nothing reads.
  bool ready() const { return buffer_ != nullptr; }

  // Fills the line with the next record, padded with blanks.
  //   returns false at the end of the file, or on a read error, which counts
  //   as its end
  [[nodiscard]] bool read(LineBuffer& line);

  // Starts again at the first record.
  void rewind();

  static constexpr std::size_t kDefaultBufferSize = std::size_t(1) << 16;

 private:
  bool refill();

  std::FILE* file_;
  std::size_t buffer_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of the buffer
  bool ended_ = false;  // nothing follows the buffer: end of file, a read
                        // error, or a Ctrl-Z, where the buffer was cut
  RecordSplitter splitter_;
};

// Writes records to a file opened in binary mode, in blocks of 64 KiB
// (kBlockSize) at offsets that are multiples of it, each handed to the file
// as soon as its last byte has been given, the rest at flush(). A failed
// write is remembered; nothing is written after it.
//
// Records come one at a time (write_record), or many at once, formatted
// elsewhere (write_formatted, from a RecordBuffer): either way the blocks
// are the same, and so is the moment a failure shows. failed() turns true
// once the last byte of the block that failed has been given, whichever
// call gave it; a run that tests failed() after each of its lines ends at
// the same line whichever call it writes with. The blocks are a rule of
// the writer, not of the system calls: write_formatted hands all the whole
// blocks it completes to the file with one call.
class RecordWriter {
 public:
  explicit RecordWriter(std::FILE* file);
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // False when the memory for the buffer could not be had: every write
  // then fails.
  bool ready() const { return buffer_ != nullptr; }

  // Writes bytes as one record followed by CR LF.
  void write_record(const char* bytes, std::size_t length) {
    if (!failed_ && used_ + length + 2 < kBlockSize) {
      std::memcpy(buffer_.get() + used_, bytes, length);
      used_ += length;
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      return;
    }
    write_formatted(bytes, length);
    write_formatted("\r\n", 2);
  }

  // Writes n bytes that hold records with their line ends already.
  void write_formatted(const char* bytes, std::size_t n);

  // Hands everything buffered to the file and flushes it.
  //   returns false when any write so far has failed
  [[nodiscard]] bool flush();

  // True when a write has failed.
  bool failed() const { return failed_; }

  static constexpr std::size_t kBlockSize = std::size_t(1) << 16;

 private:
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // the block begun, kBlockSize bytes
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Records formatted in memory, each followed by CR LF, for a RecordWriter
// to take as they stand (write_formatted): a thread formats, another
// writes. The memory is the caller's.
class RecordBuffer {
 public:
  RecordBuffer(char* bytes, std::size_t capacity)
      : bytes_(bytes), capacity_(capacity) {}

  // Writes bytes as one record followed by CR LF.
  // REQUIRES: room() >= length + 2
  void write_record(const char* bytes, std::size_t length) {
    std::memcpy(bytes_ + size_, bytes, length);
    size_ += length;
    bytes_[size_++] = '\r';
    bytes_[size_++] = '\n';
  }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  std::size_t room() const { return capacity_ - size_; }
  void clear() { size_ = 0; }

 private:
  char* bytes_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// Writes the line without its trailing blanks as one record; a blank line
// gives an empty record. Output: RecordWriter or RecordBuffer.
template <class Output>
void write_trimmed(const LineBuffer& line, Output& output) {
  output.write_record(line.data(), std::size_t(trimmed_length(line)));
}
// The same when trimmed_length(line) is known already: `length`.
template <class Output>
void write_trimmed(const LineBuffer& line, int length, Output& output) {
  output.write_record(line.data(), std::size_t(length));
}

#endif  // DCR_TABLE_RECORD_IO_H_
