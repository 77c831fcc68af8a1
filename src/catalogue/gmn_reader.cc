#include "catalogue/gmn_reader.h"

#include <algorithm>
#include <optional>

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
  ReadOutcome outcome;
  outcome.line = line_number;
  if (recognised_) read_row(line, &outcome);
  out->push_back(std::move(outcome));
}

void GmnReader::read_header(std::string_view ruler) {
  const std::vector<std::string_view> first = split_fields(names_[0], ';');
  const std::vector<std::string_view> second = split_fields(names_[1], ';');
  const std::size_t count = split_fields(ruler, ';').size();
  if (first.size() != count || second.size() != count) return;
  // The index of the field named so (and so on the second line, when given).
  auto find = [&](std::string_view name, std::string_view unit = {}) {
    for (std::size_t i = 0; i < count; ++i)
      if (trim(first[i]) == name && (unit.empty() || trim(second[i]) == unit))
        return int(i);
    return -1;
  };
  auto sigma_after = [&](int field) {
    return field >= 0 && std::size_t(field) + 1 < count &&
                   trim(first[std::size_t(field) + 1]) == "+/-"
               ? field + 1
               : -1;
  };
  const int fields[] = {
      id_ = find("Unique trajectory", "identifier"),
      time_ = find("Beginning", "UTC Time"),
      ra_ = find("RAgeo"),
      dec_ = find("DECgeo"),
      vg_ = find("Vgeo"),
      a_ = find("a"),
      e_ = find("e"),
      q_ = find("q"),
      incl_ = find("i"),
      arg_peri_ = find("peri"),
      node_ = find("node"),
  };
  if (std::find(std::begin(fields), std::end(fields), -1) != std::end(fields))
    return;
  sigma_ra_ = sigma_after(ra_);
  sigma_dec_ = sigma_after(dec_);
  fields_needed_ =
      std::size_t(std::max({*std::max_element(std::begin(fields), std::end(fields)),
                            sigma_ra_, sigma_dec_})) + 1;
  recognised_ = true;
}

void GmnReader::read_row(std::string_view line, ReadOutcome* outcome) const {
  const std::vector<std::string_view> fields = split_fields(line, ';');
  if (fields.size() < fields_needed_) return;  // Malformed
  auto field = [&](int index) { return fields[std::size_t(index)]; };
  CatalogueRecord& record = outcome->record;
  RecordValues values;

  const std::string_view identifier = trim(field(id_));
  if (identifier.empty()) values.fail(SkipReason::Missing);
  record.source_id = identifier;
  record.id = "G";
  record.id += identifier.substr(identifier.size() -
                                 std::min<std::size_t>(identifier.size(), 5));

  // "2018-12-10 01:06:56.588151"
  const std::string_view time = trim(field(time_));
  const std::size_t blank = time.find(' ');
  if (time.empty()) {
    values.fail(SkipReason::Missing);
  } else if (blank == std::string_view::npos ||
             !read_iso_date(time.substr(0, blank), &record.when) ||
             !read_clock(time.substr(blank + 1), &record.when)) {
    values.fail(SkipReason::NotANumber);
  }

  record.ra = values.optional(field(ra_));
  record.dec = values.optional(field(dec_));
  const std::optional<double> sigma_ra =
      sigma_ra_ >= 0 ? values.optional(field(sigma_ra_)) : std::nullopt;
  const std::optional<double> sigma_dec =
      sigma_dec_ >= 0 ? values.optional(field(sigma_dec_)) : std::nullopt;
  record.sd = radiant_sd(sigma_ra, sigma_dec, record.dec);
  record.vg = values.optional(field(vg_));
  record.a = values.optional(field(a_));
  record.e = values.required(field(e_));
  record.q = values.required(field(q_));
  record.incl = values.required(field(incl_));
  record.arg_peri = values.required(field(arg_peri_));
  record.node = values.required(field(node_));
  outcome->ok = values.ok();
  outcome->reason = values.reason();
}
