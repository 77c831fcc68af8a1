#include "catalogue/gmn_reader.h"

#include <algorithm>

#include "catalogue/field_text.h"

namespace {


// The line without its "#".
std::string_view header_text(std::string_view line) { return line.substr(1); }

// The ruler under the names: dashes, with ";" and blanks between them.
bool is_ruler(std::string_view text) {
  return text.find('-') != std::string_view::npos &&
         text.find_first_not_of("-; \t") == std::string_view::npos;
}

}  // namespace

void GmnReader::feed(std::string_view line, long line_number,
                     std::vector<ReadOutcome>* out) {
  if (trim(line).empty()) return;
  if (line.front() == '#') {
    const std::string_view text = header_text(line);
    if (is_ruler(text)) {
      if (!recognised_) read_header(text);
    } else {
      names_[0] = names_[1];
      names_[1] = text;
    }
    return;
  }
  out->push_back(row_outcome(line_number, recognised_,
                             [&](ReadOutcome* outcome) { read_row(line, outcome); }));
}

void GmnReader::read_header(std::string_view ruler) {
  const std::vector<std::string_view> first = split_fields(names_[0], ';');
  const std::vector<std::string_view> second = split_fields(names_[1], ';');
  const std::size_t count = split_fields(ruler, ';').size();
  if (first.size() != count || second.size() != count) return;
  std::vector<std::string> names;
  names.reserve(count);
  for (const std::string_view name : first) names.emplace_back(trim(name));
  // The index of the field named so (and so on the second line, when given).
  auto find = [&](std::string_view name, std::string_view unit = {}) {
    for (std::size_t i = 0; i < count; ++i)
      if (names[i] == name && (unit.empty() || trim(second[i]) == unit))
        return int(i);
    return -1;
  };
  id_ = find("Unique trajectory", "identifier");
  time_ = find("Beginning", "UTC Time");
  shower_ = find("IAU", "code");
  columns_.ra = find("RAgeo");
  columns_.dec = find("DECgeo");
  columns_.vg = find("Vgeo");
  columns_.a = find("a");
  columns_.e = find("e");
  columns_.q = find("q");
  columns_.incl = find("i");
  columns_.arg_peri = find("peri");
  columns_.node = find("node");
  columns_.find_sigmas(names);
  recognised_ = std::min({id_, time_, columns_.ra, columns_.dec, columns_.vg,
                          columns_.a}) >= 0 &&
                columns_.has_elements();
  fields_needed_ = columns_.fields_needed({id_, time_});
}

void GmnReader::read_row(std::string_view line, ReadOutcome* outcome) const {
  const std::vector<std::string_view> fields = split_fields(line, ';');
  if (fields.size() < fields_needed_) return;  // Malformed
  CatalogueRecord& record = outcome->record;
  RecordValues values;

  const std::string_view identifier = trim(fields[std::size_t(id_)]);
  if (identifier.empty()) values.fail(SkipReason::Missing);
  record.source_id = identifier;
  record.id = "G";
  record.id += identifier.substr(identifier.size() -
                                 std::min<std::size_t>(identifier.size(), 5));

  // "2018-12-10 01:06:56.588151"
  const std::string_view time = trim(fields[std::size_t(time_)]);
  const std::size_t blank = time.find(' ');
  if (time.empty()) {
    values.fail(SkipReason::Missing);
  } else if (blank == std::string_view::npos ||
             !read_iso_date(time.substr(0, blank), &record.when) ||
             !read_clock(time.substr(blank + 1), &record.when)) {
    values.fail(SkipReason::NotANumber);
  }

  // "..." for a meteor of no shower
  if (shower_ >= 0 && std::size_t(shower_) < fields.size()) {
    const std::string_view code = trim(fields[std::size_t(shower_)]);
    if (code.find_first_not_of('.') != std::string_view::npos)
      record.source_shower = code;
  }

  read_orbit_columns(columns_, fields, &values, &record);
  outcome->ok = values.ok();
  outcome->reason = values.reason();
}
