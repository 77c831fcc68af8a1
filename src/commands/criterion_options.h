// The options that choose the criteria and the limits of a command:
// --criterion NAME[,NAME] (annotate, match, chance), --max NAME=X and
// --days N (match, chance). Each take_ function is an option row's take
// (commands/options.h); choose() checks them together once the command
// line is read and makes the run's CriterionChoice
// (criteria/criterion_table.h).
#ifndef DCR_COMMANDS_CRITERION_OPTIONS_H_
#define DCR_COMMANDS_CRITERION_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "criteria/criterion_table.h"

struct CriterionOptions {
  std::optional<CriterionMode> mode;                    // --criterion
  std::vector<std::pair<CriterionId, float>> maxima;    // --max, in order
  std::optional<int> days;                              // --days
};

// --criterion NAME[,NAME]: one or two names of the table, not the same
// twice; the first computes columns 40-43, the second 45-48. One name alone
// leaves columns 45-48 as the input has them and accepts by that criterion.
//   returns false for anything else
[[nodiscard]] bool take_criterion(std::string_view value,
                                  CriterionOptions* options);

// --max NAME=X: a name of the table and X a finite decimal number > 0.
//   returns false for anything else
[[nodiscard]] bool take_max(std::string_view value, CriterionOptions* options);

// --days N: 0 to 366.
//   returns false for anything else
[[nodiscard]] bool take_days(std::string_view value, CriterionOptions* options);

// The choice the options make. A --max of a criterion not in use (not one
// of --criterion's; without --criterion, not one of the ZEMLO directives')
// is wrong: its name goes to *not_in_use.
//   returns false for it
[[nodiscard]] bool choose(const CriterionOptions& options,
                          CriterionChoice* choice, std::string* not_in_use);

// True when any of the options was given: then the outputs name the
// limits in force.
bool any_given(const CriterionOptions& options);

// The criteria a choice uses: its mode's, or the directives' without one.
std::vector<CriterionId> criteria_in_use(const CriterionChoice& choice);

// The limits of the criteria as "d_h <= 0.15" each, the float written
// shortest, joined by `separator`.
std::string limits_list(const std::vector<CriterionId>& criteria,
                        const std::array<float, kCriterionCount>& max,
                        std::string_view separator);

#endif  // DCR_COMMANDS_CRITERION_OPTIONS_H_
