#include "chance/random.h"

#include <utility>

namespace {

std::uint64_t rotate_left(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

std::uint64_t splitmix64(std::uint64_t* state) {
  std::uint64_t z = (*state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

Xoshiro256 Xoshiro256::seeded(std::uint64_t seed) {
  const std::uint64_t s0 = splitmix64(&seed);
  const std::uint64_t s1 = splitmix64(&seed);
  const std::uint64_t s2 = splitmix64(&seed);
  const std::uint64_t s3 = splitmix64(&seed);
  return Xoshiro256(s0, s1, s2, s3);
}

std::uint64_t Xoshiro256::next() {
  const std::uint64_t result = rotate_left(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotate_left(s_[3], 45);
  return result;
}

void random_permutation(Xoshiro256& generator, std::uint32_t* order,
                        std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) order[k] = std::uint32_t(k);
  for (std::size_t k = n; k-- > 1;)
    std::swap(order[k], order[bounded(generator, k + 1)]);
}

Xoshiro256 realisation_generator(std::uint64_t seed, std::uint64_t r) {
  return Xoshiro256::seeded(seed + r);
}
