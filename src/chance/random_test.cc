#include "chance/random.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A generator that gives the draws it was handed, in order.
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<std::uint64_t> draws)
      : draws_(std::move(draws)) {}
  std::uint64_t next() { return draws_.at(taken_++); }
  std::size_t taken() const { return taken_; }

 private:
  std::vector<std::uint64_t> draws_;
  std::size_t taken_ = 0;
};

// Published outputs: SplitMix64 from 1234567 (Vigna's splitmix64.c), and
// xoshiro256** from the state {1, 2, 3, 4} (the test vector of the
// reference code, as rand_xoshiro has it).
TEST(Random, GivesThePublishedOutputs) {
  std::uint64_t state = 1234567;
  for (const std::uint64_t want :
       std::initializer_list<std::uint64_t>{6457827717110365317u, 3203168211198807973u, 9817491932198370423u,
        4593380528125082431u, 16408922859458223821u})
    EXPECT_EQ(want, splitmix64(&state));

  Xoshiro256 generator(1, 2, 3, 4);
  for (const std::uint64_t want :
       std::initializer_list<std::uint64_t>{11520u, 0u, 1509978240u, 1215971899390074240u, 1216172134540287360u,
        607988272756665600u, 16172922978634559625u, 8476171486693032832u,
        10595114339597558777u, 2904607092377533576u})
    EXPECT_EQ(want, generator.next());
}

// The state of a seed is the first four SplitMix64 outputs from it (from 0:
// e220a8397b1dcdaf 6e789e6aa1b965f4 06c45d188009454f f88bb8a8724c81ec), and
// the seed of realisation r is S + r modulo 2^64.
TEST(Random, RealisationSeedsComeFromSplitMix64) {
  Xoshiro256 from_state(0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4,
                        0x06c45d188009454f, 0xf88bb8a8724c81ec);
  Xoshiro256 seeded = Xoshiro256::seeded(0);
  Xoshiro256 wrapped = realisation_generator(UINT64_MAX, 1);
  Xoshiro256 shifted = realisation_generator(0, 0);
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t want = from_state.next();
    EXPECT_EQ(want, seeded.next());
    EXPECT_EQ(want, wrapped.next());
    EXPECT_EQ(want, shifted.next());
  }
}

// A draw is the high half of draw * n unless its low half falls below
// 2^64 mod n: those few draws would give some values once more than others,
// and are drawn again.
TEST(Bounded, DrawsAgainWhereAValueWouldComeMoreOften) {
  const struct {
    std::uint64_t n;
    std::vector<std::uint64_t> draws;
    std::uint64_t value;
    std::size_t taken;
  } cases[] = {
      {1, {0}, 0, 1},
      {1, {UINT64_MAX}, 0, 1},
      {3, {1}, 0, 1},                    // low half 3: kept
      {3, {0, std::uint64_t(1) << 63}, 1, 2},  // 2^64 mod 3 = 1: 0 is drawn again
      {6, {UINT64_MAX}, 5, 1},           // the largest draw gives n - 1
      // n = 2^63 + 1: 2^64 mod n = 2^63 - 1, and draw 2 has low half 2
      {(std::uint64_t(1) << 63) + 1, {2, 1}, 0, 2},
      {(std::uint64_t(1) << 63) + 1, {std::uint64_t(1) << 62, 1}, 0, 2},
  };
  for (const auto& c : cases) {
    ScriptedDraws draws(c.draws);
    EXPECT_EQ(c.value, bounded(draws, c.n)) << "n " << c.n;
    EXPECT_EQ(c.taken, draws.taken()) << "n " << c.n;
  }
}

// Every order of three elements equally often (1/6 each): the identity
// included (a shuffle that never leaves an element in place gives only
// cyclic orders), and no order preferred (swapping with any place, not only
// those not yet fixed, gives 27 equally likely paths to 6 orders).
TEST(RandomPermutation, GivesEveryOrderEquallyOften) {
  constexpr int kShuffles = 60000;
  std::array<int, 6> seen{};
  Xoshiro256 generator = Xoshiro256::seeded(7);
  for (int k = 0; k < kShuffles; ++k) {
    std::uint32_t order[3];
    random_permutation(generator, order, 3);
    ASSERT_TRUE(order[0] != order[1] && order[1] != order[2] &&
                order[0] != order[2]);
    // The order's number: first element times 2, then whether the other two
    // stand ascending.
    ++seen[std::size_t(order[0]) * 2 + (order[1] < order[2] ? 0 : 1)];
  }
  const double mean = kShuffles / 6.0;
  const double sigma = std::sqrt(kShuffles * (1 / 6.0) * (5 / 6.0));
  for (std::size_t k = 0; k < seen.size(); ++k)
    EXPECT_NEAR(mean, seen[k], 4 * sigma) << "order " << k;
}

}  // namespace
