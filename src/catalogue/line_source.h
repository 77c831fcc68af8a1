// The lines of a catalogue file, of any length.
#ifndef DCR_CATALOGUE_LINE_SOURCE_H_
#define DCR_CATALOGUE_LINE_SOURCE_H_

#include <cstdio>
#include <memory>
#include <string>

// Reads a file opened in binary mode line by line.
//   - a line ends at LF; CRs at either end of it are not part of it, so
//     lines may end with LF, CR LF or, as in GMN's summaries, LF then CR
//   - a last line without LF is still a line
//   - a UTF-8 byte-order mark at the start of the file is dropped
class LineSource {
 public:
  explicit LineSource(std::FILE* file);

  // Fills *line with the next line.
  //   returns false at the end of the file or on a read error (failed())
  [[nodiscard]] bool next(std::string* line);

  // The 1-based number of the line last read.
  long line_number() const { return line_number_; }

  // True when reading the file failed.
  bool failed() const { return failed_; }

 private:
  bool refill();

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of the buffer
  bool ended_ = false;
  bool failed_ = false;
  long line_number_ = 0;
};

#endif  // DCR_CATALOGUE_LINE_SOURCE_H_
