#include "catalogue/cams_reader.h"

#include <cstdio>
#include <string>

#include "catalogue/field_text.h"

namespace {

constexpr double kHyperbolicMark = 999.0;

// The name in lower case without blanks.
std::string normalised(std::string_view name) {
  std::string text;
  for (const char c : name) {
    if (c == ' ' || c == '\t') continue;
    text.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  }
  return text;
}

// True when the column is named `base`, alone or with a unit "(...)".
bool names(const std::string& column, std::string_view base) {
  if (!column.starts_with(base)) return false;
  const std::string_view rest = std::string_view(column).substr(base.size());
  return rest.empty() || (rest.front() == '(' && rest.back() == ')');
}

}  // namespace

void CamsReader::feed(std::string_view line, long line_number,
                      std::vector<ReadOutcome>* out) {
  if (trim(line).empty()) return;
  if (!header_seen_) {
    header_seen_ = true;
    read_header(line);
    return;
  }
  out->push_back(row_outcome(line_number, recognised_,
                             [&](ReadOutcome* outcome) { read_row(line, outcome); }));
}

void CamsReader::read_header(std::string_view line) {
  std::vector<std::string> cells;
  if (!split_csv_row(line, &cells)) return;
  std::vector<std::string> columns;
  columns.reserve(cells.size());
  for (const std::string& cell : cells) columns.push_back(normalised(cell));
  if (columns.empty() || !columns.front().starts_with("cams")) return;
  auto find = [&](std::initializer_list<std::string_view> bases) {
    for (const std::string_view base : bases)
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (names(columns[i], base)) return int(i);
    return -1;
  };
  date_ = find({"date"});
  time_ = find({"time"});
  shower_ = find({"iau", "iauno", "iaunumber", "shower", "showerno",
                  "showernumber"});
  columns_.q = find({"q"});
  columns_.e = find({"e"});
  columns_.incl = find({"i"});
  columns_.arg_peri = find({"w"});
  columns_.node = find({"node"});
  columns_.a = find({"a"});
  columns_.ra = find({"rageo", "rag", "ra"});
  columns_.dec = find({"decgeo", "decg", "dec"});
  columns_.vg = find({"vgeo", "vg"});
  columns_.find_sigmas(columns);
  recognised_ = date_ >= 0 && time_ >= 0 && columns_.has_elements();
  fields_needed_ = columns_.fields_needed({number_, date_, time_});
}

void CamsReader::read_row(std::string_view line, ReadOutcome* outcome) const {
  std::vector<std::string> cells;
  if (!split_csv_row(line, &cells) || cells.size() < fields_needed_) return;
  const std::vector<std::string_view> fields(cells.begin(), cells.end());
  CatalogueRecord& record = outcome->record;
  RecordValues values;

  const std::string_view number = trim(fields[std::size_t(number_)]);
  long long cams_number = 0;
  if (number.empty())
    values.fail(SkipReason::Missing);
  else if (!read_whole_number(number, &cams_number) || cams_number < 0)
    values.fail(SkipReason::NotANumber);
  char id[8];
  std::snprintf(id, sizeof id, "C%05lld", cams_number % 100000);
  record.id = id;
  record.source_id = number;

  const std::string_view date = fields[std::size_t(date_)];
  const std::string_view time = fields[std::size_t(time_)];
  if (trim(date).empty() || trim(time).empty())
    values.fail(SkipReason::Missing);
  else if (!read_us_date(date, &record.when) || !read_clock(time, &record.when))
    values.fail(SkipReason::NotANumber);

  if (shower_ >= 0 && std::size_t(shower_) < fields.size())
    record.source_shower = trim(fields[std::size_t(shower_)]);

  read_orbit_columns(columns_, fields, &values, &record);
  if (record.a == kHyperbolicMark) record.a.reset();
  outcome->ok = values.ok();
  outcome->reason = values.reason();
}
