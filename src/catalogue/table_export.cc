#include "catalogue/table_export.h"

#include <array>
#include <string_view>

#include "catalogue/field_text.h"
#include "catalogue/table_line.h"
#include "platform/text_encoding.h"
#include "table/line_format.h"

namespace {

// The criteria's columns, one per row of criteria/criterion_table.h in its
// order, from kCriterion on.
enum Column : int {
  kLine, kBlock, kRole, kId, kDate, kTime, kRa, kDec, kSd, kVg, kA,
  kCriterion,
  kE = kCriterion + int(kCriterionCount), kQ, kArgPeri, kNode, kIncl,
  kColumnCount,
};

// The header row, made as the program compiles: the columns before the
// criteria, a column for each criterion by its name, the elements.
constexpr std::string_view kHeaderStart =
    "line,block,role,id,date,time,ra,dec,sd,vg,a";
constexpr std::string_view kHeaderEnd = ",e,q,arg_peri,node,incl";
constexpr std::size_t header_length() {
  std::size_t n = kHeaderStart.size() + kHeaderEnd.size();
  for (const CriterionRow& row : kCriteria) n += 1 + row.name.size();
  return n;
}
constexpr auto kHeaderBytes = [] {
  std::array<char, header_length()> bytes{};
  std::size_t at = 0;
  const auto put = [&bytes, &at](std::string_view text) {
    for (const char c : text) bytes[at++] = c;
  };
  put(kHeaderStart);
  for (const CriterionRow& row : kCriteria) {
    put(",");
    put(row.name);
  }
  put(kHeaderEnd);
  return bytes;
}();

// The criterion of a label, or nothing.
std::optional<CriterionId> labelled(std::string_view label) {
  for (const CriterionRow& row : kCriteria)
    if (row.label == label) return row.id;
  return std::nullopt;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<CriterionMode> label_line_mode(const LineBuffer& line) {
  const std::string_view second =
      columns(line, kSecondValueColumn, kValueWidth);
  if (!is_blank(columns(line, 1, kFirstValueColumn - 1)) ||
      line[kSecondValueColumn - 2] != ' ' ||
      !is_blank(columns(line, kSecondValueColumn + kValueWidth,
                        kLineLength - kSecondValueColumn - kValueWidth + 1)))
    return std::nullopt;
  const std::optional<CriterionId> first =
      labelled(columns(line, kFirstValueColumn, kValueWidth));
  if (!first) return std::nullopt;
  if (is_blank(second)) return mode_of(*first);
  const std::optional<CriterionId> other = labelled(second);
  if (!other) return std::nullopt;
  return mode_of(*first, *other);
}

const std::string_view kCsvHeader(kHeaderBytes.data(), kHeaderBytes.size());

namespace {

bool is_empty(const LineBuffer& line) {
  return is_blank(std::string_view(line.data(), line.size()));
}

bool all_digits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty for "-", asterisks and blanks.
bool is_empty_value(std::string_view text) {
  return text.empty() || text == "-" ||
         text.find_first_not_of('*') == std::string_view::npos;
}

// A number cell: as it stands, with 0 before a leading point.
std::string number_cell(std::string_view field) {
  const std::string_view text = trim(field);
  double ignored = 0;
  if (is_empty_value(text)) return {};
  if (read_number(text, &ignored) != NumberRead::Number) return text_cell(text);
  std::string cell(text);
  const std::size_t digits = cell.find_first_not_of("+-");
  if (digits < cell.size() && cell[digits] == '.') cell.insert(digits, "0");
  return cell;
}

// YYYYMMDD -> YYYY-MM-DD
std::string date_cell(std::string_view field) {
  const std::string_view text = trim(field);
  if (is_empty_value(text)) return {};
  if (text.size() != 8 || !all_digits(text)) return text_cell(text);
  return std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) +
         "-" + std::string(text.substr(6, 2));
}

// hhmmss -> hh:mm:ss
std::string time_cell(std::string_view field) {
  const std::string_view text = trim(field);
  if (is_empty_value(text)) return {};
  if (text.size() != 6 || !all_digits(text)) return text_cell(text);
  return std::string(text.substr(0, 2)) + ":" + std::string(text.substr(2, 2)) +
         ":" + std::string(text.substr(4, 2));
}

}  // namespace

std::string text_cell(std::string_view text) {
  // A control byte no spreadsheet shows, and none ends a row early.
  std::string utf8 = cp932_to_utf8(visible_text(text));
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  for (const char c : utf8) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::optional<TableKind> find_table_kind(RecordReader& table,
                                         bool* has_orbit_line,
                                         std::vector<LineBuffer>* kept) {
  *has_orbit_line = false;
  LineBuffer line;
  int empty_lines = 0;
  while (table.read(line)) {
    if (kept != nullptr) kept->push_back(line);
    if (classify_line(line) == LineKind::Orbit) {
      *has_orbit_line = true;
      LineBuffer next;
      const bool more = table.read(next);
      if (more && kept != nullptr) kept->push_back(next);
      if (more && label_line_mode(next)) return TableKind::Annotated;
      if (empty_lines >= 2) return TableKind::TwoFile;
      return std::nullopt;
    }
    empty_lines = is_empty(line) ? empty_lines + 1 : 0;
  }
  return std::nullopt;
}

std::optional<std::string> CsvExport::take(const LineBuffer& line) {
  ++line_number_;
  const int empty_before = empty_lines_;
  empty_lines_ = is_empty(line) ? empty_lines_ + 1 : 0;
  int directive = 0;
  const LineKind kind = classify_line(line, &directive);
  if (kind == LineKind::Directive) {
    mode_ = kDirectives[directive].mode;
    in_block_ = false;
  }
  if (kind == LineKind::Other && kind_ == TableKind::Annotated &&
      after_reference_) {
    // The label line after a reference names the criteria of its block.
    if (const std::optional<CriterionMode> mode = label_line_mode(line))
      mode_ = *mode;
  }
  after_reference_ = false;
  if (kind != LineKind::Orbit) return std::nullopt;

  std::string cells[kColumnCount];
  const std::string id = text_cell(trim(columns(line, kIdColumn, kIdWidth)));
  const bool starts_block =
      !in_block_ || (kind_ == TableKind::TwoFile && empty_before >= 2);
  if (starts_block) {
    block_ = id;
    in_block_ = true;
  }
  cells[kLine] = std::to_string(line_number_);
  cells[kBlock] = block_;
  cells[kId] = id;
  cells[kDate] = date_cell(columns(line, 8, 8));
  cells[kTime] = time_cell(columns(line, 17, 6));
  cells[kRa] = number_cell(columns(line, 24, 5));
  cells[kDec] = number_cell(columns(line, 30, 5));
  cells[kSd] = number_cell(columns(line, 36, 3));
  const std::string first = number_cell(columns(line, kFirstValueColumn, kValueWidth));
  // a: columns 44-48, of which 45-48 take the second value
  const std::string second = number_cell(columns(line, kSecondValueColumn - 1, kValueWidth + 1));
  if (starts_block) {
    cells[kRole] = kind_ == TableKind::TwoFile ? "parent" : "reference";
    cells[kVg] = first;
    cells[kA] = second;
    after_reference_ = true;
  } else {
    cells[kRole] = "compared";
    cells[kCriterion + int(mode_.first)] = first;
    if (mode_.has_second())
      cells[kCriterion + int(mode_.second)] = second;
    else
      cells[kA] = second;
  }
  for (int element = 0; element < 5; ++element)
    cells[kE + element] =
        number_cell(columns(line, kElementColumn + element * kElementWidth,
                            kElementWidth));
  std::string row;
  for (int c = 0; c < kColumnCount; ++c) {
    if (c > 0) row.push_back(',');
    row += cells[c];
  }
  return row;
}
