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
// Rows may be formatted on other threads, each into a CsvWriter of its own
// without a file (CsvWriter rows(nullptr)), and written in their order with
// csv.write_rows(rows.rows()).
#ifndef DCR_MEMBERS_CSV_WRITER_H_
#define DCR_MEMBERS_CSV_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "table/record_io.h"

class CsvWriter {
 public:
  // file: binary FILE*, at its start; nullptr: the rows are held, for
  // rows()
  explicit CsvWriter(std::FILE* file) : records_(file), to_file_(file != nullptr) {}
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // One header row of the names, in order.
  void header(std::initializer_list<std::string_view> names);

  // A cell of UTF-8 text, quoted when it holds a comma, a double quote, a
  // CR or an LF (a double quote doubled).
  void text(std::string_view cell);
  // A cell of code page 932 text (a table's ID), in UTF-8, as dcr export
  // writes it (catalogue/table_export.h, text_cell).
  void cp932_text(std::string_view cell);
  void number(float value);
  void number(double value);
  void whole(std::int64_t value);
  void empty() { open_cell(); }

  // Ends the row with CR LF.
  void end_row();

  // The rows held, each ended by CR LF (a writer without a file).
  const std::string& rows() const { return held_; }
  // Writes rows that another writer held.
  void write_rows(std::string_view rows) {
    records_.write_formatted(rows.data(), rows.size());
  }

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
  bool to_file_;
  std::string held_;  // without a file
  std::string row_;
  int cells_ = 0;
};

#endif  // DCR_MEMBERS_CSV_WRITER_H_
