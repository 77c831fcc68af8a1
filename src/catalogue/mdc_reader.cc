#include "catalogue/mdc_reader.h"

#include <cstdio>
#include <map>

#include "catalogue/field_text.h"
#include "catalogue/sun_position.h"

namespace {

constexpr std::size_t kFields = 26;        // streamfulldata.csv
constexpr std::size_t kQuotedFields = 28;  // with LT and SD
enum Field : std::size_t {
  kLp = 0, kIauNo = 1, kAdNo = 2, kCode = 3, kStatus = 6, kLaSun = 7, kRa = 8,
  kDe = 9, kVg = 12, kA = 13, kQ = 14, kE = 15, kPeri = 16, kNode = 17,
  kInc = 18, kMembers = 19,
};
constexpr long long kEstablished = 1;

// The fields of a row of quoted fields: "..."|"..."|...
//   returns false when the row is not of that form
bool split_quoted(std::string_view line, std::vector<std::string_view>* fields) {
  fields->clear();
  for (std::size_t at = 0;;) {
    if (at >= line.size() || line[at] != '"') return false;
    const std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    fields->push_back(line.substr(at + 1, close - at - 1));
    at = close + 1;
    if (at == line.size()) return true;
    if (line[at] != '|') return false;
    ++at;
  }
}

// A plain number, or none: blank, "(2.5)", "Inf." ...
std::optional<double> plain(std::string_view field) {
  double value = 0;
  if (read_number(field, &value) != NumberRead::Number) return std::nullopt;
  return value;
}

}  // namespace

void MdcReader::feed(std::string_view line, long line_number,
                     std::vector<ReadOutcome>* out) {
  if (trim(line).empty() || line.front() == ':' || line.front() == '+') return;
  std::vector<std::string_view> fields;
  const bool quoted = line.front() == '"';
  const bool row = quoted ? split_quoted(line, &fields) &&
                                fields.size() == kQuotedFields
                          : (fields = split_fields(line, '|')).size() == kFields;
  ReadOutcome outcome;
  outcome.line = line_number;
  if (row) {
    recognised_ = true;
    read_row(fields, &outcome);
  }
  if (!outcome.ok) out->push_back(std::move(outcome));
}

void MdcReader::read_row(const std::vector<std::string_view>& fields,
                         ReadOutcome* outcome) {
  long long iau_number = 0, adno = 0, status = 0;
  const std::string_view code = trim(fields[kCode]);
  if (!read_whole_number(fields[kIauNo], &iau_number) || iau_number < 0 ||
      !read_whole_number(fields[kAdNo], &adno) ||
      !read_whole_number(fields[kStatus], &status) || code.size() != 3 ||
      code.find_first_of(" \t") != std::string_view::npos)
    return;  // Malformed
  if (!choice_.all_statuses && status != kEstablished) {
    outcome->reason = SkipReason::NotEstablished;
    return;
  }

  // complete elements: e, or a and q for it
  const std::optional<double> q = plain(fields[kQ]), a = plain(fields[kA]);
  std::optional<double> e = plain(fields[kE]);
  if (!e && a && q) e = 1 - *q / *a;
  const std::optional<double> arg_peri = plain(fields[kPeri]),
                              node = plain(fields[kNode]),
                              incl = plain(fields[kInc]),
                              la_sun = plain(fields[kLaSun]);
  if (!e || !q || !arg_peri || !node || !incl || !la_sun) {
    outcome->reason = SkipReason::Incomplete;
    return;
  }

  Solution solution;
  char id[8];
  std::snprintf(id, sizeof id, "%03lld", iau_number % 1000);
  solution.shower = std::string(id) + std::string(code);
  solution.adno = adno;
  solution.members = plain(fields[kMembers]).value_or(0);
  solution.outcome.line = outcome->line;
  solution.outcome.ok = true;
  CatalogueRecord& record = solution.outcome.record;
  record.id = solution.shower;
  record.source_id = trim(fields[kLp]);
  record.when = moment_of(moment_of_solar_longitude(choice_.year, *la_sun));
  record.ra = plain(fields[kRa]);
  record.dec = plain(fields[kDe]);
  record.vg = plain(fields[kVg]);
  record.a = a;
  record.e = *e;
  record.q = *q;
  record.arg_peri = *arg_peri;
  record.node = *node;
  record.incl = *incl;
  solutions_.push_back(std::move(solution));
  outcome->ok = true;  // waits for finish()
}

void MdcReader::finish(std::vector<ReadOutcome>* out) {
  // the solutions of each shower, the showers in the order of the list
  std::vector<std::string> showers;
  std::map<std::string, std::vector<std::size_t>> solutions_of;
  for (std::size_t i = 0; i < solutions_.size(); ++i) {
    auto [entry, added] = solutions_of.try_emplace(solutions_[i].shower);
    if (added) showers.push_back(solutions_[i].shower);
    entry->second.push_back(i);
  }

  std::vector<bool> taken(solutions_.size(), false);
  for (const std::string& shower : showers) {
    const std::vector<std::size_t>& indices = solutions_of[shower];
    std::optional<std::size_t> best;
    for (const std::size_t i : indices) {
      const Solution& s = solutions_[i];
      if (choice_.all_solutions) {
        taken[i] = true;
      } else if (choice_.adno) {
        if (s.adno == *choice_.adno && !best) best = i;
      } else if (!best || s.members > solutions_[*best].members ||
                 (s.members == solutions_[*best].members &&
                  s.adno < solutions_[*best].adno)) {
        best = i;
      }
    }
    if (best) taken[*best] = true;
    for (const std::size_t i : indices)
      if (taken[i]) out->push_back(solutions_[i].outcome);
  }
  for (std::size_t i = 0; i < solutions_.size(); ++i) {
    if (taken[i]) continue;
    ReadOutcome not_taken;
    not_taken.line = solutions_[i].outcome.line;
    not_taken.reason = SkipReason::NotTaken;
    out->push_back(std::move(not_taken));
  }
  solutions_.clear();
}
