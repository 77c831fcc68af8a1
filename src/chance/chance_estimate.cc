#include "chance/chance_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chance/random.h"
#include "table/days.h"
#include "util/uninitialized.h"

namespace {

constexpr double kShortList = 0.2;  // f above it: the list is too short
constexpr int kFarDays = 10;        // the second pass: more than 10 days

using Wide = unsigned __int128;

}  // namespace

MeanSpread mean_and_spread(std::uint64_t n, std::uint64_t sum, Wide squares) {
  MeanSpread m;
  m.mean = double(sum) / double(n);
  // n Σy² - (Σy)² = n (n - 1) s², exactly in integers, >= 0.
  const Wide scatter = Wide(n) * squares - Wide(sum) * Wide(sum);
  m.spread = std::sqrt(double(scatter) / (double(n) * double(n - 1)));
  return m;
}

bool far_in_time(const ParentJob& job, const ParentJob& other) {
  const int other_day =
      other.reference_day + year_wrap(job.reference_month, other.reference_month);
  return std::abs(job.reference_day - other_day) > kFarDays;
}

ChanceTally::ChanceTally(const RealisationPass& pass)
    : pass_(pass), tallies_(pass.jobs().size()) {}

void ChanceTally::add(std::uint64_t r, const std::vector<ParentCount>& counts) {
  for (const std::size_t job : pass_.active()) {
    const ParentCount& count = counts[job];
    JobTally& tally = tallies_[job];
    if (count.accepted >= pass_.truth()[job].kept.size()) ++tally.at_least_kept;
    tally.sum += count.reduced;
    tally.squares += Wide(count.reduced) * count.reduced;
    for (const GroupCount& g : count.foreign)
      tally.foreign.push_back({r, count.reduced, g.group, g.count});
  }
}

std::vector<ParentEstimate> ChanceTally::estimates(
    std::uint64_t realisations) const {
  const std::vector<ParentJob>& jobs = pass_.jobs();
  const std::size_t orbits = pass_.orbit_count();
  std::vector<ParentEstimate> estimates(jobs.size());
  // With the reduced sums of each job, the expected number and its spread.
  const auto expect = [&](ParentEstimate& e, std::uint64_t sum, Wide squares,
                          double* expected, double* spread) {
    if (!e.defined) return;
    const MeanSpread m = mean_and_spread(realisations, sum, squares);
    *expected = m.mean / (1 - e.window_share);
    *spread = m.spread / (1 - e.window_share);
  };

  // The first pass.
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    ParentEstimate& e = estimates[job];
    const ParentTruth& truth = pass_.truth()[job];
    e.kept = std::uint32_t(truth.kept.size());
    if (truth.window == 0) {
      // No realisation places an orbit in the window: k = 0 and X_r = 0 in
      // each, so X_r >= k in all R; expected = spread = 0, p = 1 exactly.
      e.at_least_kept = realisations;
      continue;
    }
    e.window_share = double(truth.window) / double(orbits);
    e.defined = truth.window < orbits;
    e.short_list = e.window_share > kShortList;
    const JobTally& tally = tallies_[job];
    e.at_least_kept = tally.at_least_kept;
    e.p = double(1 + tally.at_least_kept) / double(realisations + 1);
    e.floor = tally.at_least_kept == 0;
    expect(e, tally.sum, tally.squares, &e.first_expected, &e.first_spread);
  }

  // The second pass: Y_r less Z_r, the accepted shapes of the groups that
  // a flagged parent far in time keeps.
  const KeptGroups& groups = pass_.groups();
  for (const std::size_t job : pass_.active()) {
    ParentEstimate& e = estimates[job];
    const JobTally& tally = tallies_[job];
    const auto dropped = [&](std::uint32_t group) {
      for (const std::uint32_t owner : groups.owners[group])
        if (estimates[owner].floor && far_in_time(jobs[job], jobs[owner]))
          return true;
      return false;
    };
    std::uint64_t sum = tally.sum;
    Wide squares = tally.squares;
    // The entries of one realisation stand together.
    for (std::size_t k = 0; k < tally.foreign.size();) {
      const ForeignEntry& first = tally.foreign[k];
      std::uint64_t z = 0;
      for (; k < tally.foreign.size() && tally.foreign[k].r == first.r; ++k)
        if (dropped(tally.foreign[k].group)) z += tally.foreign[k].count;
      const std::uint64_t y = first.reduced;
      sum -= z;
      squares -= Wide(y) * y - Wide(y - z) * (y - z);
    }
    expect(e, sum, squares, &e.expected, &e.spread);
  }
  return estimates;
}

bool estimate_chance(RealisationPass& pass, const ChanceOptions& options,
                     WorkerTeam& team, std::vector<ParentEstimate>* estimates) {
  const std::size_t orbits = pass.orbit_count();
  const std::vector<std::size_t>& active = pass.active();
  const std::uint64_t realisations = options.realisations;
  ChanceTally tally(pass);
  if (!active.empty()) {
    // π of a realisation, and two of its inverses: the one in hand, and
    // the next, drawn beside the matching of the one in hand.
    Uninitialized<std::uint32_t> order, shape_at[2];
    if (!order.reset(orbits) || !shape_at[0].reset(orbits) ||
        !shape_at[1].reset(orbits))
      return false;
    const auto draw = [&](std::uint64_t r, std::uint32_t* into) {
      Xoshiro256 generator = realisation_generator(options.seed, r);
      random_permutation(generator, order.data(), orbits);
      for (std::size_t j = 0; j < orbits; ++j) into[order[j]] = std::uint32_t(j);
    };
    std::vector<ParentCount> counts(pass.jobs().size());
    std::vector<char> counted(active.size());
    draw(1, shape_at[0].data());
    for (std::uint64_t r = 1; r <= realisations; ++r) {
      const std::uint32_t* current = shape_at[(r - 1) % 2].data();
      std::uint32_t* next = shape_at[r % 2].data();
      pass.place_shapes(current, team);
      team.run(active.size() + 1, [&](std::size_t k) {
        if (k == 0) {
          if (r < realisations) draw(r + 1, next);
          return;
        }
        const bool done =
            pass.count_job(active[k - 1], current, &counts[active[k - 1]]);
        counted[k - 1] = done ? 1 : 0;
      });
      if (std::find(counted.begin(), counted.end(), 0) != counted.end())
        return false;
      tally.add(r, counts);
    }
  }
  *estimates = tally.estimates(realisations);
  return true;
}
