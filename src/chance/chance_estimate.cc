#include "chance/chance_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chance/random.h"
#include "messages/progress.h"
#include "util/uninitialized.h"

namespace {

constexpr double kShortList = 0.2;  // f above it: the list is too short
constexpr std::uint64_t kFdrInverse = 20;  // the FDR level, 1 / 0.05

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

std::size_t chance_shares(const std::vector<std::uint64_t>& kept_at,
                          const std::vector<std::uint64_t>& chance_at,
                          std::uint64_t realisations,
                          std::vector<double>* shares) {
  const std::size_t levels = kept_at.size();
  shares->assign(levels, 1.0);
  // At or below each level: the orbits kept (K_i) and the chance ones of
  // all realisations (C_i), the share C_i / (R K_i); then from the top,
  // the smallest share at or above each level. The threshold is decided in
  // integers: share <= 0.05 when 20 C_i <= R K_i.
  std::vector<std::uint64_t> kept(levels), chance(levels);
  std::uint64_t k = 0, c = 0;
  for (std::size_t i = 0; i < levels; ++i) {
    kept[i] = k += kept_at[i];
    chance[i] = c += chance_at[i];
  }
  double smallest = 1.0;
  std::size_t at_fdr = 0;
  for (std::size_t i = levels; i-- > 0;) {
    const double share =
        double(chance[i]) / (double(realisations) * double(kept[i]));
    smallest = std::min(smallest, share);
    (*shares)[i] = smallest;
    if (at_fdr == 0 &&
        Wide(chance[i]) * kFdrInverse <= Wide(realisations) * kept[i])
      at_fdr = i + 1;
  }
  return at_fdr;
}

ChanceTally::ChanceTally(const RealisationPass& pass)
    : pass_(pass), tallies_(pass.jobs().size()) {
  for (const std::size_t job : pass.active())
    tallies_[job].at_level.assign(pass.truth()[job].levels.size() + 1, 0);
}

void ChanceTally::add(const std::vector<ParentCount>& counts) {
  for (const std::size_t job : pass_.active()) {
    const ParentCount& count = counts[job];
    JobTally& tally = tallies_[job];
    if (count.pool >= pass_.truth()[job].kept.size()) ++tally.at_least_kept;
    tally.sum += count.pool;
    tally.squares += Wide(count.pool) * count.pool;
    for (const std::uint32_t rank : count.ranks) ++tally.at_level[rank];
  }
}

std::vector<ParentEstimate> ChanceTally::estimates(
    std::uint64_t realisations) const {
  const std::vector<ParentJob>& jobs = pass_.jobs();
  const std::size_t orbits = pass_.orbit_count();
  std::vector<ParentEstimate> estimates(jobs.size());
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
    e.short_list = e.window_share > kShortList;
    const JobTally& tally = tallies_[job];
    e.at_least_kept = tally.at_least_kept;
    e.p = double(1 + tally.at_least_kept) / double(realisations + 1);
    e.floor = tally.at_least_kept == 0;
    const MeanSpread m = mean_and_spread(realisations, tally.sum, tally.squares);
    e.expected = m.mean;
    e.spread = m.spread;

    // The kept orbits by level, their shares, and the threshold.
    const std::vector<double>& levels = truth.levels;
    std::vector<std::uint64_t> kept_at(levels.size(), 0);
    std::vector<std::size_t> level_of(truth.kept_r.size());
    for (std::size_t k = 0; k < truth.kept_r.size(); ++k) {
      level_of[k] = std::size_t(
          std::lower_bound(levels.begin(), levels.end(), truth.kept_r[k]) -
          levels.begin());
      ++kept_at[level_of[k]];
    }
    const std::vector<std::uint64_t> chance_at(
        tally.at_level.begin(),
        tally.at_level.begin() + std::ptrdiff_t(levels.size()));
    std::vector<double> level_shares;
    const std::size_t at_fdr =
        chance_shares(kept_at, chance_at, realisations, &level_shares);
    e.shares.resize(truth.kept_r.size());
    for (std::size_t k = 0; k < truth.kept_r.size(); ++k)
      e.shares[k] = level_shares[level_of[k]];
    if (at_fdr > 0) {
      e.fdr = true;
      e.fdr_r = levels[at_fdr - 1];
      for (std::size_t i = 0; i < at_fdr; ++i)
        e.kept_at_fdr += std::uint32_t(kept_at[i]);
    }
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
      tally.add(counts);
      if (options.progress != nullptr) options.progress->advance_to(r);
    }
  }
  *estimates = tally.estimates(realisations);
  return true;
}
