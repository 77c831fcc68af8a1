/*
 * Builds each CSV row in row_, with open_cell putting a comma before every cell but the first.
 * end_row then either hands the row to the RecordWriter as one record or, for a writer without a
 * file, appends it and CR LF to held_, and clears the row for the next one.
 */
#include "members/csv_writer.h"

#include <charconv>
#include <cmath>

#include "catalogue/table_export.h"

namespace {

bool needs_quotes(std::string_view text) {
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

void append_cell(std::string_view text, std::string* row) {
  if (!needs_quotes(text)) {
    row->append(text);
    return;
  }
  row->push_back('"');
  for (const char c : text) {
    // Inside a quoted cell each double quote is written twice, so the text a"b becomes "a""b".
    if (c == '"') row->push_back('"');
    row->push_back(c);
  }
  row->push_back('"');
}

}  // namespace

void CsvWriter::header(std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) text(name);
  end_row();
}

void CsvWriter::text(std::string_view cell) {
  open_cell();
  append_cell(cell, &row_);
}

void CsvWriter::cp932_text(std::string_view cell) {
  open_cell();
  row_ += text_cell(cell);
}

template <typename Number>
void CsvWriter::shortest(Number value) {
  // The cell is opened before the finite check, so a NaN or an infinity still takes its place as
  // an empty cell and the columns stay aligned.
  open_cell();
  if (!std::isfinite(value)) return;
  char digits[64];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error == std::errc()) row_.append(digits, end);
}

void CsvWriter::number(float value) { shortest(value); }
void CsvWriter::number(double value) { shortest(value); }

void CsvWriter::whole(std::int64_t value) {
  open_cell();
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error == std::errc()) row_.append(digits, end);
}

void CsvWriter::end_row() {
  if (to_file_) {
    records_.write_record(row_.data(), row_.size());
  } else {
    held_ += row_;
    held_ += "\r\n";
  }
  row_.clear();
  cells_ = 0;
}
