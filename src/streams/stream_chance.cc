#include "streams/stream_chance.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "chance/random.h"
#include "chance/sun_longitude.h"

namespace {

constexpr float kFirstCap = 0.004f;
constexpr float kCapGrowth = 1.5f;
constexpr std::size_t kOrbitsPerTask = 4096;

// One realisation's orbits: those of the list that take part (all, or all
// but those left out), at positions 0 ... m-1.
class Realisation {
 public:
  [[nodiscard]] bool reset(const StreamList& list, const std::uint8_t* left_out) {
    const std::size_t n = list.size;
    std::size_t m = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (left_out == nullptr || left_out[k] == 0) ++m;
    if (!terms_.reset(m) || !order_.reset(m) || !shape_at_.reset(m) ||
        !orbit_.reset(m) || !day_.reset(m))
      return false;
    std::size_t p = 0;
    for (std::size_t k = 0; k < n; ++k)
      if (left_out == nullptr || left_out[k] == 0) {
        orbit_[p] = std::uint32_t(k);
        day_[p++] = list.day[k];
      }
    return true;
  }

  // Realisation r: position p holds the shape of the orbit at position
  // shape_at[p], at the date of the orbit at p, its node turned from the
  // one date to the other.
  void make(const StreamList& list, StreamCriterion criterion,
            std::uint64_t seed, std::uint64_t r, const AngleConstants& angles,
            WorkerTeam& team) {
    const std::size_t m = terms_.size();
    Xoshiro256 generator = realisation_generator(seed, r);
    random_permutation(generator, order_.data(), m);
    for (std::size_t j = 0; j < m; ++j) shape_at_[order_[j]] = std::uint32_t(j);
    team.run((m + kOrbitsPerTask - 1) / kOrbitsPerTask, [&](std::size_t t) {
      const std::size_t to = std::min(m, (t + 1) * kOrbitsPerTask);
      for (std::size_t p = t * kOrbitsPerTask; p < to; ++p) {
        const std::uint32_t s = orbit_[shape_at_[p]];
        OrbitTerms terms{};
        terms.elements = list.terms[s].elements;
        const int from = list.day[s], to_day = day_[p];
        if (is_day_of_year(from) && is_day_of_year(to_day))
          terms.elements.node =
              float(double(turned_node(list.info[s].node_degrees, from,
                                       to_day)) *
                    double(angles.rad));
        if (criterion == StreamCriterion::D)
          fill_plane_terms(terms);
        else
          fill_d_prime_terms(terms, angles);
        terms_[p] = terms;
      }
    });
  }

  OrbitSet orbits() const { return {terms_.data(), day_.data(), terms_.size()}; }

 private:
  Uninitialized<OrbitTerms> terms_;
  Uninitialized<std::uint32_t> order_, shape_at_;
  Uninitialized<std::uint32_t> orbit_;  // the list's orbit at a position
  Uninitialized<std::int16_t> day_;
};

// A change of the number of groups of the minimum size or more at a value.
struct CountChange {
  float value;
  int change;
};

// The changes of one realisation up to the cap, by Kruskal's order of its
// pairs (with the core rule, a pair counts at the largest of its value and
// both core values).
// The memory of count_changes, kept from one realisation to the next.
struct ChangeScratch {
  GrowingArray<LinkedPair> pairs;
  Uninitialized<float> core;
  std::vector<std::uint32_t> parent, size;
};

bool count_changes(const LinkSearch& search, const LinkRule& rule,
                   std::size_t n, std::size_t min_members, WorkerTeam& team,
                   ChangeScratch& scratch, std::vector<CountChange>* changes) {
  GrowingArray<LinkedPair>& pairs = scratch.pairs;
  if (!search.pairs(rule, team, &pairs)) return false;
  if (rule.core > 0) {
    Uninitialized<float>& core = scratch.core;
    if ((core.size() != n && !core.reset(n)) ||
        !search.core_values(rule.core, rule.days, team, core.data()))
      return false;
    std::size_t kept = 0;
    for (const LinkedPair& p : pairs) {
      const float v = std::max({p.value, core[p.a], core[p.b]});
      if (v <= rule.limit) pairs[kept++] = {p.a, p.b, v};
    }
    if (!pairs.resize(kept)) return false;
    std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
      if (x.value != y.value) return x.value < y.value;
      if (x.a != y.a) return x.a < y.a;
      return x.b < y.b;
    });
  }
  std::vector<std::uint32_t>& parent = scratch.parent;
  std::vector<std::uint32_t>& size = scratch.size;
  parent.resize(n);
  size.assign(n, 1);
  for (std::size_t k = 0; k < n; ++k) parent[k] = std::uint32_t(k);
  const auto root = [&](std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const LinkedPair& p : pairs) {
    std::uint32_t a = root(p.a), b = root(p.b);
    if (a == b) continue;
    if (size[a] < size[b]) std::swap(a, b);
    const bool big_a = size[a] >= min_members, big_b = size[b] >= min_members;
    parent[b] = a;
    size[a] += size[b];
    const int change =
        (size[a] >= min_members ? 1 : 0) - (big_a ? 1 : 0) - (big_b ? 1 : 0);
    if (change != 0) changes->push_back({p.value, change});
  }
  return true;
}

// The largest multiple of 10^-5 whose float lies below `value` (>= 0).
float grid_below(float value) {
  auto k = std::int64_t(std::ceil(double(value) * 1e5));
  while (k > 0 && !(float(double(k) / 1e5) < value)) --k;
  return float(double(k) / 1e5);
}

}  // namespace

double ChanceBackground::chance(std::size_t members) const {
  std::size_t holding = 0;
  for (const std::uint32_t l : largest) holding += l >= members ? 1 : 0;
  return double(1 + holding) / double(largest.size() + 1);
}

std::vector<std::uint32_t> group_sizes(const std::uint32_t* label,
                                       std::size_t n,
                                       std::size_t min_members) {
  std::vector<std::uint32_t> count(n, 0);
  for (std::size_t k = 0; k < n; ++k)
    if (label[k] != kNoGroup) ++count[label[k]];
  std::vector<std::uint32_t> sizes;
  for (const std::uint32_t c : count)
    if (c >= min_members) sizes.push_back(c);
  std::sort(sizes.rbegin(), sizes.rend());
  return sizes;
}

bool chance_background(const StreamList& list, const ChanceSettings& settings,
                       const std::uint8_t* left_out, bool with_chance,
                       const AngleConstants& angles, WorkerTeam& team,
                       ChanceBackground* background) {
  const std::uint64_t r_count = settings.realisations;
  Realisation realisation;
  if (!realisation.reset(list, left_out)) return false;
  const std::size_t n = realisation.orbits().size;
  // One search and one scratch for every realisation: their memory stays.
  LinkSearch search;
  ChangeScratch scratch;
  LinkRule rule = settings.rule;
  if (!settings.given) {
    // The caps grow until the average number of groups exceeds the level
    // at a value within the cap: below it, the count is exact.
    background->bounded = true;
    rule.limit = kHighestLimit;
    for (float cap = kFirstCap;; cap = std::min(cap * kCapGrowth,
                                                kHighestLimit)) {
      std::vector<CountChange> changes;
      LinkRule capped = settings.rule;
      capped.limit = cap;
      for (std::uint64_t r = 1; r <= r_count; ++r) {
        realisation.make(list, settings.criterion, settings.seed, r, angles,
                         team);
        if (!search.prepare(realisation.orbits(), settings.criterion, cap,
                            angles, team) ||
            !count_changes(search, capped, n, settings.min_members, team,
                           scratch, &changes))
          return false;
      }
      std::sort(changes.begin(), changes.end(),
                [](const auto& x, const auto& y) { return x.value < y.value; });
      std::int64_t groups = 0;
      bool crossed = false;
      for (std::size_t k = 0; k < changes.size();) {
        const float value = changes[k].value;
        for (; k < changes.size() && changes[k].value == value; ++k)
          groups += changes[k].change;
        // More than 0.05 groups per realisation, in whole numbers.
        if (double(groups) > kGroupsPerRealisation * double(r_count)) {
          rule.limit = grid_below(value);
          crossed = true;
          break;
        }
      }
      if (crossed) {
        background->bounded = false;
        break;
      }
      if (cap >= kHighestLimit) break;
    }
  }
  background->limit = rule.limit;
  if (!with_chance) return true;
  // The realisations at D_c: their largest groups, and how many groups
  // they hold.
  background->largest.assign(r_count, 0);
  std::uint64_t groups = 0;
  std::vector<std::uint32_t> label(n);
  for (std::uint64_t r = 1; r <= r_count; ++r) {
    realisation.make(list, settings.criterion, settings.seed, r, angles, team);
    if (!search.prepare(realisation.orbits(), settings.criterion,
                        rule.limit, angles, team) ||
        !search.groups(rule, team, label.data()))
      return false;
    const std::vector<std::uint32_t> sizes =
        group_sizes(label.data(), n, settings.min_members);
    groups += sizes.size();
    background->largest[r - 1] = sizes.empty() ? 0 : sizes.front();
  }
  background->mean_groups = double(groups) / double(r_count);
  return true;
}

bool label_groups(const StreamList& list, StreamCriterion criterion,
                  const LinkRule& rule, const AngleConstants& angles,
                  WorkerTeam& team, std::uint32_t* label) {
  LinkSearch search;
  return search.prepare({list.terms.data(), list.day.data(), list.size},
                        criterion, rule.limit, angles, team) &&
         search.groups(rule, team, label);
}

bool search_streams(const StreamList& list, const ChanceSettings& settings,
                    const AngleConstants& angles, WorkerTeam& team,
                    ChanceBackground* background,
                    std::vector<std::uint32_t>* label) {
  const std::size_t n = list.size;
  label->assign(n, 0);
  // The first threshold, from realisations of the whole list.
  ChanceBackground first;
  first.limit = settings.rule.limit;
  if (!settings.given &&
      !chance_background(list, settings, nullptr, false, angles, team, &first))
    return false;
  LinkRule rule = settings.rule;
  rule.limit = first.limit;
  if (!label_groups(list, settings.criterion, rule, angles, team,
                    label->data()))
    return false;
  // The members of its streams leave the realisations.
  std::vector<std::uint32_t> count(n, 0);
  for (std::size_t k = 0; k < n; ++k)
    if ((*label)[k] != kNoGroup) ++count[(*label)[k]];
  std::vector<std::uint8_t> left_out(n, 0);
  std::size_t left = 0;
  for (std::size_t k = 0; k < n; ++k)
    if ((*label)[k] != kNoGroup &&
        count[(*label)[k]] >= settings.min_members) {
      left_out[k] = 1;
      ++left;
    }
  if (!chance_background(list, settings, left_out.data(), true, angles, team,
                         background))
    return false;
  background->first_limit = first.limit;
  background->left_out = left;
  if (background->limit == first.limit) return true;
  rule.limit = background->limit;
  return label_groups(list, settings.criterion, rule, angles, team,
                      label->data());
}
