#include "chance/realisation_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "chance/dense_groups.h"
#include "chance/sun_longitude.h"
#include "matching/acceptance.h"
#include "matching/two_file_run.h"
#include "table/days.h"
#include "table/line_format.h"

namespace {

constexpr std::size_t kPositionsPerTask = 4096;

// The node field (Ω), the fourth of the element fields.
constexpr int kNodeColumn = kElementColumn + 3 * kElementWidth;

// The orbit lines of the list in each day class, by base day, summed:
// how many lie in a day window.
class DayCounts {
 public:
  DayCounts(const std::int16_t* days, const std::uint8_t* classes,
            std::size_t n) {
    for (std::size_t o = 0; o < n; ++o) {
      min_day_ = std::min<int>(min_day_, days[o]);
      max_day_ = std::max<int>(max_day_, days[o]);
    }
    if (n == 0) return;
    const std::size_t width = std::size_t(max_day_ - min_day_) + 2;
    for (std::vector<std::size_t>& sums : sums_) sums.assign(width, 0);
    for (std::size_t o = 0; o < n; ++o)
      ++sums_[classes[o]][std::size_t(days[o] - min_day_) + 1];
    for (std::vector<std::size_t>& sums : sums_)
      for (std::size_t k = 1; k < width; ++k) sums[k] += sums[k - 1];
  }

  // The lines of the class with base day in [first, last].
  std::size_t within(int day_class, int first, int last) const {
    first = std::max(first, min_day_);
    last = std::min(last, max_day_);
    if (first > last) return 0;
    const std::vector<std::size_t>& sums = sums_[day_class];
    return sums[std::size_t(last - min_day_) + 1] -
           sums[std::size_t(first - min_day_)];
  }

  // The lines whose date passes the window of the job, as the matcher takes
  // each class: line day = base day + the year wrap of the class.
  std::size_t window(const ParentJob& job) const {
    const int days = job.limits.days;
    const int r = job.reference_day, rm = job.reference_month;
    const auto in = [&](int day_class, int shift) {
      return within(day_class, r - shift - days, r - shift + days);
    };
    return in(kOtherMonth, 0) + in(kJanuary, year_wrap(rm, 1)) +
           in(kDecember, year_wrap(rm, 12)) +
           in(kCarried, year_wrap(rm, job.carried_month));
  }

 private:
  int min_day_ = INT32_MAX, max_day_ = INT32_MIN;
  std::vector<std::size_t> sums_[kDayClasses];
};

// What a job's thread could not make of its truth.
enum : char { kMade = 0, kNoMemory = 1, kUnread = 2 };

// The membership pairs of a job, malloc's until the table adopts them.
struct JobPairs {
  struct Free {
    void operator()(MemberPair* p) const { std::free(p); }
  };
  std::unique_ptr<MemberPair, Free> pairs;
  std::size_t count = 0;
};

// The pairs of the orbit lines the job of that index keeps (in list order):
// their heads read back from the list, their line numbers left for
// resolve_member_lines.
//   returns kMade, kNoMemory, or kUnread when a line no longer reads
char make_pairs(const OrbitList& list, const ParentJob& job, std::size_t index,
                const std::vector<Accepted::Orbit>& kept, JobPairs* made) {
  made->pairs.reset(static_cast<MemberPair*>(
      std::malloc(kept.size() * sizeof(MemberPair) + 1)));
  if (made->pairs == nullptr) return kNoMemory;
  made->count = kept.size();
  LineBuffer line;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Accepted::Orbit& orbit = kept[k];
    if (!list.line(orbit.ordinal, &line)) return kUnread;
    made->pairs.get()[k] =
        make_pair(std::uint32_t(index), orbit.ordinal, 0, line.data(),
                  std::abs(job.reference_day - orbit.line_day), orbit.first,
                  orbit.second);
  }
  return kMade;
}

}  // namespace

double scaled_distance(const CriterionMode& mode, const Limits& limits,
                       float first, float second) {
  double r = INFINITY;
  // Written so that a NaN value does not count.
  const auto take = [&r](float value, float limit) {
    const double scaled = double(value) / double(limit);
    if (scaled < r) r = scaled;
  };
  take(first, limits.of(mode.first));
  if (mode.has_second()) take(second, limits.of(mode.second_id()));
  return r;
}

RealisationPass::Prepared RealisationPass::prepare(
    OrbitList& list, const std::vector<ParentJob>& jobs,
    const AngleConstants& angles, WorkerTeam& team, MemberTable* members) {
  list_ = &list;
  jobs_ = &jobs;
  angles_ = angles;
  const std::size_t orbits = std::size_t(list.orbits);
  const ListSection& section = list.sections[0];
  const std::size_t rows = list.row_offsets.size() - 1;

  // The day and day class of each position, from the list's index.
  if (!position_day_.reset(orbits) || !position_class_.reset(orbits))
    return Prepared::NoMemory;
  const std::size_t class_rows =
      std::size_t(section.days) * std::size_t(section.bins);
  for (std::size_t row = 0; row < rows; ++row) {
    const auto day_class = std::uint8_t((row - section.first_row) / class_rows);
    for (std::size_t s = list.row_begin(row); s < list.row_end(row); ++s) {
      position_day_[list.ordinal[s]] = list.day[s];
      position_class_[list.ordinal[s]] = day_class;
    }
  }

  // The real list, by the engine's matcher.
  truth_.assign(jobs.size(), ParentTruth());
  std::vector<char> failed(jobs.size(), kMade);
  std::vector<JobPairs> pairs(members != nullptr ? jobs.size() : 0);
  const DayCounts day_counts(position_day_.data(), position_class_.data(),
                             orbits);
  team.run(jobs.size(), [&](std::size_t job) {
    Accepted accepted;
    ParentTruth& truth = truth_[job];
    if (!find_accepted(list, section, jobs[job], angles, &accepted)) {
      failed[job] = kNoMemory;
      return;
    }
    // In list order, with their scaled distances.
    const Limits& limits = jobs[job].limits;
    std::vector<Accepted::Orbit> kept(accepted.orbits.begin(),
                                      accepted.orbits.end());
    std::sort(kept.begin(), kept.end(),
              [](const Accepted::Orbit& a, const Accepted::Orbit& b) {
                return a.ordinal < b.ordinal;
              });
    for (const Accepted::Orbit& orbit : kept) {
      truth.kept.push_back(std::uint32_t(orbit.ordinal));
      truth.kept_r.push_back(
          scaled_distance(jobs[job].mode, limits, orbit.first, orbit.second));
    }
    truth.levels = truth.kept_r;
    std::sort(truth.levels.begin(), truth.levels.end());
    truth.levels.erase(std::unique(truth.levels.begin(), truth.levels.end()),
                       truth.levels.end());
    truth.window = day_counts.window(jobs[job]);
    if (members != nullptr)
      failed[job] = make_pairs(list, jobs[job], job, kept, &pairs[job]);
  });
  if (std::find(failed.begin(), failed.end(), kNoMemory) != failed.end())
    return Prepared::NoMemory;
  if (std::find(failed.begin(), failed.end(), kUnread) != failed.end())
    return Prepared::ListChanged;
  if (members != nullptr) {
    for (std::size_t job = 0; job < jobs.size(); ++job) {
      members->begin_parent({.line = jobs[job].parent_line + 1,
                             .id = jobs[job].reference_id,
                             .mode = jobs[job].mode,
                             .limits = jobs[job].limits});
      members->adopt(pairs[job].pairs.release(), pairs[job].count);
    }
    resolve_member_lines(list, members);
    if (members->failed()) return Prepared::NoMemory;
  }
  active_.clear();
  for (std::size_t job = 0; job < jobs.size(); ++job)
    if (truth_[job].window > 0) active_.push_back(job);

  // The shapes, as the lines read.
  if (!shapes_.reset(orbits)) return Prepared::NoMemory;
  const std::size_t tasks = (orbits + kPositionsPerTask - 1) / kPositionsPerTask;
  std::vector<char> unread(tasks, 0);
  team.run(tasks, [&](std::size_t task) {
    const std::size_t to = std::min(orbits, (task + 1) * kPositionsPerTask);
    for (std::size_t o = task * kPositionsPerTask; o < to; ++o) {
      LineBuffer line;
      Shape shape{};
      // Both read, the list having no unreadable orbit line, unless the
      // file changed.
      if (!list.line(o, &line) ||
          !read_elements(line, angles.rad, &shape.elements) ||
          !read_real_field(columns(line, kNodeColumn, kElementWidth),
                           &shape.node_degrees)) {
        unread[task] = 1;
        return;
      }
      OrbitTerms plane{};
      plane.elements = shape.elements;
      fill_plane_terms(plane);
      shape.sin_incl = plane.sin_incl;
      shape.cos_incl = plane.cos_incl;
      shapes_[o] = shape;
    }
  });
  if (std::find(unread.begin(), unread.end(), 1) != unread.end())
    return Prepared::ListChanged;

  // The dense groups, grid by grid.
  if (!dense_.reset(orbits)) return Prepared::NoMemory;
  std::fill(dense_.data(), dense_.data() + orbits, std::uint8_t(0));
  {
    Uninitialized<std::uint64_t> cells;
    if (!cells.reset(orbits)) return Prepared::NoMemory;
    for (int grid = 0; grid < 2; ++grid) {
      team.run(tasks, [&](std::size_t task) {
        const std::size_t to = std::min(orbits, (task + 1) * kPositionsPerTask);
        for (std::size_t o = task * kPositionsPerTask; o < to; ++o)
          cells[o] = dense_cell(shapes_[o].elements, shapes_[o].node_degrees,
                                position_day_[o], angles, grid);
      });
      if (!mark_dense_cells(cells.data(), orbits, dense_.data()))
        return Prepared::NoMemory;
    }
  }
  dense_count_ = std::size_t(
      std::count(dense_.data(), dense_.data() + orbits, std::uint8_t(1)));

  // The synthetic list: the list's one section, rows and slots of its own,
  // in the room of the list's.
  list.release_slots();
  unsigned terms = 0;
  for (const ParentJob& job : jobs) terms |= job.mode.terms();
  synthetic_.orbits = list.orbits;
  if (!synthetic_.sections.push_back(section) ||
      !synthetic_.row_offsets.reset(rows + 1) ||
      !synthetic_.reset_slots(orbits) ||
      !synthetic_.terms.reset(orbits, terms) ||
      !row_of_position_.reset(orbits) || !next_slot_.reset(rows + 1))
    return Prepared::NoMemory;
  return Prepared::Done;
}

OrbitTerms RealisationPass::synthetic_orbit(
    std::size_t position, const std::uint32_t* shape_at) const {
  const Shape& shape = shapes_[shape_at[position]];
  OrbitTerms terms{};
  terms.elements = shape.elements;
  // The node turns with the Sun from the shape's date to the position's,
  // unless either date is no day of the year (an unreadable date: 0).
  const int from = position_day_[shape_at[position]];
  const int to = position_day_[position];
  if (is_day_of_year(from) && is_day_of_year(to))
    terms.elements.node = float(
        double(turned_node(shape.node_degrees, from, to)) * double(angles_.rad));
  terms.sin_incl = shape.sin_incl;
  terms.cos_incl = shape.cos_incl;
  return terms;
}

void RealisationPass::place_shapes(const std::uint32_t* shape_at,
                                   WorkerTeam& team) {
  const std::size_t orbits = orbit_count();
  const std::size_t rows = synthetic_.row_offsets.size() - 1;
  const ListSection& section = synthetic_.sections[0];
  // The row of each synthetic orbit.
  const std::size_t tasks = (orbits + kPositionsPerTask - 1) / kPositionsPerTask;
  team.run(tasks, [&](std::size_t task) {
    const std::size_t to = std::min(orbits, (task + 1) * kPositionsPerTask);
    for (std::size_t p = task * kPositionsPerTask; p < to; ++p) {
      const OrbitTerms terms = synthetic_orbit(p, shape_at);
      row_of_position_[p] = std::uint32_t(OrbitList::row_of(
          section, position_class_[p], position_day_[p], terms.elements.q,
          in_q_bins(terms.elements, terms.sin_incl)));
    }
  });
  // The rows' slots (a counting sort, in list order within a row).
  std::uint32_t* offsets = synthetic_.row_offsets.data();
  std::fill(offsets, offsets + rows + 1, 0);
  for (std::size_t p = 0; p < orbits; ++p) ++offsets[row_of_position_[p] + 1];
  for (std::size_t r = 1; r <= rows; ++r) offsets[r] += offsets[r - 1];
  std::copy(offsets, offsets + rows + 1, next_slot_.data());
  // Each thread fills the slots of a share of the rows.
  const std::size_t shares = std::size_t(team.helpers()) + 1;
  std::vector<std::size_t> share_row(shares + 1);
  synthetic_.share_rows(shares, share_row.data());
  team.run(shares, [&](std::size_t t) {
    const std::size_t first = share_row[t], last = share_row[t + 1];
    if (first >= last) return;
    for (std::size_t p = 0; p < orbits; ++p) {
      const std::uint32_t row = row_of_position_[p];
      if (row < first || row >= last) continue;
      synthetic_.set_slot(next_slot_[row]++, synthetic_orbit(p, shape_at),
                          position_day_[p], std::uint32_t(p));
    }
  });
  synthetic_.terms.clear();
}

bool RealisationPass::count_job(std::size_t job, const std::uint32_t* shape_at,
                                ParentCount* count) const {
  count->accepted = 0;
  count->pool = 0;
  count->ranks.clear();
  Accepted accepted;
  const ParentJob& parent = (*jobs_)[job];
  if (!find_accepted(synthetic_, synthetic_.sections[0], parent, angles_,
                     &accepted))
    return false;
  const Limits& limits = parent.limits;
  const std::vector<double>& levels = truth_[job].levels;
  for (const Accepted::Orbit& orbit : accepted.orbits) {
    ++count->accepted;
    if (dense_[shape_at[orbit.ordinal]] != 0) continue;
    ++count->pool;
    const double r = scaled_distance(parent.mode, limits, orbit.first, orbit.second);
    count->ranks.push_back(std::uint32_t(
        std::lower_bound(levels.begin(), levels.end(), r) - levels.begin()));
  }
  return true;
}

bool RealisationPass::run(const std::uint32_t* shape_at, WorkerTeam& team,
                          std::vector<ParentCount>* counts) {
  counts->assign(jobs_->size(), ParentCount());
  place_shapes(shape_at, team);
  std::vector<char> failed(active_.size(), 0);
  team.run(active_.size(), [&](std::size_t k) {
    if (!count_job(active_[k], shape_at, &(*counts)[active_[k]])) failed[k] = 1;
  });
  return std::find(failed.begin(), failed.end(), 1) == failed.end();
}
