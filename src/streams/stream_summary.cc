#include "streams/stream_summary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "catalogue/catalogue_record.h"
#include "catalogue/field_text.h"
#include "catalogue/table_export.h"
#include "catalogue/table_line.h"
#include "chance/sun_longitude.h"
#include "table/line_format.h"

namespace {

constexpr int kDaysInYear = 365;
constexpr int kValueDecimals = 4;

double degrees_in_circle(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  return d;
}

// The mean direction of angles given in radians, in degrees, [0, 360).
double mean_angle(double sum_sin, double sum_cos) {
  constexpr double kDegrees = 180 / 3.14159265358979323846;
  return degrees_in_circle(std::atan2(sum_sin, sum_cos) * kDegrees);
}

// The month and day of a day of the year (the inverse of day_number on
// a common year; 29 February is 1 March there).
std::array<int, 2> month_and_day(int day) {
  for (int month = 12; month >= 1; --month) {
    const int first = day_number(0, month, 1);
    if (day >= first) return {month, day - first + 1};
  }
  return {1, 1};
}

std::string stream_name(std::size_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return "S" + digits;
}

// The dates of the members (StreamSummary).
void take_dates(const StreamList& list, StreamSummary* s) {
  std::array<int, kDaysInYear + 1> count{};
  std::array<int, kDaysInYear + 1> year{};
  bool any = false;
  for (const std::uint32_t m : s->members) {
    const int day = list.day[m];
    if (!is_day_of_year(day)) continue;
    if (count[std::size_t(day)]++ == 0) year[std::size_t(day)] = list.info[m].year;
    any = true;
  }
  if (!any) return;
  // The largest gap between days held, round the year; the stretch starts
  // after it.
  int largest_gap = -1, start = 1;
  for (int d = 1; d <= kDaysInYear; ++d) {
    if (count[std::size_t(d)] == 0) continue;
    int next = d % kDaysInYear + 1, gap = 0;
    while (count[std::size_t(next)] == 0) {
      next = next % kDaysInYear + 1;
      ++gap;
    }
    if (gap > largest_gap) {
      largest_gap = gap;
      start = next;
    }
  }
  s->first_day = start;
  int best = 0;
  for (int k = 0, d = start; k < kDaysInYear; ++k, d = d % kDaysInYear + 1) {
    if (count[std::size_t(d)] == 0) continue;
    s->last_day = d;
    if (count[std::size_t(d)] > best) {
      best = count[std::size_t(d)];
      s->peak_day = d;
      s->peak_year = year[std::size_t(d)];
    }
  }
}

// The mean orbit, its table line and its terms as read back.
void take_mean(const StreamList& list, const AngleConstants& angles,
               std::size_t number, StreamSummary* s) {
  double q = 0, e = 0;
  double si = 0, ci = 0, sw = 0, cw = 0, sn = 0, cn = 0;
  for (const std::uint32_t m : s->members) {
    const OrbitElements& o = list.terms[m].elements;
    q += o.q;
    e += o.e;
    si += std::sin(double(o.incl));
    ci += std::cos(double(o.incl));
    sw += std::sin(double(o.arg_peri));
    cw += std::cos(double(o.arg_peri));
    sn += std::sin(double(o.node));
    cn += std::cos(double(o.node));
  }
  const auto n = double(s->members.size());
  s->q = q / n;
  s->e = e / n;
  s->incl = mean_angle(si, ci);
  s->arg_peri = mean_angle(sw, cw);
  s->node = mean_angle(sn, cn);
  CatalogueRecord record;
  record.id = stream_name(number).substr(0, 1) +
              stream_name(number).substr(stream_name(number).size() - 5);
  const auto [month, day] =
      month_and_day(s->peak_day == 0 ? 1 : s->peak_day);
  record.when.year = s->peak_year;
  record.when.month = month;
  record.when.day = day;
  record.e = s->e;
  record.q = s->q;
  record.arg_peri = s->arg_peri;
  record.node = s->node;
  record.incl = s->incl;
  if (!format_orbit_line(record, &s->table_line)) s->table_line.clear();
  LineBuffer line;
  fill_line(line, s->table_line);
  OrbitElements mean;
  if (s->table_line.empty() || !read_elements(line, angles.rad, &mean)) {
    mean = {float(s->e), float(s->q), float(s->arg_peri * double(angles.rad)),
            float(s->node * double(angles.rad)),
            float(s->incl * double(angles.rad))};
  }
  s->mean = orbit_terms(mean, angles);
}

std::string value_text(double value) {
  return std::isfinite(value) ? fixed_decimal(value, kValueDecimals) : "";
}

// Places of a chance: those of R + 1 and one more, as dcr chance writes p.
int chance_decimals(std::uint64_t realisations) {
  int digits = 1;
  for (std::uint64_t n = realisations + 1; n >= 10; n /= 10) ++digits;
  return digits + 1;
}

struct Row {
  std::string cells[14];
};

constexpr std::string_view kTitles[] = {
    "stream",   "members",   "q",        "e",      "incl",
    "arg_peri", "node",      "date_first", "date_peak", "date_last",
    "spread",   "chance",    "parent",   "parent_value"};

Row row_of(const StreamsHeading& heading, const StreamSummary& s,
           const StreamList* parents, bool for_csv) {
  Row r;
  r.cells[0] = s.name;
  r.cells[1] = std::to_string(s.members.size());
  r.cells[2] = fixed_decimal(s.q, 3);
  r.cells[3] = fixed_decimal(s.e, 3);
  r.cells[4] = fixed_decimal(s.incl, 1);
  r.cells[5] = fixed_decimal(s.arg_peri, 1);
  r.cells[6] = fixed_decimal(s.node, 1);
  r.cells[7] = month_day(s.first_day);
  r.cells[8] = month_day(s.peak_day);
  r.cells[9] = month_day(s.last_day);
  r.cells[10] = value_text(s.spread);
  r.cells[11] = fixed_decimal(s.chance, chance_decimals(heading.realisations));
  if (parents != nullptr && s.parent != SIZE_MAX) {
    const std::array<char, 6>& id = parents->info[s.parent].id;
    const std::string_view text(id.data(), id.size());
    r.cells[12] = for_csv ? text_cell(trim(text)) : std::string(text);
    r.cells[13] = value_text(s.parent_value);
  }
  return r;
}

std::string criterion_title(StreamCriterion criterion) {
  return std::string(stream_criterion_title(criterion));
}

}  // namespace

std::string month_day(int day) {
  if (day == 0) return "";
  const auto [month, d] = month_and_day(day);
  std::string text = std::to_string(month);
  if (text.size() < 2) text.insert(0, "0");
  text += d < 10 ? "-0" : "-";
  return text + std::to_string(d);
}

std::vector<StreamSummary> summarise_streams(
    const StreamList& list, const std::uint32_t* label,
    std::size_t min_members, StreamCriterion criterion,
    const ChanceBackground& background, const AngleConstants& angles) {
  const std::size_t n = list.size;
  std::vector<std::uint32_t> count(n, 0);
  for (std::size_t k = 0; k < n; ++k)
    if (label[k] != kNoGroup) ++count[label[k]];
  // Groups by their smallest member, the label.
  std::vector<std::uint32_t> roots;
  for (std::size_t k = 0; k < n; ++k)
    if (count[k] >= min_members) roots.push_back(std::uint32_t(k));
  std::stable_sort(roots.begin(), roots.end(),
                   [&](std::uint32_t a, std::uint32_t b) {
                     return count[a] > count[b];
                   });
  std::vector<std::size_t> number(n, SIZE_MAX);
  std::vector<StreamSummary> streams(roots.size());
  for (std::size_t s = 0; s < roots.size(); ++s) {
    number[roots[s]] = s;
    streams[s].members.reserve(count[roots[s]]);
  }
  for (std::size_t k = 0; k < n; ++k)
    if (label[k] != kNoGroup && number[label[k]] != SIZE_MAX)
      streams[number[label[k]]].members.push_back(std::uint32_t(k));
  for (std::size_t s = 0; s < streams.size(); ++s) {
    StreamSummary& stream = streams[s];
    stream.name = stream_name(s + 1);
    take_dates(list, &stream);
    take_mean(list, angles, s + 1, &stream);
    double squares = 0;
    for (const std::uint32_t m : stream.members) {
      const float v = pair_value(criterion, stream.mean, list.terms[m], angles);
      stream.values.push_back(v);
      squares += double(v) * double(v);
    }
    stream.spread = std::sqrt(squares / double(stream.members.size()));
    stream.chance = background.chance(stream.members.size());
  }
  return streams;
}

void find_parents(const StreamList& parents, StreamCriterion criterion,
                  const AngleConstants& angles,
                  std::vector<StreamSummary>* streams) {
  for (StreamSummary& s : *streams) {
    for (std::size_t p = 0; p < parents.size; ++p) {
      const float v = pair_value(criterion, parents.terms[p], s.mean, angles);
      if (v == v && (s.parent == SIZE_MAX || v < s.parent_value)) {
        s.parent = p;
        s.parent_value = v;
      }
    }
  }
}

std::string streams_report(const StreamsHeading& heading,
                           const std::vector<StreamSummary>& streams,
                           const StreamList* parents) {
  const std::string d = criterion_title(heading.criterion);
  std::string text = "dcr streams: " + std::to_string(heading.orbits) +
                     " orbit lines, " + d + " <= " +
                     fixed_decimal(heading.limit, 5);
  if (heading.chosen)
    text += heading.bounded ? " (the highest a search chooses)"
                            : " (chosen: at most 0.05 chance groups per "
                              "realisation)";
  else
    text += " (given)";
  text += ", at least " + std::to_string(heading.min_members) + " members";
  if (heading.days >= 0)
    text += ", within " + std::to_string(heading.days) + " days";
  if (heading.core > 0)
    text += ", core orbits with " + std::to_string(heading.core) +
            " others within " + d;
  text += "\r\n" + std::to_string(heading.realisations) +
          " realisations, seed " + std::to_string(heading.seed) +
          ", without the " + std::to_string(heading.left_out) +
          " members of the streams at " + d + " <= " +
          fixed_decimal(heading.first_limit, 5) + ": " +
          fixed_decimal(heading.mean_groups, 2) + " groups of " +
          std::to_string(heading.min_members) +
          " or more per realisation at that " + d + "; " +
          std::to_string(streams.size()) + " streams\r\n";
  std::vector<Row> rows;
  rows.reserve(streams.size());
  for (const StreamSummary& s : streams)
    rows.push_back(row_of(heading, s, parents, false));
  Row titles;
  const std::size_t columns = parents != nullptr ? 14 : 12;
  for (std::size_t c = 0; c < columns; ++c) titles.cells[c] = kTitles[c];
  titles.cells[10] = "spread";
  std::array<std::size_t, 14> width{};
  for (std::size_t c = 0; c < columns; ++c) {
    width[c] = titles.cells[c].size();
    for (const Row& r : rows) width[c] = std::max(width[c], r.cells[c].size());
  }
  const auto line_of = [&](const Row& r) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) line += "  ";
      // The names left, the numbers right.
      if (c == 0 || c == 12) {
        line += r.cells[c];
        if (c + 1 < columns) line.append(width[c] - r.cells[c].size(), ' ');
      } else {
        line.append(width[c] - r.cells[c].size(), ' ');
        line += r.cells[c];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\r\n";
  };
  text += line_of(titles);
  for (const Row& r : rows) text += line_of(r);
  return text;
}

std::string streams_csv(const StreamsHeading& heading,
                        const std::vector<StreamSummary>& streams,
                        const StreamList* parents) {
  const std::size_t columns = parents != nullptr ? 14 : 12;
  std::string csv;
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0) csv += ",";
    csv += kTitles[c];
  }
  csv += "\r\n";
  for (const StreamSummary& s : streams) {
    const Row r = row_of(heading, s, parents, true);
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) csv += ",";
      csv += r.cells[c];
    }
    csv += "\r\n";
  }
  return csv;
}

std::string members_csv(const std::vector<StreamSummary>& streams,
                        const StreamList& list, const SourceMap& map) {
  std::string csv = "stream,orbit,source_id,source_shower,line,value\r\n";
  for (const StreamSummary& s : streams)
    for (std::size_t k = 0; k < s.members.size(); ++k) {
      const OrbitLineInfo& info = list.info[s.members[k]];
      std::string source;
      if (const auto entry = map.entry(info.line))
        source = text_cell(entry->name) + "," + text_cell(entry->shower);
      else
        source = ",";
      csv += s.name + "," +
             text_cell(trim(std::string_view(info.id.data(), info.id.size()))) +
             "," + source + "," + std::to_string(info.line) + "," +
             value_text(s.values[k]) + "\r\n";
    }
  return csv;
}

std::string streams_table(const std::vector<StreamSummary>& streams) {
  std::string table = std::string(kTableHeaderLine) + "\r\n";
  for (const StreamSummary& s : streams)
    if (!s.table_line.empty()) table += s.table_line + "\r\n";
  return table;
}
