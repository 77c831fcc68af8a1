// The pairs and groups of the stream search against brute force: every
// pair of a list computed by the criterion, on random lists (with clumps,
// duplicates and degenerate orbits) and on the real catalogue.
#include "streams/linkage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "streams/stream_list.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

// A list of orbits and their days, held by vectors.
struct Orbits {
  std::vector<OrbitTerms> terms;
  std::vector<std::int16_t> days;
  OrbitSet set() const { return {terms.data(), days.data(), terms.size()}; }
  void add(const OrbitElements& e, int day) {
    terms.push_back(orbit_terms(e, kAngles));
    days.push_back(std::int16_t(day));
  }
};

// Sporadic orbits, clumps around a few centres (streams, where chains
// form), exact duplicates and degenerate orbits (e or q 0 or negative, a
// NaN, an infinity, i of 0 and 180 degrees, ω of 90 degrees).
Orbits random_orbits(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  const float rad = kAngles.rad;
  Orbits orbits;
  std::vector<OrbitElements> centres;
  centres.reserve(12);
  for (int c = 0; c < 12; ++c)
    centres.push_back({unit(random) * 1.1f, unit(random), unit(random) * 6.28f,
                       unit(random) * 6.28f, unit(random) * 3.14f});
  while (orbits.terms.size() < n) {
    const float kind = unit(random);
    const int day = int(unit(random) * 367);
    OrbitElements e;
    if (kind < 0.45f) {
      e = {unit(random) * 1.2f, unit(random) * 1.1f, unit(random) * 360 * rad,
           unit(random) * 360 * rad, unit(random) * 180 * rad};
    } else if (kind < 0.95f) {
      const OrbitElements& c = centres[random() % centres.size()];
      const float s = 0.03f + 0.05f * float(random() % 3);
      e = {c.e + s * (unit(random) - 0.5f), c.q + s * (unit(random) - 0.5f),
           c.arg_peri + s * (unit(random) - 0.5f),
           c.node + s * (unit(random) - 0.5f),
           c.incl + s * (unit(random) - 0.5f)};
    } else if (kind < 0.97f && !orbits.terms.empty()) {
      e = orbits.terms[random() % orbits.terms.size()].elements;
    } else {
      static const OrbitElements kOdd[] = {
          {0, 0.5f, 1, 2, 0.3f},
          {0.5f, 0, 1, 2, 0.3f},
          {-0.2f, 0.5f, 1, 2, 0.3f},
          {0.2f, -0.5f, 1, 2, 0.3f},
          {0, 0, 1, 2, 0.3f},
          {std::numeric_limits<float>::quiet_NaN(), 0.5f, 1, 2, 0.3f},
          {0.5f, std::numeric_limits<float>::infinity(), 1, 2, 0.3f},
          {0.9f, 0.5f, 1, 2, 0},
          {0.9f, 0.5f, 1, 2, 180 * rad},
          {0.9f, 0.5f, 90 * rad, 2, 0.3f},
      };
      e = kOdd[random() % std::size(kOdd)];
    }
    orbits.add(e, day);
  }
  return orbits;
}

// Every orbit line of the real catalogue, every `stride`-th kept.
Orbits real_orbits(std::size_t stride) {
  std::FILE* file =
      std::fopen("/work/shared/data/big/cams_gmn_132k.txt", "rb");
  Orbits orbits;
  if (file == nullptr) return orbits;
  StreamList list;
  std::size_t line = 0;
  const StreamListRead read = read_stream_list(file, kAngles, &list, &line);
  std::fclose(file);
  if (read != StreamListRead::Done) return orbits;
  for (std::size_t k = 0; k < list.size; k += stride) {
    orbits.terms.push_back(list.terms[k]);
    orbits.days.push_back(list.day[k]);
  }
  return orbits;
}

bool linked(const Orbits& o, StreamCriterion criterion, const LinkRule& rule,
            std::uint32_t a, std::uint32_t b) {
  if (rule.days >= 0) {
    const int apart = days_apart(o.days[a], o.days[b]);
    if (apart < 0 || apart > rule.days) return false;
  }
  return pair_value(criterion, o.terms[a], o.terms[b], kAngles) <= rule.limit;
}

// The pairs by brute force, of the rows `rows` against every later orbit
// (all rows when empty), in the order of LinkSearch::pairs.
std::vector<LinkedPair> brute_pairs(const Orbits& o, StreamCriterion criterion,
                                    const LinkRule& rule,
                                    const std::vector<std::uint32_t>& rows) {
  std::vector<LinkedPair> pairs;
  const auto n = std::uint32_t(o.terms.size());
  const auto row = [&](std::uint32_t a) {
    for (std::uint32_t b = a + 1; b < n; ++b)
      if (linked(o, criterion, rule, a, b))
        pairs.push_back({a, b, pair_value(criterion, o.terms[a], o.terms[b],
                                          kAngles)});
  };
  if (rows.empty()) {
    for (std::uint32_t a = 0; a < n; ++a) row(a);
  } else {
    for (const std::uint32_t a : rows) row(a);
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
    return std::tie(x.value, x.a, x.b) < std::tie(y.value, y.a, y.b);
  });
  return pairs;
}

// The groups by brute force, as LinkSearch::groups labels them: from all
// the pairs within the rule (brute_pairs), the core orbits, then each group
// grown from its smallest member.
std::vector<std::uint32_t> brute_groups(std::size_t n, const LinkRule& rule,
                                        const std::vector<LinkedPair>& pairs) {
  std::vector<std::vector<std::uint32_t>> near(n);
  for (const LinkedPair& p : pairs) {
    near[p.a].push_back(p.b);
    near[p.b].push_back(p.a);
  }
  std::vector<char> core(n, 1);
  if (rule.core > 0)
    for (std::size_t a = 0; a < n; ++a)
      core[a] = near[a].size() >= std::size_t(rule.core) ? 1 : 0;
  std::vector<std::uint32_t> label(n, kNoGroup);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!core[s] || label[s] != kNoGroup) continue;
    std::vector<std::uint32_t> todo{s};
    label[s] = s;
    while (!todo.empty()) {
      const std::uint32_t a = todo.back();
      todo.pop_back();
      for (const std::uint32_t b : near[a])
        if (core[b] && label[b] == kNoGroup) {
          label[b] = s;
          todo.push_back(b);
        }
    }
  }
  return label;
}

std::vector<std::uint32_t> engine_groups(const Orbits& o,
                                         StreamCriterion criterion,
                                         const LinkRule& rule, int threads) {
  WorkerTeam team(threads - 1);
  LinkSearch search;
  EXPECT_TRUE(search.prepare(o.set(), criterion, rule.limit, kAngles, team));
  std::vector<std::uint32_t> label(o.terms.size());
  EXPECT_TRUE(search.groups(rule, team, label.data()));
  return label;
}

std::vector<LinkedPair> engine_pairs(const Orbits& o, StreamCriterion criterion,
                                     const LinkRule& rule, float cap,
                                     int threads) {
  WorkerTeam team(threads - 1);
  LinkSearch search;
  EXPECT_TRUE(search.prepare(o.set(), criterion, cap, kAngles, team));
  GrowingArray<LinkedPair> pairs;
  EXPECT_TRUE(search.pairs(rule, team, &pairs));
  return {pairs.begin(), pairs.end()};
}

bool same_pairs(const std::vector<LinkedPair>& x,
                const std::vector<LinkedPair>& y) {
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [](auto& p, auto& q) {
           return p.a == q.a && p.b == q.b &&
                  std::bit_cast<std::uint32_t>(p.value) ==
                      std::bit_cast<std::uint32_t>(q.value);
         });
}

struct Case {
  StreamCriterion criterion;
  float limit;
  int days;
  int core;
};

const Case kCases[] = {
    {StreamCriterion::D, 0.1f, -1, 0},
    {StreamCriterion::D, 0.02f, -1, 0},    {StreamCriterion::D, 0.15f, 20, 0},
    {StreamCriterion::D, 0.1f, -1, 4},     {StreamCriterion::DPrime, 0.05f, -1, 0},
    {StreamCriterion::DPrime, 0.12f, -1, 0}, {StreamCriterion::DPrime, 0.08f, 10, 3},
    {StreamCriterion::DPrime, 1.2f, -1, 0},  {StreamCriterion::D, 0, -1, 0},
};

TEST(StreamLinkage, PairsAndGroupsOfRandomListsAreThoseOfBruteForce) {
  const Orbits o = random_orbits(1200, 7);
  // One search prepared again for every case keeps nothing of the last.
  WorkerTeam team(2);
  LinkSearch again;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(stream_criterion_name(c.criterion)) + " " +
                 std::to_string(c.limit) + " days " + std::to_string(c.days) +
                 " core " + std::to_string(c.core));
    const LinkRule rule{c.limit, c.days, c.core};
    const std::vector<LinkedPair> brute = brute_pairs(o, c.criterion, rule, {});
    EXPECT_GT(brute.size(), 0u);
    // The index built for a larger cap finds the same.
    EXPECT_TRUE(same_pairs(engine_pairs(o, c.criterion, rule, c.limit, 3),
                           brute));
    EXPECT_TRUE(same_pairs(
        engine_pairs(o, c.criterion, rule, c.limit * 1.5f + 0.01f, 1), brute));
    ASSERT_TRUE(again.prepare(o.set(), c.criterion, c.limit, kAngles, team));
    GrowingArray<LinkedPair> pairs;
    ASSERT_TRUE(again.pairs(rule, team, &pairs));
    EXPECT_TRUE(same_pairs({pairs.begin(), pairs.end()}, brute));
    std::uint64_t count = 0;
    ASSERT_TRUE(again.count_pairs(rule, team, &count));
    EXPECT_EQ(count, brute.size());
    const std::vector<std::uint32_t> groups =
        brute_groups(o.terms.size(), rule, brute);
    EXPECT_EQ(engine_groups(o, c.criterion, rule, 1), groups);
    EXPECT_EQ(engine_groups(o, c.criterion, rule, 4), groups);
  }
}

// A real list of 22,000 orbits, mostly shower members: every pair of 200
// rows by brute force; the groups, whatever the threads, are the connected
// sets of the pairs.
TEST(StreamLinkage, PairsAndGroupsOfTheRealCatalogue) {
  const Orbits o = real_orbits(6);
  if (o.terms.size() < 20000) GTEST_SKIP() << "no catalogue";
  const auto n = std::uint32_t(o.terms.size());
  std::vector<std::uint32_t> rows;
  for (std::uint32_t k = 0; k < 200; ++k) rows.push_back(k * (n / 200));
  for (const Case& c : {Case{StreamCriterion::D, 0.06f, -1, 0},
                        Case{StreamCriterion::DPrime, 0.04f, 15, 0}}) {
    SCOPED_TRACE(stream_criterion_name(c.criterion));
    const LinkRule rule{c.limit, c.days, c.core};
    const std::vector<LinkedPair> all = engine_pairs(o, c.criterion, rule,
                                                     c.limit, 4);
    std::vector<LinkedPair> of_rows;
    for (const LinkedPair& p : all)
      if (std::binary_search(rows.begin(), rows.end(), p.a))
        of_rows.push_back(p);
    EXPECT_TRUE(same_pairs(of_rows, brute_pairs(o, c.criterion, rule, rows)));
    // The groups of the pairs, by a plain union-find.
    std::vector<std::uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::uint32_t x) {
      while (parent[x] != x) x = parent[x];
      return x;
    };
    for (const LinkedPair& p : all) {
      const std::uint32_t a = root(p.a), b = root(p.b);
      parent[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::uint32_t> groups(n);
    for (std::uint32_t k = 0; k < n; ++k) groups[k] = root(k);
    EXPECT_EQ(engine_groups(o, c.criterion, rule, 1), groups);
    EXPECT_EQ(engine_groups(o, c.criterion, rule, 8), groups);
  }
}

// The screen of D against the criterion, pair by pair, where its
// roundings weigh most: nodes 180 degrees apart (the arcsine at its end),
// planes near the ecliptic either way, equal orbits, e above 1, thresholds
// from tiny to large and at each pair's own value. Every sure decision is
// the criterion's, and away from those places nearly every pair is decided
// where its value is not within 1 % of the threshold.
TEST(StreamLinkage, TheScreenOfDDecidesAsTheCriterion) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0, 1);
  const float pi = 3.14159265f;
  struct Place {
    const char* name;
    float incl, node_apart;  // the centre's i; the nodes of every other
                             // orbit this much further
    bool singular;
  };
  const Place kPlaces[] = {
      {"anywhere", -1, 0, false},
      {"nodes apart", -1, pi, true},
      {"ecliptic", 0.004f, 0, false},
      {"ecliptic, nodes apart", 0.004f, pi, true},
      {"retrograde ecliptic, nodes apart", pi - 0.004f, pi, true},
  };
  const float kLimits[] = {0.0004f, 0.003f, 0.02f, 0.1f, 0.3f};
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    std::size_t decided = 0, far = 0;
    for (int centre = 0; centre < 40; ++centre) {
      const OrbitElements c{unit(random) * 1.4f, unit(random) * 1.1f,
                            unit(random) * 2 * pi, unit(random) * 2 * pi,
                            place.incl < 0 ? unit(random) * pi : place.incl};
      const float spread = centre % 2 == 0 ? 0.002f : 0.05f;
      std::vector<OrbitTerms> terms;
      std::vector<std::array<double, 5>> points;
      std::vector<ScreenOrbit> screens;
      for (int k = 0; k < 40; ++k) {
        const auto near = [&](float v) {
          return v + spread * (unit(random) - 0.5f);
        };
        OrbitElements e{near(c.e), near(c.q), near(c.arg_peri),
                        near(c.node) + (k % 2 == 1 ? place.node_apart : 0),
                        std::clamp(near(c.incl), 0.0f, pi)};
        if (k == 39) e = terms.front().elements;
        terms.push_back(orbit_terms(e, kAngles));
        points.emplace_back();
        ASSERT_TRUE(embed(embedding_for(StreamCriterion::D, 0.1f),
                          terms.back(), points.back().data()));
        screens.push_back(screen_orbit(terms.back()));
      }
      for (std::size_t a = 0; a < terms.size(); ++a)
        for (std::size_t b = a + 1; b < terms.size(); ++b) {
          const float v = criterion_d(terms[a], terms[b], kAngles);
          // The fixed thresholds, and the value itself with the floats
          // either side of it, where the roundings decide.
          float limits[std::size(kLimits) + 3];
          std::copy(std::begin(kLimits), std::end(kLimits), limits);
          limits[std::size(kLimits)] = v;
          limits[std::size(kLimits) + 1] = std::nextafter(v, 0.0f);
          limits[std::size(kLimits) + 2] = std::nextafter(v, 1.0f);
          for (const float limit : limits) {
            const Screened s =
                screen_pair(points[a].data(), screens[a], points[b].data(),
                            screens[b], double(limit) * double(limit));
            if (s != Screened::Unsure) {
              ASSERT_EQ(s == Screened::Within, v <= limit)
                  << "pair " << a << " " << b << " of centre " << centre
                  << ", D " << v << ", limit " << limit;
            }
            if (std::fabs(v - limit) > 0.01f * limit) {
              ++far;
              decided += s != Screened::Unsure ? 1 : 0;
            }
          }
        }
    }
    if (!place.singular) {
      EXPECT_GT(double(decided), 0.95 * double(far));
    }
  }
}

TEST(StreamLinkage, DaysApartAcrossTheTurnOfTheYear) {
  EXPECT_EQ(days_apart(365, 1), 1);
  EXPECT_EQ(days_apart(1, 183), 182);
  EXPECT_EQ(days_apart(1, 184), 182);
  EXPECT_EQ(days_apart(10, 10), 0);
  EXPECT_EQ(days_apart(0, 10), -1);
  EXPECT_EQ(days_apart(10, 366), -1);
}

}  // namespace
