#include "chance/realisation_pass.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>

#include "chance/sun_longitude.h"
#include "matching/acceptance.h"
#include "runs/line_rules.h"
#include "table/line_format.h"

namespace {

constexpr std::size_t kSlotsPerTask = 2048;

// The node field (Ω), the fourth of the element fields.
constexpr int kNodeColumn = kElementColumn + 3 * kElementWidth;

// Merges ranges that touch or overlap.
std::vector<std::pair<std::size_t, std::size_t>> merged(
    std::vector<std::pair<std::size_t, std::size_t>> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const auto& range : ranges) {
    if (!out.empty() && range.first <= out.back().second)
      out.back().second = std::max(out.back().second, range.second);
    else
      out.push_back(range);
  }
  return out;
}

// The parents' kept sets as groups of shapes (KeptGroups).
KeptGroups group_kept_sets(const std::vector<ParentTruth>& truth,
                           std::size_t orbits) {
  std::vector<std::vector<std::uint32_t>> owners(orbits);
  for (std::size_t job = 0; job < truth.size(); ++job)
    for (const std::uint32_t ordinal : truth[job].kept)
      owners[ordinal].push_back(std::uint32_t(job));
  KeptGroups groups;
  groups.group_of.assign(orbits, 0);
  groups.owners.emplace_back();
  std::map<std::vector<std::uint32_t>, std::uint32_t> numbers;
  for (std::size_t ordinal = 0; ordinal < orbits; ++ordinal) {
    if (owners[ordinal].empty()) continue;
    const auto [at, added] = numbers.emplace(
        owners[ordinal], std::uint32_t(groups.owners.size()));
    if (added) groups.owners.push_back(owners[ordinal]);
    groups.group_of[ordinal] = at->second;
  }
  return groups;
}

}  // namespace

std::size_t ParentWindow::size() const {
  std::size_t n = 0;
  for (int k = 0; k < count; ++k) n += ranges[k].end - ranges[k].begin;
  return n;
}

ParentWindow window_of(const OrbitList& list, const ParentJob& job) {
  const int days = limits_for(job.reference_id).days;
  const int r = job.reference_day;
  const int rm = job.reference_month;
  ParentWindow window;
  // Slots of the class whose line day, base day + shift, lies within `days`
  // of the reference day.
  const auto add = [&](int day_class, int first, int last, int shift) {
    WindowRange range;
    range.shift = shift;
    list.slots(day_class, first, last, &range.begin, &range.end);
    if (range.begin < range.end) window.ranges[window.count++] = range;
  };
  const auto add_days = [&](int day_class, int shift) {
    add(day_class, r - shift - days, r - shift + days, shift);
  };
  add_days(kOtherMonth, 0);
  add_days(kJanuary, year_wrap(rm, 1));
  add_days(kDecember, year_wrap(rm, 12));
  // The lines whose month is carried into the pass all have day number 0.
  const int carried_day = year_wrap(rm, job.carried_month);
  if (std::abs(r - carried_day) <= days) add(kCarried, 0, 0, carried_day);
  return window;
}

bool RealisationPass::prepare(const OrbitList& list,
                              const std::vector<ParentJob>& jobs,
                              const AngleConstants& angles, WorkerTeam& team) {
  list_ = &list;
  jobs_ = &jobs;
  angles_ = angles;
  s_terms_ = list.with_s_terms;
  const std::size_t orbits = list.orbit_count();

  // The real list, by the engine's own pass.
  truth_.assign(jobs.size(), ParentTruth());
  windows_.assign(jobs.size(), ParentWindow());
  bounds_.assign(jobs.size(), Bounds());
  team.run(jobs.size(), [&](std::size_t job) {
    Match match;
    match_parent(list, jobs[job], angles, &match);
    ParentTruth& truth = truth_[job];
    truth.kept.reserve(match.lines.size());
    for (const Match::Line& line : match.lines)
      truth.kept.push_back(line.ordinal);
    windows_[job] = window_of(list, jobs[job]);
    truth.window = windows_[job].size();
    bounds_[job] = bounds_for(jobs[job].mode,
                              limits_for(jobs[job].reference_id), angles);
  });
  active_.clear();
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (truth_[job].window == 0) continue;
    active_.push_back(job);
    const ParentWindow& window = windows_[job];
    for (int k = 0; k < window.count; ++k)
      ranges.emplace_back(window.ranges[k].begin, window.ranges[k].end);
  }
  // The slots inside any window, in pieces of at most kSlotsPerTask.
  pieces_.clear();
  for (const auto& [first, end] : merged(std::move(ranges)))
    for (std::size_t from = first; from < end; from += kSlotsPerTask)
      pieces_.emplace_back(from, std::min(end, from + kSlotsPerTask));
  groups_ = group_kept_sets(truth_, orbits);

  // The shapes, as the lines read.
  if (!shapes_.reset(orbits) || !screens_.reset(orbits) ||
      !terms_.reset(orbits))
    return false;
  filled_.reset(new (std::nothrow) std::atomic<std::uint8_t>[orbits]);
  if (orbits > 0 && filled_ == nullptr) return false;
  const std::size_t tasks = (orbits + kSlotsPerTask - 1) / kSlotsPerTask;
  team.run(tasks, [&](std::size_t task) {
    const std::size_t to = std::min(orbits, (task + 1) * kSlotsPerTask);
    for (std::size_t ordinal = task * kSlotsPerTask; ordinal < to; ++ordinal) {
      const LineBuffer line = list.line(list.orbit_record[ordinal]);
      Shape shape{};
      // Both read: the list was indexed, so every element field reads.
      (void)read_elements(line, angles.rad, &shape.elements);
      (void)read_real_field(columns(line, kNodeColumn, kElementWidth),
                            &shape.node_degrees);
      shape.day = list.base_day[ordinal];
      OrbitTerms plane{};
      plane.elements = shape.elements;
      fill_plane_terms(plane);
      shape.sin_incl = plane.sin_incl;
      shape.cos_incl = plane.cos_incl;
      shapes_[ordinal] = shape;
    }
  });
  return true;
}

void RealisationPass::place_shape(std::size_t slot,
                                  const std::uint32_t* shape_at) {
  const OrbitList& list = *list_;
  const std::uint32_t position = list.slot_ordinal[slot];
  const std::uint32_t shape_ordinal = shape_at[position];
  const Shape& shape = shapes_[shape_ordinal];
  OrbitTerms terms{};
  terms.elements = shape.elements;
  // The node turns with the Sun from the shape's date to the position's,
  // unless either date is no day of the year (an unreadable date: 0).
  const int from = shape.day;
  const int to = list.base_day[position];
  if (is_day_of_year(from) && is_day_of_year(to))
    terms.elements.node = float(
        double(turned_node(shape.node_degrees, from, to)) * double(angles_.rad));
  terms.sin_incl = shape.sin_incl;
  terms.cos_incl = shape.cos_incl;
  terms_[slot] = terms;
  screens_[slot] = screen_of(terms);  // the elements and plane terms alone
  filled_[slot].store(0, std::memory_order_relaxed);
}

const OrbitTerms& RealisationPass::complete_terms(std::size_t slot,
                                                  OrbitTerms* scratch) const {
  std::atomic<std::uint8_t>& state = filled_[slot];
  std::uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == 2) return terms_[slot];
  // Only the fields filled here are written; the elements and the plane
  // terms, which other threads read meanwhile, are not.
  const bool mine =
      seen == 0 && state.compare_exchange_strong(seen, 1,
                                                 std::memory_order_acq_rel);
  OrbitTerms filled{};
  filled.elements = terms_[slot].elements;
  filled.sin_incl = terms_[slot].sin_incl;
  filled.cos_incl = terms_[slot].cos_incl;
  fill_perihelion_terms(filled, angles_);
  if (s_terms_) fill_s_terms(filled, angles_);
  if (!mine) {
    *scratch = filled;
    return *scratch;
  }
  OrbitTerms& terms = terms_[slot];
  terms.sin_beta = filled.sin_beta;
  terms.cos_beta = filled.cos_beta;
  terms.lambda = filled.lambda;
  terms.peri_longitude = filled.peri_longitude;
  state.store(2, std::memory_order_release);
  return terms;
}

void RealisationPass::place_shapes(const std::uint32_t* shape_at,
                                   WorkerTeam& team) {
  team.run(pieces_.size(), [&](std::size_t piece) {
    for (std::size_t s = pieces_[piece].first; s < pieces_[piece].second; ++s)
      place_shape(s, shape_at);
  });
}

void RealisationPass::count_job(std::size_t job, const std::uint32_t* shape_at,
                                ParentCount* count) const {
  const OrbitList& list = *list_;
  const ParentJob& parent = (*jobs_)[job];
  const ParentWindow& window = windows_[job];
  const Bounds& bounds = bounds_[job];
  OrbitTerms scratch{};
  KeptFields kept;  // the fields accept_child reads
  kept.reference_day = parent.reference_day;
  kept.reference_id = parent.reference_id;
  LineBuffer line = blank_line();  // its ID is not "QZN": never rewritten
  count->accepted = 0;
  count->reduced = 0;
  count->foreign.clear();
  std::vector<std::uint32_t> foreign;
  for (int k = 0; k < window.count; ++k) {
    const WindowRange& range = window.ranges[k];
    for (std::size_t s = range.begin; s < range.end; ++s) {
      if (surely_rejected(bounds, parent.screen, screens_[s])) continue;
      float d = 0, dp = 0;
      compute_values(parent.mode, parent.reference,
                     complete_terms(s, &scratch), angles_, &d, &dp);
      const std::uint32_t position = list.slot_ordinal[s];
      kept.line_day = list.base_day[position] + range.shift;
      kept.d = d;
      kept.dp = dp;
      if (!accept_child(kept, line)) continue;
      ++count->accepted;
      const std::uint32_t group = groups_.group_of[shape_at[position]];
      if (group == 0) {
        ++count->reduced;
        continue;
      }
      const std::vector<std::uint32_t>& owners = groups_.owners[group];
      if (std::binary_search(owners.begin(), owners.end(),
                             std::uint32_t(job)))
        continue;  // a shape of its own kept set
      ++count->reduced;
      foreign.push_back(group);
    }
  }
  std::sort(foreign.begin(), foreign.end());
  for (const std::uint32_t group : foreign) {
    if (!count->foreign.empty() && count->foreign.back().group == group)
      ++count->foreign.back().count;
    else
      count->foreign.push_back({group, 1});
  }
}

void RealisationPass::run(const std::uint32_t* shape_at, WorkerTeam& team,
                          std::vector<ParentCount>* counts) {
  counts->assign(jobs_->size(), ParentCount());
  place_shapes(shape_at, team);
  team.run(active_.size(), [&](std::size_t k) {
    count_job(active_[k], shape_at, &(*counts)[active_[k]]);
  });
}
