/*
 * Turns the criterion options into a run's settings in two stages. Each take_ function parses one
 * option's value into CriterionOptions as the command line is read. Afterwards choose() resets a
 * CriterionChoice, fills it from those values and refuses a --max for a criterion the run will not
 * compute. criteria_in_use() gives that set, and limits_list() writes the limits as text.
 */
#include "commands/criterion_options.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "commands/options.h"

namespace {

constexpr std::uint64_t kMaxDays = 366;

// The float of a decimal number written plainly: digits, one point at
// most, no sign, no exponent.
bool parse_plain_decimal(std::string_view text, float* value) {
  // The filter rejects signs, exponents and spaces before from_chars sees the text. A second point
  // passes the filter but stops from_chars early: "1.2.3" stops at the second point, so stop !=
  // end and the result is false.
  if (text.empty() || text.find_first_not_of("0123456789.") != text.npos)
    return false;
  float v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] =
      std::from_chars(text.data(), end, v, std::chars_format::fixed);
  // A value beyond float's range is an error here, so a huge digit string is refused.
  if (error != std::errc() || stop != end) return false;
  *value = v;
  return true;
}

}  // namespace

bool take_criterion(std::string_view value, CriterionOptions* options) {
  const std::size_t comma = value.find(',');
  const std::optional<CriterionId> first =
      criterion_named(value.substr(0, comma));
  if (!first) return false;
  if (comma == std::string_view::npos) {
    options->mode = mode_of(*first);
    return true;
  }
  // Everything after the first comma must be one name, and a name other than the first.
  const std::optional<CriterionId> second =
      criterion_named(value.substr(comma + 1));
  if (!second || *second == *first) return false;
  options->mode = mode_of(*first, *second);
  return true;
}

bool take_max(std::string_view value, CriterionOptions* options) {
  const std::size_t equals = value.find('=');
  if (equals == std::string_view::npos) return false;
  const std::optional<CriterionId> id = criterion_named(value.substr(0, equals));
  float max = 0;
  // The value must also exceed 0, so "0" and "0.0" fail.
  if (!id || !parse_plain_decimal(value.substr(equals + 1), &max) ||
      !(max > 0) || !std::isfinite(max))
    return false;
  // Repeats are kept in order, and choose() writes them in turn. With d_h=0.1 then d_h=0.2, the
  // 0.2 holds.
  options->maxima.emplace_back(*id, max);
  return true;
}

bool take_days(std::string_view value, CriterionOptions* options) {
  std::uint64_t days = 0;
  if (!parse_number(value, 0, kMaxDays, &days)) return false;
  options->days = int(days);
  return true;
}

bool any_given(const CriterionOptions& options) {
  // A days value counts once given, so --days 0 also makes the outputs name the limits.
  return options.mode || !options.maxima.empty() || options.days;
}

std::vector<CriterionId> criteria_in_use(const CriterionChoice& choice) {
  std::vector<CriterionId> criteria;
  // add keeps the first-seen order and skips repeats, so a criterion shared by several directives
  // appears once.
  const auto add = [&criteria](CriterionId id) {
    for (const CriterionId in : criteria)
      if (in == id) return;
    criteria.push_back(id);
  };
  if (choice.mode) {
    add(choice.mode->first);
    if (choice.mode->has_second()) add(choice.mode->second_id());
    return criteria;
  }
  for (const DirectiveRow& directive : kDirectives) {
    add(directive.mode.first);
    if (directive.mode.has_second()) add(directive.mode.second_id());
  }
  return criteria;
}

bool choose(const CriterionOptions& options, CriterionChoice* choice,
            std::string* not_in_use) {
  *choice = CriterionChoice();
  choice->mode = options.mode;
  choice->limits_chosen = !options.maxima.empty() || options.days.has_value();
  if (options.days) choice->days = *options.days;
  // The mode must be in *choice before this call, because the set of criteria depends on it.
  const std::vector<CriterionId> in_use = criteria_in_use(*choice);
  for (const auto& [id, max] : options.maxima) {
    bool used = false;
    for (const CriterionId in : in_use) used |= in == id;
    if (!used) {
      *not_in_use = std::string(criterion_row(id).name);
      return false;
    }
    choice->max[std::size_t(id)] = max;
  }
  return true;
}

std::string limits_list(const std::vector<CriterionId>& criteria,
                        const std::array<float, kCriterionCount>& max,
                        std::string_view separator) {
  std::string text;
  for (const CriterionId id : criteria) {
    if (!text.empty()) text += separator;
    char number[32];
    const auto [end, error] =
        std::to_chars(number, number + sizeof number, max[std::size_t(id)]);
    text += std::string(criterion_row(id).name) + " <= ";
    if (error == std::errc()) text.append(number, end);
  }
  return text;
}
