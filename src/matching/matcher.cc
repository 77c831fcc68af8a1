/*
 * Matches one parent against one section of the orbit list, in two passes. SectionMatcher walks
 * the section's day classes and rows, skips the bins of q outside the window, sends plain orbits
 * eight at a time through the float screen, drops those that surely_rejected proves beyond every
 * limit, computes the criteria for the rest and keeps those within the limits in an Accepted list.
 * AcceptedWriter then sorts that list by ordinal, reads the lines back from the list's file in
 * grouped reads, passes each through accept_child and appends it with its values to the Match.
 * job_of_state builds the ParentJob that both passes share, and job_fits tells whether a built job
 * still agrees with the processor state.
 */
#include "matching/matcher.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "matching/acceptance.h"
#include "matching/match_bounds.h"
#include "platform/file_reading.h"
#include "table/line_rules.h"
#include "table/days.h"
#include "table/line_format.h"

namespace {

// The same elements to the last bit (-0 is not 0).
bool same_bits(const OrbitElements& a, const OrbitElements& b) {
  // Comparing bit patterns rather than floats makes a NaN equal to a NaN with the same bits and
  // tells -0 from 0, neither of which == does.
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  return bits(a.e) == bits(b.e) && bits(a.q) == bits(b.q) &&
         bits(a.arg_peri) == bits(b.arg_peri) && bits(a.node) == bits(b.node) &&
         bits(a.incl) == bits(b.incl);
}

// One parent's pass over one section.
class SectionMatcher {
 public:
  // Members are built in their declaration order, so limits_ is bound before bounds_ uses it and
  // bounds_ is built before window_ is computed from it.
  SectionMatcher(const OrbitList& list, const ListSection& section,
                 const ParentJob& job, const AngleConstants& angles,
                 Accepted* accepted)
      : list_(list),
        section_(section),
        job_(job),
        angles_(angles),
        found_(*accepted),
        limits_(job.limits),
        bounds_(bounds_for(job.mode, limits_, angles)),
        plain_(plain_screen_for(job.mode, limits_, angles, job.screen)),
        window_(q_window(bounds_, job.screen)) {
    kept_.reference_day = job.reference_day;
    kept_.reference_id = job.reference_id;
  }

  // Each day class is passed with the shift that turns its stored days into line days; false means
  // that storing an accepted orbit failed.
  bool run() {
    const int rm = job_.reference_month;
    consider(kOtherMonth, 0);
    consider(kJanuary, year_wrap(rm, 1));
    consider(kDecember, year_wrap(rm, 12));
    consider(kCarried, year_wrap(rm, job_.carried_month));
    return !failed_;
  }

 private:
  // The orbit lines of a day class, whose line_day is base day + shift:
  // |reference_day - line_day| <= limits.days.
  void consider(int day_class, int shift) {
    const int r = job_.reference_day;
    // Grouped days share a single row, so every slot's day is checked in consider_slot instead.
    if (section_.grouped_days) {
      consider_row(OrbitList::row(section_, day_class, 0), shift, true);
      return;
    }
    // The days d with |reference_day - (d + shift)| <= limits.days, clipped to the section: for r
    // = 100, shift 0, days 3, min_day 98 and 4 days, first = max(97, 98) = 98 and last = min(103,
    // 101) = 101.
    const int first = std::max(r - shift - limits_.days, section_.min_day);
    const int last = std::min(r - shift + limits_.days,
                              section_.min_day + section_.days - 1);
    for (int d = first; d <= last && !failed_; ++d)
      consider_row(OrbitList::row(section_, day_class, d - section_.min_day),
                   shift, false);
  }

  // The bins of one row: the bins of q the window does not reject, then the
  // odd orbits.
  void consider_row(std::size_t row, int shift, bool check_days) {
    const int bins = section_.bins;
    // The last bin holds the odd orbits and is handled after this loop; with only two bins there
    // is a single plain bin and the window is not applied.
    for (int b = 0; b + 1 < bins && !failed_; ++b) {
      if (bins > 2) {
        // Bin b holds q in [b, b + 1) / kQBinsPerUnit, the first also below
        // and the last also above.
        const float low = float(b) / kQBinsPerUnit;
        const float high = float(b + 1) / kQBinsPerUnit;
        // A bin is skipped only when all its q lie on a rejected side: the last plain bin also
        // holds q above its range, so it is never skipped by below, and the first also holds q
        // under its range, so it is never skipped by above.
        if ((b + 2 < bins && high <= window_.below) ||
            (b > 0 && low >= window_.above))
          continue;
      }
      consider_plain(list_.row_begin(row + std::size_t(b)),
                     list_.row_end(row + std::size_t(b)), shift, check_days);
    }
    const std::size_t odd = row + std::size_t(bins - 1);
    for (std::size_t s = list_.row_begin(odd); s < list_.row_end(odd); ++s)
      consider_slot(s, shift, check_days);
  }

  // Plain orbits: eight at a time through the looser screen first.
  void consider_plain(std::size_t begin, std::size_t end, int shift,
                      bool check_days) {
    std::size_t s = begin;
    // The screen checks no days, so it is used only when the row itself already satisfies the day
    // limit.
    if (plain_.used && !check_days) {
      for (; s + 8 <= end && !failed_; s += 8) {
        unsigned pass = screen_eight(plain_, &list_.e[s], &list_.q[s],
                                     &list_.x[s], &list_.y[s], &list_.z[s]);
        // Orbits the screen rejects still count as candidates; those it lets pass are counted in
        // consider_slot.
        found_.candidates += 8 - std::size_t(std::popcount(pass));
        // Clearing the lowest set bit each time visits each passing orbit once, in increasing
        // order.
        for (; pass != 0; pass &= pass - 1)
          consider_slot(s + std::size_t(std::countr_zero(pass)), shift,
                        check_days);
      }
    }
    // The fewer than eight left over, or the whole range when the screen is not used.
    for (; s < end && !failed_; ++s) consider_slot(s, shift, check_days);
  }

  void consider_slot(std::size_t s, int shift, bool check_days) {
    kept_.line_day = list_.day[s] + shift;
    if (check_days &&
        std::abs(kept_.reference_day - kept_.line_day) > limits_.days)
      return;
    ++found_.candidates;
    // Candidates that the exact bounds reject are counted but never evaluated.
    if (surely_rejected(bounds_, job_.screen, list_.screen(s))) return;
    ++found_.evaluated;
    OrbitTerms current;
    current.elements = list_.elements(s);
    TermsCache::Entry scratch;
    const TermsCache::Entry& terms =
        list_.terms.get(s, current.elements, angles_, &block_, &scratch);
    current.sin_incl = terms.sin_incl;
    current.cos_incl = terms.cos_incl;
    current.sin_beta = terms.sin_beta;
    current.cos_beta = terms.cos_beta;
    current.lambda = terms.lambda;
    current.peri_longitude = terms.peri_longitude;
    // Terms the mode needs beyond those the cache keeps are computed here for each orbit.
    if (uncached_terms_ != 0)
      fill_criterion_terms(uncached_terms_, current, angles_);
    float first = 0, second = 0;
    compute_values(job_.mode, job_.reference, current, angles_, &first,
                   &second);
    kept_.first = first;
    kept_.second = second;
    if (!child_within_limits(kept_, job_.mode, limits_)) return;
    // A failed store sets failed_, which ends every loop of the pass and makes run return false.
    if (!found_.orbits.push_back({list_.ordinal[s], kept_.line_day, first, second}))
      failed_ = true;
  }

  const OrbitList& list_;
  const ListSection& section_;
  const ParentJob& job_;
  const AngleConstants& angles_;
  Accepted& found_;
  const Limits& limits_;
  // The terms of the mode beyond those the cache keeps, filled afresh.
  const unsigned uncached_terms_ = job_.mode.terms() & ~TermsCache::kKept;
  const Bounds bounds_;
  const PlainScreen plain_;
  const QWindow window_;
  KeptFields kept_;  // the fields accept_child reads
  TermsCache::Block block_;
  bool failed_ = false;
};

// The accepted orbit lines of a section, in list order, read back from the
// list's file (a run of lines close to each other by one read), through
// accept_child, with their values, into the match.
class AcceptedWriter {
 public:
  AcceptedWriter(const OrbitList& list, const ParentJob& job, Match* match)
      : list_(list), job_(job), match_(*match) {
    kept_.reference_day = job.reference_day;
    kept_.reference_id = job.reference_id;
  }

  // Sorting by ordinal puts the lines in list order before grouping them into reads.
  bool write(Accepted& found) {
    match_.candidates += found.candidates;
    match_.evaluated += found.evaluated;
    GrowingArray<Accepted::Orbit>& accepted = found.orbits;
    std::sort(accepted.begin(), accepted.end(),
              [](const Accepted::Orbit& a, const Accepted::Orbit& b) {
                return a.ordinal < b.ordinal;
              });
    if (!match_.lines.reserve(accepted.size())) return false;
    for (std::size_t k = 0; k < accepted.size();) {
      // Lines [k, end) read at once: each within kGap bytes of the one
      // before it, all within kSpan.
      const std::uint64_t from = list_.offset_of(accepted[k].ordinal);
      std::uint64_t to = from + list_.length_of(accepted[k].ordinal);
      std::size_t end = k + 1;
      for (; end < accepted.size(); ++end) {
        const std::uint64_t o = accepted[end].ordinal;
        const std::uint64_t at = list_.offset_of(o);
        // A line joins the group when it starts within kGap bytes of the previous end and ends
        // within kSpan of the group's start: from 1000 with length 100 gives to = 1100, and a line
        // of 100 bytes at 20000 joins, since 20000 <= 1100 + 32768 and 20100 <= 1000 + 262144.
        if (at > to + kGap || at + list_.length_of(o) > from + kSpan) break;
        to = at + list_.length_of(o);
      }
      // A short read means the file no longer holds the lines the list recorded.
      if (!bytes_.resize(std::size_t(to - from)) ||
          read_at(list_.file, bytes_.data(), bytes_.size(), from) !=
              bytes_.size())
        return false;  // the file changed under the run
      for (; k < end; ++k) {
        const Accepted::Orbit& a = accepted[k];
        const std::size_t n = list_.length_of(a.ordinal);
        LineBuffer line;
        std::memcpy(line.data(),
                    bytes_.data() + (list_.offset_of(a.ordinal) - from), n);
        // The rest of the fixed-size buffer is padded with spaces after the line's bytes.
        std::memset(line.data() + n, ' ', line.size() - n);
        kept_.line_day = a.line_day;
        kept_.first = a.first;
        kept_.second = a.second;
        std::array<char, 15> head;
        // The first 15 bytes are taken before accept_child and put_values see the line.
        std::memcpy(head.data(), line.data(), head.size());
        if (!accept_child(kept_, job_.mode, job_.limits, line)) return false;
        put_values(line, job_.mode, a.first, a.second);
        const int length = trimmed_length(line);
        if (!match_.lines.push_back({a.ordinal, match_.text.size(),
                                     std::uint32_t(length), a.line_day, a.first,
                                     a.second, head}) ||
            !match_.text.append(line.data(), std::size_t(length)))
          return false;
      }
    }
    return true;
  }

 private:
  // Lines read back together: at most kGap bytes apart, kSpan bytes in
  // all: fewer reads, each a call to the system, for some more bytes
  // copied.
  static constexpr std::uint64_t kGap = std::uint64_t(32) << 10,
                                 kSpan = std::uint64_t(256) << 10;

  const OrbitList& list_;
  const ParentJob& job_;
  Match& match_;
  KeptFields kept_;  // the fields accept_child reads
  GrowingArray<char> bytes_;
};

}  // namespace

// carried_month comes from the state's current month, and the limits from the reference id and the
// choice.
ParentJob job_of_state(const ProcessorState& state,
                       const AngleConstants& angles) {
  ParentJob job;
  job.mode = state.mode;
  job.limits = limits_for(state.reference_id, state.choice);
  job.reference = orbit_terms(state.reference, angles);
  job.screen = screen_of(job.reference);
  job.reference_day = state.reference_day;
  job.reference_month = state.reference_month;
  job.reference_id = state.reference_id;
  job.carried_month = state.current_month;
  return job;
}

// Every field that job_of_state copies from the state is compared, the reference elements bit for
// bit.
bool job_fits(const ParentJob& job, const ProcessorState& state) {
  return job.mode == state.mode && job.reference_day == state.reference_day &&
         job.reference_month == state.reference_month &&
         job.reference_id == state.reference_id &&
         job.carried_month == state.current_month &&
         same_bits(job.reference.elements, state.reference);
}

bool find_accepted(const OrbitList& list, const ListSection& section,
                   const ParentJob& job, const AngleConstants& angles,
                   Accepted* accepted) {
  // The list and both counts are reset, so an Accepted can be reused across parents.
  accepted->orbits.clear();
  accepted->candidates = accepted->evaluated = 0;
  return SectionMatcher(list, section, job, angles, accepted).run();
}

// The writer runs only when the matching pass succeeded.
bool match_parent(const OrbitList& list, const ListSection& section,
                  const ParentJob& job, const AngleConstants& angles,
                  Match* match) {
  Accepted accepted;
  return find_accepted(list, section, job, angles, &accepted) &&
         AcceptedWriter(list, job, match).write(accepted);
}
