// The random numbers of the chance estimate: a generator whose every draw is
// defined to the bit on every platform, so that a seed gives the same report
// on Linux and on Windows, with any number of threads.
//
// Realisation r (1 ... R) of a run with seed S draws from its own
// xoshiro256** generator, whose state is the first four outputs of
// SplitMix64 started from S + r (modulo 2^64); its permutation is a
// Fisher-Yates shuffle with unbiased bounded integers. Realisations can
// therefore be drawn in any order and on any thread.
#ifndef DCR_CHANCE_RANDOM_H_
#define DCR_CHANCE_RANDOM_H_

#include <cstddef>
#include <cstdint>

// SplitMix64: advances *state by the golden-ratio increment and returns the
// mixed value.
// Source: S. Vigna, splitmix64.c (public domain), after G. L. Steele, D. Lea
//         and C. H. Flood, OOPSLA 2014, 453.
std::uint64_t splitmix64(std::uint64_t* state);

// xoshiro256**: 256 bits of state, period 2^256 - 1.
// Source: D. Blackman and S. Vigna, ACM Trans. Math. Softw. 47 (2021) 36,
//         and xoshiro256starstar.c (public domain).
class Xoshiro256 {
 public:
  // The state as given; it must not be all zero.
  Xoshiro256(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2,
             std::uint64_t s3)
      : s_{s0, s1, s2, s3} {}

  // The state of the first four outputs of SplitMix64 from `seed`, which
  // are never all zero.
  static Xoshiro256 seeded(std::uint64_t seed);

  std::uint64_t next();

 private:
  std::uint64_t s_[4];
};

// An integer uniform in [0, n), n >= 1, from the generator's 64-bit draws:
// the high half of draw·n, a draw redrawn while the low half falls below
// 2^64 mod n, so that every value has the same number of draws behind it.
// Source: D. Lemire, ACM Trans. Model. Comput. Simul. 29 (2019) 3.
template <class Generator>
std::uint64_t bounded(Generator& generator, std::uint64_t n) {
  using Wide = unsigned __int128;
  Wide product = Wide(generator.next()) * n;
  std::uint64_t low = std::uint64_t(product);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
    while (low < threshold) {
      product = Wide(generator.next()) * n;
      low = std::uint64_t(product);
    }
  }
  return std::uint64_t(product >> 64);
}

// Puts a uniform random permutation of 0 ... n-1 into order[0 ... n-1]: the
// identity, shuffled by Fisher-Yates from the last place down, place k
// swapped with a place bounded(generator, k + 1).
void random_permutation(Xoshiro256& generator, std::uint32_t* order,
                        std::size_t n);

// The generator of realisation r of a run with the seed.
Xoshiro256 realisation_generator(std::uint64_t seed, std::uint64_t r);

#endif  // DCR_CHANCE_RANDOM_H_
