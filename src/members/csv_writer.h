// CSV files as spreadsheets, pandas and R read them: UTF-8, RFC 4180, CR LF,
// one header row, no byte-order mark. A row is built cell by cell and
// written as one record through a RecordWriter (table/record_io.h), so a
// file of millions of rows goes out in large writes.
//
// Numbers are written shortest-exact (std::to_chars without a precision):
// the fewest digits that read back as the same float or double, the same on
// every platform; a NaN or an infinity is an empty cell.
//
// Use:
//   CsvWriter csv(file);                  // binary FILE*, at its start
//   csv.text("parent"); csv.text("d"); csv.end_row();
//   csv.text(id); csv.number(0.0734f); csv.end_row();
//   if (!csv.flush()) ...                 // a write failed
#ifndef DCR_MEMBERS_CSV_WRITER_H_
#define DCR_MEMBERS_CSV_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "table/record_io.h"

class CsvWriter {
 public:
  explicit CsvWriter(std::FILE* file) : records_(file) {}
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // One header row of the names, in order.
  void header(std::initializer_list<std::string_view> names);

  // A cell of UTF-8 text, quoted when it holds a comma, a double quote, a
  // CR or an LF (a double quote doubled).
  void text(std::string_view cell);
  // A cell of code page 932 text (a table's ID), in UTF-8.
  void cp932_text(std::string_view cell);
  void number(float value);
  void number(double value);
  void whole(std::int64_t value);
  void empty() { open_cell(); }

  // Ends the row with CR LF.
  void end_row();

  // Hands everything to the file and flushes it.
  //   returns false when any write so far has failed
  [[nodiscard]] bool flush() { return records_.flush(); }
  bool failed() const { return records_.failed(); }

 private:
  void open_cell() {
    if (cells_++ > 0) row_ += ',';
  }
  template <typename Number>
  void shortest(Number value);

  RecordWriter records_;
  std::string row_;
  int cells_ = 0;
};

// A cell's text as CSV writes it (quoted when needed), for rows built
// elsewhere.
std::string csv_cell(std::string_view text);

#endif  // DCR_MEMBERS_CSV_WRITER_H_
