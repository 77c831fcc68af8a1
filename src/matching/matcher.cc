#include "matching/matcher.h"

#include <algorithm>
#include <cstdlib>

#include "matching/acceptance.h"
#include "matching/match_bounds.h"
#include "runs/line_rules.h"
#include "table/line_format.h"

// The pass of one parent over the indexed list, without writing: the orbit
// lines inside the day window that accept_child accepts, as process_line
// would write them.
void match_parent(const OrbitList& list, const ParentJob& job,
                  const AngleConstants& angles, Match* match) {
  const Limits& limits = limits_for(job.reference_id);
  KeptFields scratch;  // the fields accept_child reads
  scratch.reference_day = job.reference_day;
  scratch.reference_id = job.reference_id;
  const int r = job.reference_day;
  const Bounds bounds = bounds_for(job.mode, limits, angles);
  OrbitTerms scratch_terms{};
  const auto consider = [&](int day_class, int shift) {
    // line_day = base day + shift; |r - line_day| <= limits.days
    std::size_t begin = 0, end = 0;
    if (day_class == kCarried)
      list.slots(kCarried, 0, 0, &begin, &end);
    else
      list.slots(day_class, r - shift - limits.days, r - shift + limits.days,
                 &begin, &end);
    match->candidates += end - begin;
    for (std::size_t s = begin; s < end; ++s) {
      if (surely_rejected(bounds, job.screen, list.screens[s])) continue;
      ++match->evaluated;
      const OrbitTerms& current = list.terms[s];
      float d = 0, dp = 0;
      // D reads the elements and sin(i) alone; the others need every term.
      compute_values(job.mode, job.reference,
                     job.mode == CriterionMode::DOnly
                         ? current
                         : list.complete_terms(s, angles, &scratch_terms),
                     angles, &d, &dp);
      const std::uint32_t ordinal = list.slot_ordinal[s];
      scratch.line_day = list.base_day[ordinal] + shift;
      scratch.d = d;
      scratch.dp = dp;
      LineBuffer line = list.line(list.orbit_record[ordinal]);
      if (!accept_child(scratch, line)) continue;
      put_values(line, job.mode, d, dp);
      const int length = trimmed_length(line);
      match->lines.push_back(
          {ordinal, std::uint32_t(length), match->text.size()});
      match->text.insert(match->text.end(), line.data(), line.data() + length);
    }
  };
  const int rm = job.reference_month;
  consider(kOtherMonth, 0);
  consider(kJanuary, year_wrap(rm, 1));
  consider(kDecember, year_wrap(rm, 12));
  const int carried_day = year_wrap(rm, job.carried_month);
  if (std::abs(r - carried_day) <= limits.days) consider(kCarried, carried_day);
  std::sort(match->lines.begin(), match->lines.end(),
            [](const Match::Line& a, const Match::Line& b) {
              return a.ordinal < b.ordinal;
            });
}

