#include "members/member_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "members/csv_writer.h"
#include "platform/file_system.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// The criterion columns (indexes in kCriterionColumns) that hold the first
// and the second value of a mode; -1 for a value the mode leaves alone.
struct ModeColumns {
  int first, second;
};

ModeColumns columns_of(CriterionMode mode) {
  switch (mode) {
    case CriterionMode::DAndDPrime:
      return {0, 1};
    case CriterionMode::DOnly:
      return {0, -1};
    case CriterionMode::DPrimeOnly:
      return {-1, 1};  // D' is the second value
    case CriterionMode::DAndDPrime10:
      return {0, 2};
    case CriterionMode::DAndS:
      return {0, 3};
  }
  return {0, 1};
}

// What LIST says of an orbit line that a row names.
struct ListOrbit {
  std::uint64_t line = 0;
  std::array<char, 6> id = {};
  std::array<char, 8> date = {};
};

// The ID without its trailing blanks.
std::string_view trimmed_id(const std::array<char, 6>& id) {
  std::size_t n = id.size();
  while (n > 0 && id[n - 1] == ' ') --n;
  return {id.data(), n};
}

// YYYY-MM-DD of columns 8-15, or nothing when they are not eight digits.
std::string iso_date(const std::array<char, 8>& date) {
  for (const char c : date)
    if (c < '0' || c > '9') return {};
  const std::string_view d(date.data(), date.size());
  std::string text;
  text.reserve(10);
  text.append(d.substr(0, 4)).append(1, '-').append(d.substr(4, 2));
  text.append(1, '-').append(d.substr(6, 2));
  return text;
}

// Reads LIST again, from its first record, and calls take(ordinal, orbit)
// for every orbit line.
//   returns false when it does not open or read
template <typename Take>
bool walk_list(const std::string& path, Take take) {
  std::FILE* file = open_for_reading(path.c_str());
  if (file == nullptr) return false;
  RecordReader reader(file);
  bool ok = reader.ready();
  LineBuffer line;
  std::uint64_t number = 0, ordinal = 0;
  while (ok && reader.read(line)) {
    ++number;
    CriterionMode unused = CriterionMode::DAndDPrime;
    if (classify_line(line, &unused) != LineKind::Orbit) continue;
    ListOrbit orbit;
    orbit.line = number;
    std::copy_n(line.data(), orbit.id.size(), orbit.id.begin());
    std::copy_n(column_ptr(line, 8), orbit.date.size(), orbit.date.begin());
    if (!take(ordinal++, orbit)) ok = false;
  }
  ok = ok && std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// True when the map has the line under another ID.
bool mismatched(const SourceMap* map, std::uint64_t line, std::string_view id,
                std::optional<SourceMap::Entry>* entry) {
  if (map == nullptr) return false;
  *entry = map->entry(line);
  return *entry && (*entry)->id != id;
}

class MembersWriter {
 public:
  MembersWriter(const MemberTable& table, const MembersInput& input,
                std::FILE* out, MembersReport* report)
      : table_(table), input_(input), csv_(out), report_(*report) {}

  MembersOutcome write() {
    const auto& pairs = table_.pairs();
    const std::size_t n = pairs.size();
    // Pairs by orbit: how many parents keep each, and its nearest.
    std::unique_ptr<std::uint32_t[]> order(new (std::nothrow) std::uint32_t[n]);
    keepers_.reset(new (std::nothrow) std::uint32_t[n]);
    nearest_.reset(new (std::nothrow) bool[n]);
    if ((order == nullptr || keepers_ == nullptr || nearest_ == nullptr) &&
        n > 0)
      return MembersOutcome::NoMemory;
    for (std::size_t k = 0; k < n; ++k) order[k] = std::uint32_t(k);
    std::sort(order.get(), order.get() + n, [&](std::uint32_t a, std::uint32_t b) {
      return pairs[a].ordinal != pairs[b].ordinal
                 ? pairs[a].ordinal < pairs[b].ordinal
                 : a < b;
    });
    for (std::size_t k = 0; k < n;) {
      std::size_t end = k + 1;
      while (end < n && pairs[order[end]].ordinal == pairs[order[k]].ordinal)
        ++end;
      std::uint32_t best = order[k];
      double best_r = distance(best);
      for (std::size_t j = k; j < end; ++j) {
        const std::uint32_t p = order[j];
        keepers_[p] = std::uint32_t(end - k);
        nearest_[p] = false;
        if (const double r = distance(p); r < best_r) {
          best = p;
          best_r = r;
        }
      }
      nearest_[best] = true;
      if (!ordinals_.push_back(pairs[order[k]].ordinal))
        return MembersOutcome::NoMemory;
      k = end;
    }
    order.reset();
    // What LIST says of those orbits.
    if (!orbits_.resize(ordinals_.size())) return MembersOutcome::NoMemory;
    std::size_t next = 0;
    if (!walk_list(input_.list_path, [&](std::uint64_t o, const ListOrbit& orbit) {
          if (next < ordinals_.size() && ordinals_[next] == o)
            orbits_[next++] = orbit;
          return true;
        }) ||
        next != ordinals_.size())
      return MembersOutcome::ListUnreadable;
    // The rows, parent by parent.
    header();
    std::unique_ptr<std::uint32_t[]> rows(new (std::nothrow) std::uint32_t[n]);
    if (rows == nullptr && n > 0) return MembersOutcome::NoMemory;
    for (std::size_t k = 0; k < n; ++k) rows[k] = std::uint32_t(k);
    std::stable_sort(rows.get(), rows.get() + n, [&](std::uint32_t a, std::uint32_t b) {
      return pairs[a].parent != pairs[b].parent
                 ? pairs[a].parent < pairs[b].parent
                 : pairs[a].ordinal < pairs[b].ordinal;
    });
    for (std::size_t k = 0; k < n; ++k)
      if (const MembersOutcome o = pair_row(rows[k]);
          o != MembersOutcome::Written)
        return o;
    rows.reset();
    if (input_.all_orbits) {
      std::size_t kept = 0;
      MembersOutcome outcome = MembersOutcome::Written;
      const bool read = walk_list(
          input_.list_path, [&](std::uint64_t o, const ListOrbit& orbit) {
            while (kept < ordinals_.size() && ordinals_[kept] < o) ++kept;
            if (kept < ordinals_.size() && ordinals_[kept] == o) return true;
            outcome = unkept_row(orbit);
            return outcome == MembersOutcome::Written;
          });
      if (outcome != MembersOutcome::Written) return outcome;
      if (!read) return MembersOutcome::ListUnreadable;
    }
    return csv_.flush() ? MembersOutcome::Written : MembersOutcome::WriteFailed;
  }

 private:
  double distance(std::uint32_t p) const {
    const MemberPair& pair = table_.pairs()[p];
    return scaled_distance(table_.parents()[pair.parent], pair);
  }

  void header() {
    csv_.text("parent");
    csv_.text("parent_source");
    csv_.text("orbit");
    csv_.text("source_id");
    csv_.text("source_shower");
    csv_.text("line");
    csv_.text("date");
    csv_.text("days");
    for (const std::string_view name : kCriterionColumns) csv_.text(name);
    csv_.text("nearest");
    csv_.text("parents");
    if (!input_.extra_name.empty()) csv_.text(input_.extra_name);
    csv_.end_row();
  }

  // The cells orbit ... date of an orbit line.
  MembersOutcome orbit_cells(const ListOrbit& orbit) {
    const std::string_view id = trimmed_id(orbit.id);
    std::optional<SourceMap::Entry> entry;
    if (mismatched(input_.list_map, orbit.line, id, &entry)) {
      report_.line = orbit.line;
      return MembersOutcome::ListMapMismatch;
    }
    csv_.cp932_text(id);
    csv_.text(entry ? entry->name : std::string_view());
    csv_.text(entry ? entry->shower : std::string_view());
    csv_.whole(std::int64_t(orbit.line));
    csv_.text(iso_date(orbit.date));
    return MembersOutcome::Written;
  }

  MembersOutcome pair_row(std::uint32_t p) {
    const MemberPair& pair = table_.pairs()[p];
    const MemberParent& parent = table_.parents()[pair.parent];
    const std::string_view parent_id = trimmed_id(parent.id);
    std::optional<SourceMap::Entry> parent_entry;
    if (mismatched(input_.parent_map, parent.line, parent_id, &parent_entry)) {
      report_.line = parent.line;
      return MembersOutcome::ParentMapMismatch;
    }
    csv_.cp932_text(parent_id);
    csv_.text(parent_entry ? parent_entry->name : std::string_view());
    const std::size_t at =
        std::size_t(std::lower_bound(ordinals_.begin(), ordinals_.end(),
                                     pair.ordinal) -
                    ordinals_.begin());
    if (const MembersOutcome o = orbit_cells(orbits_[at]);
        o != MembersOutcome::Written)
      return o;
    csv_.whole(pair.days);
    const ModeColumns columns = columns_of(parent.mode);
    for (int c = 0; c < int(kCriterionColumns.size()); ++c) {
      if (c == columns.first)
        csv_.number(pair.first);
      else if (c == columns.second)
        csv_.number(pair.second);
      else
        csv_.empty();
    }
    csv_.whole(nearest_[p] ? 1 : 0);
    csv_.whole(keepers_[p]);
    if (!input_.extra_name.empty()) csv_.number(input_.extra[p]);
    csv_.end_row();
    ++report_.rows;
    return csv_.failed() ? MembersOutcome::WriteFailed : MembersOutcome::Written;
  }

  MembersOutcome unkept_row(const ListOrbit& orbit) {
    csv_.empty();  // parent
    csv_.empty();  // parent_source
    if (const MembersOutcome o = orbit_cells(orbit);
        o != MembersOutcome::Written)
      return o;
    csv_.empty();  // days
    for (std::size_t c = 0; c < kCriterionColumns.size(); ++c) csv_.empty();
    csv_.whole(0);
    csv_.whole(0);
    if (!input_.extra_name.empty()) csv_.empty();
    csv_.end_row();
    ++report_.rows;
    return csv_.failed() ? MembersOutcome::WriteFailed : MembersOutcome::Written;
  }

  const MemberTable& table_;
  const MembersInput& input_;
  CsvWriter csv_;
  MembersReport& report_;
  std::unique_ptr<std::uint32_t[]> keepers_;
  std::unique_ptr<bool[]> nearest_;
  GrowingArray<std::uint32_t> ordinals_;  // of the kept orbits, ascending
  GrowingArray<ListOrbit> orbits_;        // theirs, in the same order
};

}  // namespace

double scaled_distance(const MemberParent& parent, const MemberPair& pair) {
  const ModeColumns columns = columns_of(parent.mode);
  double r = std::numeric_limits<double>::infinity();
  // A NaN value passes no limit, and is no distance.
  if (columns.first >= 0 && !std::isnan(pair.first))
    r = std::min(r, double(pair.first) / double(parent.limits.first));
  if (columns.second >= 0 && !std::isnan(pair.second))
    r = std::min(r, double(pair.second) / double(parent.limits.second));
  return r;
}

MembersOutcome write_members(const MemberTable& table,
                             const MembersInput& input, std::FILE* out,
                             MembersReport* report) {
  *report = {};
  if (table.failed()) return MembersOutcome::NoMemory;
  return MembersWriter(table, input, out, report).write();
}
