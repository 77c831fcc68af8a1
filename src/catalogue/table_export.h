// The orbit lines of a table the tool wrote, as CSV rows: what the export
// command writes.
//
// Which lines form a block, and what the VG and a columns hold, depends on
// the kind of table:
//   .DCR (single-file run)   a block starts at its reference: the first
//                            orbit line of the file or after a ZEMLO line;
//                            a label line follows every reference
//   KIDO-DCR.out (two-file)  a block starts at its parent: the orbit line
//                            after two empty lines (or after a ZEMLO line)
// On the other orbit lines of a block ("compared") columns 40-43 and 45-48
// hold the values of the block's criteria, written under their names
// (criteria/criterion_table.h): those of the mode of the last ZEMLO line
//   mode      ZEMLO  ZEMLO=D  ZEMLO=D'  ZEMLO=D'10   ZEMLO=S
//   40-43     d      d        d_prime   d            d
//   45-48     d_prime  (a)    (a)       d_prime10    s
// or, in a .DCR, those its label line after the reference names (any pair
// dcr annotate --criterion chose). A mode of one criterion keeps the
// table's a in columns 45-48.
//
// CSV columns (RFC 4180, UTF-8, CR LF, a header row):
//   line        the line number in the table
//   block       the ID of the block's reference or parent
//   role        reference, parent or compared
//   id          the ID (columns 1-6)
//   date, time  YYYY-MM-DD and hh:mm:ss (columns 8-15, 17-22)
//   ra, dec, sd, vg, a
//   d, d_prime, d_prime10, s  (the name of each criterion, in the order of
//                              its table)
//   e, q, arg_peri, node, incl
// A cell is empty for "-", for asterisks (a value too large for its
// columns) and for what the line does not hold. Numbers are written as they
// stand, with a 0 before a leading point (".4" -> 0.4); text that is not of
// the column's form is written as it stands. IDs and such text are
// converted from code page 932 to UTF-8.
#ifndef DCR_CATALOGUE_TABLE_EXPORT_H_
#define DCR_CATALOGUE_TABLE_EXPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "criteria/criterion_table.h"
#include "orbit_types.h"
#include "table/record_io.h"

enum class TableKind {
  Annotated,  // a .DCR
  TwoFile,    // a KIDO-DCR.out
};

// The kind of a table, from its first orbit line: followed by a label line
// in a .DCR, preceded by two empty lines in a KIDO-DCR.out.
//   returns no kind when the table has no orbit line, or when its first
//   orbit line shows neither (a table the tool did not write)
// Reads the table to its second orbit line at most; the caller rewinds it,
// or, for a stream that cannot be rewound (standard input), has the lines
// read kept in *kept.
std::optional<TableKind> find_table_kind(RecordReader& table,
                                         bool* has_orbit_line,
                                         std::vector<LineBuffer>* kept = nullptr);

// A CSV cell of code page 932 text as it stands: the text in UTF-8, its
// control bytes made "?", quoted (RFC 4180) when it holds a comma or a
// double quote.
std::string text_cell(std::string_view text);

// The CSV header row, without its line end.
extern const std::string_view kCsvHeader;

// The mode a label line names: blank but for the label of a criterion in
// columns 40-43 and of another, or blanks, in 45-48 (the line dcr writes
// after a reference of a .DCR); nothing for any other line.
std::optional<CriterionMode> label_line_mode(const LineBuffer& line);

// Turns the lines of a table, one after the other, into CSV rows.
class CsvExport {
 public:
  explicit CsvExport(TableKind kind) : kind_(kind) {}

  // Takes the next line of the table.
  //   returns the CSV row of an orbit line, without its line end; nothing
  //   for the other lines
  std::optional<std::string> take(const LineBuffer& line);

 private:
  TableKind kind_;
  CriterionMode mode_ = kDefaultMode;
  bool after_reference_ = false;  // the line before was a reference
  bool in_block_ = false;
  int empty_lines_ = 0;  // empty lines right before this one
  long line_number_ = 0;
  std::string block_;
};

#endif  // DCR_CATALOGUE_TABLE_EXPORT_H_
