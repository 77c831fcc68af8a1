#include "streams/linkage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "chance/sun_longitude.h"
#include "streams/union_find.h"

namespace {

constexpr std::size_t kQueriesPerTask = 256;
constexpr int kDaysInYear = 365;

bool pair_before(const LinkedPair& x, const LinkedPair& y) {
  if (x.value != y.value) return x.value < y.value;
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

}  // namespace

int days_apart(int day_a, int day_b) {
  if (!is_day_of_year(day_a) || !is_day_of_year(day_b)) return -1;
  const int apart = day_a > day_b ? day_a - day_b : day_b - day_a;
  return std::min(apart, kDaysInYear - apart);
}

bool LinkSearch::prepare(const OrbitSet& orbits, StreamCriterion criterion,
                         float cap, const AngleConstants& angles,
                         WorkerTeam& team) {
  orbits_ = orbits;
  criterion_ = criterion;
  cap_ = cap;
  angles_ = angles;
  const Embedding embedding = embedding_for(criterion, cap);
  radius2_ = embedding.radius2;
  const std::size_t n = orbits.size;
  Uninitialized<double> all;
  Uninitialized<std::uint8_t> has_point;
  if (!all.reset(n * 5) || !has_point.reset(n)) return false;
  const std::size_t tasks = (n + 4095) / 4096;
  team.run(tasks, [&](std::size_t task) {
    const std::size_t to = std::min(n, (task + 1) * 4096);
    for (std::size_t k = task * 4096; k < to; ++k)
      has_point[k] = embed(embedding, orbits.terms[k], &all[k * 5]) ? 1 : 0;
  });
  std::size_t points = 0;
  odd_.clear();
  for (std::size_t k = 0; k < n; ++k) {
    if (has_point[k] != 0) {
      ++points;
    } else if (!odd_.push_back(std::uint32_t(k))) {
      return false;
    }
  }
  if (!points_.reset(points * 5) || !indexed_.reset(points)) return false;
  std::size_t p = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (has_point[k] == 0) continue;
    std::copy(&all[k * 5], &all[k * 5] + 5, &points_[p * 5]);
    indexed_[p++] = std::uint32_t(k);
  }
  return index_.build(points_.data(), points);
}

template <class Visit>
bool LinkSearch::for_each_query(bool later, WorkerTeam& team,
                                const Visit& visit) const {
  const std::size_t points = indexed_.size();
  const std::size_t n = orbits_.size;
  const std::uint32_t* order = index_.order();
  // The indexed orbits in the tree's order, then the odd ones.
  const std::size_t queries = points + odd_.size();
  const std::size_t tasks = task_count();
  std::atomic<bool> failed{false};
  team.run(tasks, [&](std::size_t task) {
    GrowingArray<std::uint32_t> found;
    const std::size_t to = std::min(queries, (task + 1) * kQueriesPerTask);
    for (std::size_t q = task * kQueriesPerTask; q < to; ++q) {
      found.clear_values();
      std::uint32_t i;
      bool ok = true;
      if (q < points) {
        const std::uint32_t point = order[q];
        i = indexed_[point];
        ok = index_.near(&points_[std::size_t(point) * 5], radius2_, &found);
        // The found points become orbits; the odd orbits follow.
        std::size_t kept = 0;
        for (std::size_t c = 0; c < found.size(); ++c) {
          const std::uint32_t j = indexed_[found[c]];
          if (j != i && (!later || j > i)) found[kept++] = j;
        }
        ok = ok && found.resize(kept);
        for (const std::uint32_t j : odd_)
          if (j != i && (!later || j > i)) ok = ok && found.push_back(j);
      } else {
        i = odd_[q - points];
        for (std::size_t j = later ? i + 1 : 0; ok && j < n; ++j)
          if (j != i) ok = found.push_back(std::uint32_t(j));
      }
      if (!ok) {
        failed = true;
        return;
      }
      visit(task, i, found.data(), found.size());
    }
  });
  return !failed;
}

bool LinkSearch::groups(const LinkRule& rule, WorkerTeam& team,
                        std::uint32_t* label) const {
  const std::size_t n = orbits_.size;
  const std::int16_t* day = orbits_.day;
  const auto in_window = [&](std::uint32_t a, std::uint32_t b) {
    if (rule.days < 0) return true;
    const int apart = days_apart(day[a], day[b]);
    return apart >= 0 && apart <= rule.days;
  };
  // Core orbits: at least rule.core others within the limit.
  Uninitialized<std::uint8_t> core;
  if (rule.core > 0) {
    if (!core.reset(n)) return false;
    const auto needed = std::size_t(rule.core);
    if (!for_each_query(false, team, [&](std::size_t /*task*/,
                                         std::uint32_t i,
                                         const std::uint32_t* js,
                                         std::size_t m) {
          std::size_t within = 0;
          for (std::size_t c = 0; c < m && within < needed; ++c) {
            const std::uint32_t j = js[c];
            if (in_window(i, j) &&
                value(std::min(i, j), std::max(i, j)) <= rule.limit)
              ++within;
          }
          core[i] = within >= needed ? 1 : 0;
        }))
      return false;
  }
  ConcurrentUnionFind groups;
  if (!groups.reset(n)) return false;
  const auto is_core = [&](std::uint32_t k) {
    return rule.core == 0 || core[k] != 0;
  };
  if (!for_each_query(true, team, [&](std::size_t /*task*/, std::uint32_t i,
                                      const std::uint32_t* js, std::size_t m) {
        if (!is_core(i)) return;
        for (std::size_t c = 0; c < m; ++c) {
          const std::uint32_t j = js[c];
          if (!is_core(j) || !in_window(i, j) || groups.same(i, j)) continue;
          if (value(i, j) <= rule.limit) groups.unite(i, j);
        }
      }))
    return false;
  for (std::size_t k = 0; k < n; ++k)
    label[k] = is_core(std::uint32_t(k)) ? groups.find(std::uint32_t(k))
                                         : kNoGroup;
  return true;
}

bool LinkSearch::pairs(const LinkRule& rule, WorkerTeam& team,
                       GrowingArray<LinkedPair>* pairs) const {
  const std::int16_t* day = orbits_.day;
  // Each task's pairs, joined afterwards.
  std::vector<GrowingArray<LinkedPair>> parts(task_count());
  std::atomic<bool> failed{false};
  if (!for_each_query(true, team, [&](std::size_t task, std::uint32_t i,
                                      const std::uint32_t* js, std::size_t m) {
        for (std::size_t c = 0; c < m; ++c) {
          const std::uint32_t j = js[c];
          if (rule.days >= 0) {
            const int apart = days_apart(day[i], day[j]);
            if (apart < 0 || apart > rule.days) continue;
          }
          const float v = value(i, j);
          if (v <= rule.limit && !parts[task].push_back({i, j, v}))
            failed = true;
        }
      }) ||
      failed)
    return false;
  std::size_t total = 0;
  for (const GrowingArray<LinkedPair>& part : parts) total += part.size();
  pairs->clear_values();
  if (!pairs->reserve(total)) return false;
  for (GrowingArray<LinkedPair>& part : parts) {
    if (!pairs->append(part.data(), part.size())) return false;
    part.clear();
  }
  std::sort(pairs->begin(), pairs->end(), pair_before);
  return true;
}

bool LinkSearch::count_pairs(const LinkRule& rule, WorkerTeam& team,
                             std::uint64_t* count) const {
  const std::int16_t* day = orbits_.day;
  std::vector<std::uint64_t> counts(task_count(), 0);
  if (!for_each_query(true, team, [&](std::size_t task, std::uint32_t i,
                                      const std::uint32_t* js, std::size_t m) {
        std::uint64_t within = 0;
        for (std::size_t c = 0; c < m; ++c) {
          const std::uint32_t j = js[c];
          if (rule.days >= 0) {
            const int apart = days_apart(day[i], day[j]);
            if (apart < 0 || apart > rule.days) continue;
          }
          if (value(i, j) <= rule.limit) ++within;
        }
        counts[task] += within;
      }))
    return false;
  *count = 0;
  for (const std::uint64_t c : counts) *count += c;
  return true;
}

bool LinkSearch::core_values(int k, int days, WorkerTeam& team,
                             float* value_of) const {
  const std::int16_t* day = orbits_.day;
  return for_each_query(
      false, team,
      [&](std::size_t /*task*/, std::uint32_t i, const std::uint32_t* js,
          std::size_t m) {
        // The k smallest values, kept sorted (k is small).
        float smallest[kMaxCore];
        int held = 0;
        for (std::size_t c = 0; c < m; ++c) {
          const std::uint32_t j = js[c];
          if (days >= 0) {
            const int apart = days_apart(day[i], day[j]);
            if (apart < 0 || apart > days) continue;
          }
          const float v = value(std::min(i, j), std::max(i, j));
          if (!(v <= cap_)) continue;
          if (held == k && !(v < smallest[k - 1])) continue;
          int at = held < k ? held++ : k - 1;
          while (at > 0 && smallest[at - 1] > v) {
            smallest[at] = smallest[at - 1];
            --at;
          }
          smallest[at] = v;
        }
        value_of[i] = held == k ? smallest[k - 1]
                                : std::numeric_limits<float>::infinity();
      });
}

std::size_t LinkSearch::task_count() const {
  const std::size_t queries = indexed_.size() + odd_.size();
  return (queries + kQueriesPerTask - 1) / kQueriesPerTask;
}
