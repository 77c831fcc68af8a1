#include "catalogue/jpl_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "catalogue/field_text.h"
#include "catalogue/sun_position.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The run of characters at text[*at...] that pass the test; *at moves on.
std::string_view take(std::string_view text, std::size_t* at, bool (*test)(char)) {
  const std::size_t begin = *at;
  while (*at < text.size() && test(text[*at])) ++*at;
  return text.substr(begin, *at - begin);
}

// One or two capital letters after the last "-" of the text, or nothing.
std::string_view fragment_of(std::string_view text) {
  const std::size_t dash = text.rfind('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view letters = text.substr(dash + 1);
  if (letters.empty() || letters.size() > 2 || !is_upper(letters[0]) ||
      !is_upper(letters.back()))
    return {};
  return letters;
}

// 109P/Swift-Tuttle -> 00109P
std::optional<std::string> numbered_id(std::string_view name) {
  std::size_t at = 0;
  const std::string_view number = take(name, &at, is_digit);
  if (number.empty() || at + 1 >= name.size() || !is_upper(name[at]) ||
      name[at + 1] != '/')
    return std::nullopt;
  std::string id = std::string(number) + name[at] +
                   std::string(fragment_of(name.substr(at + 2)));
  if (id.size() < 6) id.insert(0, 6 - id.size(), '0');
  return id.substr(id.size() - 6);
}

// C/1861 G1 (Thatcher) -> C61G01
std::optional<std::string> provisional_id(std::string_view name) {
  if (name.size() < 2 || !is_upper(name[0]) || name[1] != '/')
    return std::nullopt;
  std::size_t at = 2;
  if (at < name.size() && name[at] == '-') ++at;  // a year before our era
  const std::string_view year = take(name, &at, is_digit);
  if (year.empty() || at >= name.size() || name[at] != ' ') return std::nullopt;
  ++at;
  const std::string_view half_month = take(name, &at, is_upper);
  const std::string_view order = take(name, &at, is_digit);
  if (half_month.empty() || half_month.size() > 2) return std::nullopt;
  const std::size_t word_end = std::min(name.find(' ', at), name.size());
  const std::string_view fragment = fragment_of(name.substr(0, word_end));
  if (at != word_end && fragment.empty()) return std::nullopt;
  std::string id = std::string(1, name[0]) +
                   std::string(year.substr(year.size() >= 2 ? year.size() - 2 : 0));
  if (id.size() < 3) id.insert(1, 3 - id.size(), '0');
  id += half_month;
  const std::size_t used = id.size() + order.size() + fragment.size();
  if (used < 6) id.append(6 - used, '0');
  id += order;
  id += fragment;
  return id.substr(0, 6);
}

}  // namespace

std::string comet_id(std::string_view designation) {
  const std::string_view name = trim(designation);
  if (std::optional<std::string> id = numbered_id(name)) return *id;
  if (std::optional<std::string> id = provisional_id(name)) return *id;
  std::string id;
  for (const char c : name)
    if (c != ' ' && id.size() < 6) id.push_back(c);
  return id;
}

double node_passage(int year, double q, double e, double arg_peri,
                    double node) {
  const double e_cos = e * std::cos(arg_peri * kDegree);
  struct Node {
    double sun_longitude;  // of the Earth's passage
    double denominator;    // of the node's distance from the Sun
  };
  const Node nodes[] = {
      {node, 1 - e_cos},          // descending: the node lies opposite Ω
      {node + 180.0, 1 + e_cos},  // ascending
  };
  std::optional<double> best_moment;
  double best_miss = 0;
  for (const Node& n : nodes) {
    if (!(n.denominator > 0)) continue;  // an open orbit misses that side
    const double distance = q * (1 + e) / n.denominator;
    const double moment = moment_of_solar_longitude(year, n.sun_longitude);
    const double miss = std::abs(distance - sun_position(moment).distance);
    if (!best_moment || miss < best_miss) {
      best_moment = moment;
      best_miss = miss;
    }
  }
  // One of 1 - e cos ω and 1 + e cos ω is always positive: they sum to 2.
  return best_moment.value_or(moment_of_solar_longitude(year, node));
}

void JplReader::feed(std::string_view line, long line_number,
                     std::vector<ReadOutcome>* out) {
  if (header_lines_ < 2) {
    if (header_lines_ == 0 && trim(line).empty()) return;
    if (++header_lines_ == 1)
      names_ = line;
    else
      read_header(line);
    return;
  }
  if (trim(line).empty()) return;
  out->push_back(row_outcome(line_number, recognised_,
                             [&](ReadOutcome* outcome) { read_row(line, outcome); }));
}

void JplReader::read_header(std::string_view ruler) {
  if (ruler.find_first_not_of("- ") != std::string_view::npos) return;
  std::vector<Span> spans;
  for (std::size_t at = ruler.find('-'); at != std::string_view::npos;) {
    const std::size_t end = std::min(ruler.find(' ', at), ruler.size());
    spans.push_back({at, end - at});
    at = ruler.find('-', end);
  }
  auto name_of = [&](const Span& span) {
    return trim(std::string_view(names_).substr(
        std::min(span.begin, names_.size()), span.length));
  };
  if (spans.empty()) return;
  name_ = spans[0];
  // the elements by the names above their spans
  const struct {
    std::string_view name;
    Span* span;
  } elements[] = {
      {"q", &q_}, {"e", &e_}, {"i", &incl_}, {"w", &arg_peri_}, {"Node", &node_},
  };
  for (const auto& element : elements) {
    const auto found =
        std::find_if(spans.begin() + 1, spans.end(),
                     [&](const Span& span) { return name_of(span) == element.name; });
    if (found == spans.end()) return;
    *element.span = *found;
  }
  recognised_ = true;
}

void JplReader::read_row(std::string_view line, ReadOutcome* outcome) const {
  auto field = [&](const Span& span) {
    return line.substr(std::min(span.begin, line.size()), span.length);
  };
  CatalogueRecord& record = outcome->record;
  RecordValues values;
  const std::string_view name = trim(field(name_));
  if (name.empty()) values.fail(SkipReason::Missing);
  record.id = comet_id(name);
  record.source_id = name;
  record.q = values.required(field(q_));
  record.e = values.required(field(e_));
  record.incl = values.required(field(incl_));
  record.arg_peri = values.required(field(arg_peri_));
  record.node = values.required(field(node_));
  if (values.ok())
    record.when = moment_of(
        node_passage(year_, record.q, record.e, record.arg_peri, record.node));
  outcome->ok = values.ok();
  outcome->reason = values.reason();
}
