// The lines of a catalogue file, up to a length far beyond any catalogue's.
#ifndef DCR_CATALOGUE_LINE_SOURCE_H_
#define DCR_CATALOGUE_LINE_SOURCE_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// The longest line a catalogue may have: 1 MiB, over a thousand times the
// longest line of the catalogues as published (928 bytes, a row of a GMN
// summary). Splitting a line into its fields takes up to some 50 times the
// line; a longer line is refused before it is held whole.
inline constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

// Reads a file opened in binary mode line by line.
//   - a line ends at LF; CRs at either end of it are not part of it, so
//     lines may end with LF, CR LF or, as in GMN's summaries, LF then CR
//   - a last line without LF is still a line
//   - a UTF-8 byte-order mark at the start of the file is dropped
//   - a line of more than `max_line` bytes before its LF ends the reading
//     (too_long())
class LineSource {
 public:
  // `max_line`: the longest line taken (the fuzz targets take short ones).
  explicit LineSource(std::FILE* file, std::size_t max_line = kMaxLineBytes);

  // Fills *line with the next line.
  //   returns false at the end of the file, on a read error (failed()) or
  //   at a line that is too long (too_long()), and on every call after
  [[nodiscard]] bool next(std::string* line);

  // The 1-based number of the line last read (or refused as too long).
  long line_number() const { return line_number_; }

  // True when reading the file failed.
  bool failed() const { return failed_; }

  // True when the reading ended at a line longer than the longest taken:
  // line line_number().
  bool too_long() const { return too_long_; }

 private:
  bool refill();

  std::FILE* file_;
  std::size_t max_line_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of the buffer
  bool ended_ = false;
  bool failed_ = false;
  bool too_long_ = false;
  long line_number_ = 0;
};

#endif  // DCR_CATALOGUE_LINE_SOURCE_H_
