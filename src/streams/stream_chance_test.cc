// The threshold and the chance of the stream search on lists whose streams
// are known: streams planted in a sporadic background, found whole and
// pure at the threshold the realisations choose; the same list with its
// dates permuted once holds no more groups than chance allows; the same
// figures whatever the threads.
#include "streams/stream_chance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "chance/sun_longitude.h"

namespace {

const AngleConstants kAngles = make_angle_constants();

struct Planted {
  StreamList list;
  std::vector<int> stream;  // per orbit: its planted stream, or -1
};

void fill(const std::vector<OrbitElements>& degrees,
          const std::vector<int>& days, StreamList* list) {
  const std::size_t n = degrees.size();
  list->size = n;
  ASSERT_TRUE(list->terms.reset(n) && list->day.reset(n) &&
              list->info.reset(n));
  for (std::size_t k = 0; k < n; ++k) {
    const OrbitElements& d = degrees[k];
    const float rad = kAngles.rad;
    const OrbitElements e{d.e, d.q, float(double(d.arg_peri) * double(rad)),
                          float(double(d.node) * double(rad)),
                          float(double(d.incl) * double(rad))};
    list->terms[k] = orbit_terms(e, kAngles);
    list->day[k] = std::int16_t(days[k]);
    OrbitLineInfo info;
    info.node_degrees = d.node;
    info.line = std::uint32_t(k + 2);
    list->info[k] = info;
  }
}

// A year of sporadic orbits, each meeting the Earth at the node its date
// gives, and streams of 20 to 160 members, a few days long, in it.
Planted planted_list(unsigned seed, std::size_t background, int streams) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<OrbitElements> degrees;
  std::vector<int> days;
  Planted p;
  for (std::size_t k = 0; k < background; ++k) {
    const int day = 1 + int(random() % 365);
    const float node = float(std::fmod(
        sun_longitude(day) + (random() % 2 == 0 ? 0.0 : 180.0), 360.0));
    degrees.push_back({0.1f + 0.9f * unit(random), 0.05f + 0.95f * unit(random),
                       360 * unit(random), node, 180 * unit(random)});
    days.push_back(day);
    p.stream.push_back(-1);
  }
  for (int s = 0; s < streams; ++s) {
    const OrbitElements centre{0.6f + 0.35f * unit(random),
                               0.1f + 0.8f * unit(random), 360 * unit(random),
                               0, 10 + 160 * unit(random)};
    const int peak = 1 + int(random() % 365);
    const int members = 20 + 20 * s;
    for (int m = 0; m < members; ++m) {
      const int day = (peak + int(random() % 5) - 2 + 364) % 365 + 1;
      degrees.push_back({centre.e + 0.02f * (unit(random) - 0.5f),
                         centre.q + 0.01f * (unit(random) - 0.5f),
                         centre.arg_peri + 2 * (unit(random) - 0.5f),
                         float(sun_longitude(day)),
                         centre.incl + 2 * (unit(random) - 0.5f)});
      days.push_back(day);
      p.stream.push_back(s);
    }
  }
  fill(degrees, days, &p.list);
  return p;
}

std::vector<std::uint32_t> labels_at(const StreamList& list,
                                     const LinkRule& rule, int threads) {
  WorkerTeam team(threads - 1);
  LinkSearch search;
  const OrbitSet set{list.terms.data(), list.day.data(), list.size};
  EXPECT_TRUE(search.prepare(set, StreamCriterion::D, rule.limit, kAngles,
                             team));
  std::vector<std::uint32_t> label(list.size);
  EXPECT_TRUE(search.groups(rule, team, label.data()));
  return label;
}

ChanceBackground background_of(const StreamList& list,
                               const ChanceSettings& settings, int threads) {
  WorkerTeam team(threads - 1);
  ChanceBackground background;
  EXPECT_TRUE(chance_background(list, settings, nullptr, true, kAngles, team,
                                &background));
  return background;
}

TEST(StreamChance, PlantedStreamsAreFoundWholeAndPureAtTheChosenThreshold) {
  const Planted p = planted_list(11, 4000, 7);
  ChanceSettings settings;
  settings.realisations = 19;
  ChanceBackground b, one;
  std::vector<std::uint32_t> label, label_one;
  {
    WorkerTeam team(3);
    ASSERT_TRUE(search_streams(p.list, settings, kAngles, team, &b, &label));
  }
  EXPECT_FALSE(b.bounded);
  EXPECT_GT(b.limit, b.first_limit);
  EXPECT_LE(b.mean_groups, kGroupsPerRealisation);
  EXPECT_EQ(b.largest.size(), 19u);
  // Whatever the threads: the same threshold, background and groups.
  {
    WorkerTeam team(0);
    ASSERT_TRUE(
        search_streams(p.list, settings, kAngles, team, &one, &label_one));
  }
  EXPECT_EQ(one.limit, b.limit);
  EXPECT_EQ(one.largest, b.largest);
  EXPECT_EQ(label_one, label);
  for (int s = 0; s < 7; ++s) {
    SCOPED_TRACE(s);
    // The group holding most of the planted stream.
    std::map<std::uint32_t, std::size_t> held;
    std::size_t planted = 0;
    for (std::size_t k = 0; k < p.list.size; ++k)
      if (p.stream[k] == s) {
        ++held[label[k]];
        ++planted;
      }
    const auto best = std::max_element(
        held.begin(), held.end(),
        [](const auto& x, const auto& y) { return x.second < y.second; });
    std::size_t group_size = 0;
    for (std::size_t k = 0; k < p.list.size; ++k)
      if (label[k] == best->first) ++group_size;
    EXPECT_GE(double(best->second), 0.9 * double(planted));     // completeness
    EXPECT_GE(double(best->second), 0.9 * double(group_size));  // purity
    EXPECT_EQ(b.chance(group_size), 1.0 / 20);
  }
}

TEST(StreamChance, AListPermutedOnceHoldsNoMoreGroupsThanChance) {
  const Planted p = planted_list(12, 4000, 7);
  // The list with every shape at another orbit's date, node turned.
  std::mt19937 random(5);
  std::vector<std::size_t> order(p.list.size);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), random);
  std::vector<OrbitElements> degrees;
  std::vector<int> days;
  for (std::size_t k = 0; k < p.list.size; ++k) {
    const std::size_t s = order[k];
    const OrbitElements& e = p.list.terms[s].elements;
    const float rad = kAngles.rad;
    degrees.push_back({e.e, e.q, float(double(e.arg_peri) / double(rad)),
                       turned_node(p.list.info[s].node_degrees, p.list.day[s],
                                   p.list.day[k]),
                       float(double(e.incl) / double(rad))});
    days.push_back(p.list.day[k]);
  }
  StreamList permuted;
  fill(degrees, days, &permuted);
  ChanceSettings settings;
  settings.realisations = 19;
  ChanceBackground b;
  std::vector<std::uint32_t> label;
  WorkerTeam team(3);
  ASSERT_TRUE(search_streams(permuted, settings, kAngles, team, &b, &label));
  // At most 0.05 groups are expected; one is already unlikely. The second
  // pass has next to nothing to leave out.
  EXPECT_LE(group_sizes(label.data(), permuted.size, 5).size(), 1u);
  EXPECT_LE(b.left_out, 20u);
}

TEST(StreamChance, AGivenThresholdAndTheCoreRule) {
  const Planted p = planted_list(13, 2000, 3);
  ChanceSettings settings;
  settings.realisations = 9;
  settings.given = true;
  settings.rule.limit = 0.3f;  // far too wide: the background chains
  const ChanceBackground wide = background_of(p.list, settings, 4);
  EXPECT_EQ(wide.limit, 0.3f);
  EXPECT_GT(wide.mean_groups, 0.5);
  EXPECT_GT(wide.chance(40), 0.5);
  // The core rule chooses its own threshold, and streams keep their cores.
  settings.given = false;
  settings.rule.core = 4;
  const ChanceBackground core = background_of(p.list, settings, 4);
  EXPECT_FALSE(core.bounded);
  LinkRule rule = settings.rule;
  rule.limit = core.limit;
  const std::vector<std::uint32_t> sizes =
      group_sizes(labels_at(p.list, rule, 2).data(), p.list.size, 5);
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_GE(sizes[0], 54u);
}

}  // namespace
