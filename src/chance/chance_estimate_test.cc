#include "chance/chance_estimate.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chance/random.h"
#include "chance/sun_longitude.h"
#include "support/chance_fixtures.h"
#include "support/test_support.h"
#include "table/days.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

TEST(MeanAndSpread, ExactFromIntegerSums) {
  const struct {
    std::vector<std::uint64_t> values;
    double mean, spread;
  } cases[] = {
      {{1, 2, 3, 4}, 2.5, 1.2909944487358056},  // sqrt(5/3): n - 1
      {{0, 0}, 0, 0},
      {{7, 7, 7}, 7, 0},
      // Large counts: the sums of doubles would lose the differences.
      {{4000000000, 4000000001, 4000000002}, 4000000001, 1},
  };
  for (const auto& c : cases) {
    std::uint64_t sum = 0;
    unsigned __int128 squares = 0;
    for (const std::uint64_t v : c.values) {
      sum += v;
      squares += (unsigned __int128)(v) * v;
    }
    const MeanSpread m = mean_and_spread(c.values.size(), sum, squares);
    EXPECT_EQ(c.mean, m.mean) << c.values[0];
    EXPECT_NEAR(c.spread, m.spread, 1e-15 * c.spread) << c.values[0];
  }
}

// The shares by hand: at or below each level, C / (R K), then the
// smallest at or above it, at most 1; the threshold in integers.
TEST(ChanceShares, QValuesMonotoneFromTheTop) {
  const struct {
    std::vector<std::uint64_t> kept_at, chance_at;
    std::uint64_t realisations;
    std::vector<double> shares;
    std::size_t at_fdr;
  } cases[] = {
      // 0/100, 10/200 = 0.05 exactly (within the threshold), 310/300 -> 1.
      {{1, 1, 1}, {0, 10, 300}, 100, {0, 0.05, 1}, 2},
      // 2/10 below, 2/40 above: the lower level takes the 0.05 of the upper.
      {{1, 3}, {2, 0}, 10, {0.05, 0.05}, 2},
      // 5/20: no threshold.
      {{2}, {5}, 10, {0.25}, 0},
      // Just above 0.05: 21/400.
      {{4}, {21}, 100, {0.0525}, 0},
      {{}, {}, 199, {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<double> shares;
    EXPECT_EQ(c.at_fdr,
              chance_shares(c.kept_at, c.chance_at, c.realisations, &shares))
        << c.kept_at.size();
    EXPECT_EQ(c.shares, shares) << c.kept_at.size();
  }
}

// One shower seen twice: parent A, 29 July, with 40 members in the list,
// and parent B, 13 December, whose orbit is A's with its node turned by
// the Sun to B's date, with 3 members. Each has 30 orbits of other shapes
// around its date, and 300 more are spread over the year. Moved to
// December, A's members look like B's.
constexpr char kIdA[] = "005SDA", kIdB[] = "099BBB";
constexpr int kDayA = 210, kDayB = 347;
constexpr double kNodeA = 306.2;

// The node of A's shape turned to a day.
double node_on(int day) {
  return std::fmod(kNodeA + sun_longitude(day) - sun_longitude(kDayA) + 360,
                   360.0);
}

std::string date_of(int month, int day) {
  char date[16];
  std::snprintf(date, sizeof date, "2018%02d%02d", month, day);
  return date;
}

std::string twice_seen_parents() {
  return crlf_lines({kHeaderLine,
                     orbit_text(kIdA, "20180729", 0.973, 0.065, 153.9, kNodeA,
                                30.9),
                     orbit_text(kIdB, "20181213", 0.973, 0.065, 153.9,
                                node_on(kDayB), 30.9)});
}

std::string twice_seen_list() {
  std::string list = std::string(kHeaderLine) + "\r\n";
  const auto add = [&](const std::string& line) { list += line + "\r\n"; };
  for (int k = 0; k < 40; ++k) {  // A's members, 27 to 31 July
    const int day = 27 + k % 5;
    add(orbit_text("QZNA" + std::to_string(10 + k), date_of(7, day),
                   0.973 - 0.002 * (k % 3), 0.065 + 0.002 * (k % 4),
                   153.9 + 0.3 * (k % 5), node_on(day_number(0, 7, day)),
                   30.9 + 0.2 * (k % 3)));
  }
  for (int k = 0; k < 3; ++k)  // B's members, 12 to 14 December
    add(orbit_text("QZNB" + std::to_string(10 + k), date_of(12, 12 + k), 0.972,
                   0.066, 154.0, node_on(day_number(0, 12, 12 + k)), 31.0));
  for (int k = 0; k < 30; ++k) {  // others, about each parent's date
    add(orbit_text("QZNC" + std::to_string(10 + k), date_of(12, 10 + k % 7),
                   0.5, 0.9, 10.0 + 7 * k, 80.0 + k, 150.0 - k));
    add(orbit_text("QZND" + std::to_string(10 + k), date_of(7, 25 + k % 7),
                   0.6, 0.95, 200.0 + 3 * k, 125.0 + k % 7, 5.0 + k));
  }
  for (int k = 0; k < 300; ++k)  // the year round, of many shapes
    add(orbit_text("QZNE" + std::to_string(100 + k),
                   date_of(1 + k % 12, 1 + k % 28), 0.3 + 0.002 * k,
                   0.1 + 0.003 * k, std::fmod(37.0 * k, 360.0),
                   std::fmod(29.0 * k, 360.0), std::fmod(13.0 * k, 180.0)));
  return list;
}

// A's members, dense at their own dates in July, are no background: moved
// to December they do not count for B, and B's estimate is the same with A
// in the parent file and without it.
TEST(ChanceEstimate, DenseGroupsLeaveTheBackgroundWhateverTheParents) {
  ChanceOptions options;
  options.realisations = 99;
  const ChanceResult both =
      chance_of(twice_seen_parents(), twice_seen_list(), options);
  ASSERT_EQ(ChanceStatus::Done, both.status);
  EXPECT_GE(both.heading.dense, 40u);
  const ParentEstimate& a = both.estimates[0];
  const ParentEstimate& b = both.estimates[1];
  EXPECT_EQ(40u, a.kept);
  EXPECT_TRUE(a.floor);
  EXPECT_EQ(0.01, a.p);
  EXPECT_TRUE(a.fdr);
  EXPECT_EQ(40u, a.kept_at_fdr);
  EXPECT_EQ(3u, b.kept);
  EXPECT_LT(b.expected, 1.0);  // A's shapes in B's window do not count

  const ChanceResult alone = chance_of(
      crlf_lines({kHeaderLine, orbit_text(kIdB, "20181213", 0.973, 0.065,
                                          153.9, node_on(kDayB), 30.9)}),
      twice_seen_list(), options);
  ASSERT_EQ(ChanceStatus::Done, alone.status);
  const ParentEstimate& b_alone = alone.estimates[0];
  EXPECT_EQ(b.kept, b_alone.kept);
  EXPECT_EQ(b.expected, b_alone.expected);
  EXPECT_EQ(b.spread, b_alone.spread);
  EXPECT_EQ(b.p, b_alone.p);
  EXPECT_EQ(b.shares, b_alone.shares);
}

TEST(ChanceEstimate, WindowsWithoutAndWithOnlyListDates) {
  // A list of 13 December alone: a parent of 29 July sees none of it, one
  // of 13 December all of it.
  const std::string list =
      crlf_lines({orbit_text("QZN001", "20181213", 0.898, 0.137, 324.9,
                             261.0, 23.2),
                  orbit_text("QZN002", "20181213", 0.5, 0.9, 10.0, 80.0,
                             150.0)});
  const ChanceResult result = chance_of(twice_seen_parents(), list);
  ASSERT_EQ(ChanceStatus::Done, result.status);
  const ParentEstimate& none = result.estimates[0];
  EXPECT_EQ(0u, none.kept);
  EXPECT_EQ(0.0, none.window_share);
  EXPECT_EQ(0.0, none.expected);
  EXPECT_EQ(0.0, none.spread);
  EXPECT_EQ(1.0, none.p);
  EXPECT_FALSE(none.floor || none.short_list);
  const ParentEstimate& all = result.estimates[1];
  EXPECT_EQ(1.0, all.window_share);
  EXPECT_TRUE(all.short_list);
  EXPECT_EQ(1u, result.heading.active);
}

// A list whose dates and shapes were permuted once, the nodes turned as a
// realisation turns them: no shower stands out in time any more, so the
// p-values are valid (at most 5 % of them at or below 0.05, within
// binomial limits), the expected numbers add up to the numbers kept, and
// almost no parent keeps an orbit at an FDR threshold.
std::string null_list(const std::string& list, std::uint64_t seed) {
  std::vector<LineBuffer> lines;
  std::FILE* file = file_holding(list);
  RecordReader reader(file);
  for (LineBuffer line; reader.read(line);) lines.push_back(line);
  std::fclose(file);
  std::vector<std::size_t> orbit_lines;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (classify_line(lines[k], nullptr) == LineKind::Orbit)
      orbit_lines.push_back(k);
  std::vector<std::uint32_t> order(orbit_lines.size());
  Xoshiro256 generator = Xoshiro256::seeded(seed);
  random_permutation(generator, order.data(), order.size());
  std::vector<LineBuffer> moved = lines;
  for (std::size_t j = 0; j < orbit_lines.size(); ++j) {
    const LineBuffer& shape = lines[orbit_lines[j]];
    const LineBuffer& dated = lines[orbit_lines[order[j]]];
    LineBuffer& line = moved[orbit_lines[j]];
    std::copy(dated.begin() + 7, dated.begin() + 15, line.begin() + 7);
    float node = 0;
    EXPECT_TRUE(read_real_field(columns(shape, 67, 6), &node));
    const int from = read_line_date(shape).day_number;
    const int to = read_line_date(dated).day_number;
    char field[16];
    std::snprintf(field, sizeof field, "%6.1f", turned_node(node, from, to));
    std::copy(field, field + 6, line.begin() + 66);
  }
  std::string bytes;
  for (const LineBuffer& line : moved)
    bytes += std::string(line.data(), std::size_t(trimmed_length(line))) +
             "\r\n";
  return bytes;
}

// Under the null the list is one more realisation: its k is exchangeable
// with X_1 ... X_R, so given the R + 1 values, k is any of them with
// chance 1/(R + 1), and p <= 0.05 has a chance that the values themselves
// fix (less than 0.05 where they tie: most parents keep nothing). The
// count at or below 0.05 lies within 4 standard deviations of the sum of
// those chances, and below the binomial limit of a level of 0.05.
TEST(ChanceEstimate, NullListsGiveValidPValues) {
  constexpr int kLists = 30;
  constexpr std::uint64_t kR = 199, kSeed = 1;
  const std::string parents = example_parents(), list = example_list();
  int tests = 0, at_or_below = 0, with_fdr = 0;
  double chances = 0, chance_variance = 0;
  double kept = 0, expected = 0, variance = 0;
  for (int m = 0; m < kLists; ++m) {
    const std::string null = null_list(list, 1000 + std::uint64_t(m));
    const ChanceResult result = chance_of(parents, null);
    ASSERT_EQ(ChanceStatus::Done, result.status);
    // The realisations of the run, drawn again.
    const auto prepared = prepare_chance(parents, null);
    PreparedChance& p = *prepared;
    std::vector<std::vector<std::uint32_t>> x(p.inputs.jobs.size());
    std::vector<ParentCount> counts;
    for (std::uint64_t r = 1; r <= kR; ++r) {
      const std::vector<std::uint32_t> shape_at =
          realisation_shapes(kSeed, r, p.pass.orbit_count());
      ASSERT_TRUE(p.pass.run(shape_at.data(), p.team, &counts));
      for (const std::size_t job : p.pass.active())
        x[job].push_back(counts[job].pool);
    }
    for (const std::size_t job : p.pass.active()) {
      const ParentEstimate& e = result.estimates[job];
      const std::uint32_t k = e.kept;
      std::uint64_t at_least = 0;
      for (const std::uint32_t v : x[job]) at_least += v >= k ? 1 : 0;
      EXPECT_EQ(double(1 + at_least) / double(kR + 1), e.p) << job;
      ++tests;
      at_or_below += e.p <= 0.05 ? 1 : 0;
      with_fdr += e.kept_at_fdr > 0 ? 1 : 0;
      // The chance of p <= 0.05 were k any one of the values: at most 9
      // of the others at or above it.
      std::vector<std::uint32_t> values = x[job];
      values.push_back(k);
      double chance = 0;
      for (const std::uint32_t v : values) {
        std::size_t others = 0;
        for (const std::uint32_t w : values) others += w >= v ? 1 : 0;
        chance += others - 1 <= 9 ? 1.0 / double(values.size()) : 0.0;
      }
      chances += chance;
      chance_variance += chance * (1 - chance);
      kept += k;
      expected += e.expected;
      variance += e.spread * e.spread;
    }
  }
  // The binomial limit of a level of 0.05 at 1 - 1e-4, from the
  // distribution itself.
  double cumulative = 0, probability = std::pow(0.95, tests);
  int upper = 0;
  for (; upper <= tests; ++upper) {
    cumulative += probability;
    if (cumulative >= 1 - 1e-4) break;
    probability *= double(tests - upper) / double(upper + 1) * (0.05 / 0.95);
  }
  std::printf("null lists: %d tests, %d at p <= 0.05 (%.1f by the values, "
              "binomial limit %d); kept %.0f, expected %.1f (spread %.1f); "
              "%d with orbits kept at an FDR threshold\n",
              tests, at_or_below, chances, upper, kept, expected,
              std::sqrt(variance), with_fdr);
  EXPECT_GT(tests, 200);
  EXPECT_LE(at_or_below, upper);
  EXPECT_LE(chances, 0.05 * tests);
  EXPECT_NEAR(chances, at_or_below, 4 * std::sqrt(chance_variance));
  EXPECT_NEAR(kept, expected, 4 * std::sqrt(variance));
  EXPECT_LE(with_fdr, tests / 20);
}

}  // namespace
