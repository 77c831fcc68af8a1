#include "catalogue/cams_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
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
  ReadOutcome outcome;
  outcome.line = line_number;
  if (recognised_) read_row(line, &outcome);
  out->push_back(std::move(outcome));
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
  auto sigma_after = [&](int column) {
    return column >= 0 && std::size_t(column) + 1 < columns.size() &&
                   columns[std::size_t(column) + 1] == "+/-"
               ? column + 1
               : -1;
  };
  const int required[] = {
      date_ = find({"date"}), time_ = find({"time"}), q_ = find({"q"}),
      e_ = find({"e"}),       incl_ = find({"i"}),    arg_peri_ = find({"w"}),
      node_ = find({"node"}),
  };
  if (std::find(std::begin(required), std::end(required), -1) !=
      std::end(required))
    return;
  number_ = 0;
  a_ = find({"a"});
  ra_ = find({"rageo", "rag", "ra"});
  dec_ = find({"decgeo", "decg", "dec"});
  vg_ = find({"vgeo", "vg"});
  sigma_ra_ = sigma_after(ra_);
  sigma_dec_ = sigma_after(dec_);
  fields_needed_ = std::size_t(std::max(
      {*std::max_element(std::begin(required), std::end(required)), a_, ra_,
       dec_, vg_, sigma_ra_, sigma_dec_})) + 1;
  recognised_ = true;
}

void CamsReader::read_row(std::string_view line, ReadOutcome* outcome) const {
  std::vector<std::string> fields;
  if (!split_csv_row(line, &fields) || fields.size() < fields_needed_) return;
  auto field = [&](int index) -> std::string_view {
    return index >= 0 ? std::string_view(fields[std::size_t(index)])
                      : std::string_view();
  };
  CatalogueRecord& record = outcome->record;
  RecordValues values;

  const std::string_view number = trim(field(number_));
  long long cams_number = 0;
  if (number.empty())
    values.fail(SkipReason::Missing);
  else if (!read_whole_number(number, &cams_number) || cams_number < 0)
    values.fail(SkipReason::NotANumber);
  char id[8];
  std::snprintf(id, sizeof id, "C%05lld", cams_number % 100000);
  record.id = id;
  record.source_id = number;

  if (trim(field(date_)).empty() || trim(field(time_)).empty())
    values.fail(SkipReason::Missing);
  else if (!read_us_date(field(date_), &record.when) ||
           !read_clock(field(time_), &record.when))
    values.fail(SkipReason::NotANumber);

  record.ra = values.optional(field(ra_));
  record.dec = values.optional(field(dec_));
  const std::optional<double> sigma_ra = values.optional(field(sigma_ra_));
  const std::optional<double> sigma_dec = values.optional(field(sigma_dec_));
  record.sd = radiant_sd(sigma_ra, sigma_dec, record.dec);
  record.vg = values.optional(field(vg_));
  record.a = values.optional(field(a_));
  if (record.a == kHyperbolicMark) record.a.reset();
  record.q = values.required(field(q_));
  record.e = values.required(field(e_));
  record.incl = values.required(field(incl_));
  record.arg_peri = values.required(field(arg_peri_));
  record.node = values.required(field(node_));
  outcome->ok = values.ok();
  outcome->reason = values.reason();
}
