#include "chance/dense_groups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "chance/sun_longitude.h"
#include "util/uninitialized.h"

namespace {

// The widths of a cell.
constexpr double kQWidth = 0.1, kEWidth = 0.1;  // AU, and e
constexpr double kInclDegrees = 10;
constexpr int kPeriBins = 24;    // of 15° each
constexpr double kTimeDays = 10;  // 37 cells: the last holds 5 days (6 moved)
constexpr int kTimeBins = 64;    // room for them
constexpr int kBinLimit = 255;   // q, e and i beyond the last cell stay in it

// A cell's key: a set bit 63 (0 is no cell), the node (1 bit), q, e, i, ω
// (8 bits each), then time (8 bits).
constexpr std::uint64_t kValid = std::uint64_t(1) << 63;
constexpr int kTimeBits = 8;

// floor(x + offset), within [0, kBinLimit].
int bin(double x, double offset) {
  const double b = std::floor(x + offset);
  return b < 0 ? 0 : b > kBinLimit ? kBinLimit : int(b);
}

}  // namespace

std::uint64_t dense_cell(const OrbitElements& elements, float node_degrees,
                         int day, const AngleConstants& angles, int grid) {
  if (!is_day_of_year(day)) return 0;
  const OrbitElements& o = elements;
  if (!std::isfinite(o.q) || !std::isfinite(o.e) || !std::isfinite(o.incl) ||
      !std::isfinite(o.arg_peri) || !std::isfinite(node_degrees))
    return 0;
  const double offset = grid == 0 ? 0.0 : 0.5;
  const double rad = double(angles.rad);
  // The node it meets the Earth at: Ω near λ☉ (0) or 180° from it (1).
  double from_sun = double(node_degrees) - sun_longitude(day);
  from_sun -= 360 * std::floor(from_sun / 360);
  const std::uint64_t node = from_sun >= 90 && from_sun < 270 ? 1 : 0;
  const double peri_degrees = double(o.arg_peri) / rad;
  const std::int64_t peri_bin =
      std::int64_t(std::floor(peri_degrees / (360.0 / kPeriBins) + offset));
  const std::uint64_t peri =
      std::uint64_t(((peri_bin % kPeriBins) + kPeriBins) % kPeriBins);
  const auto time = std::uint64_t(bin(double(day - 1) / kTimeDays, offset));
  std::uint64_t key = kValid | node;
  key = key << 8 | std::uint64_t(bin(double(o.q) / kQWidth, offset));
  key = key << 8 | std::uint64_t(bin(double(o.e) / kEWidth, offset));
  key = key << 8 | std::uint64_t(bin(double(o.incl) / rad / kInclDegrees,
                                     offset));
  key = key << 8 | peri;
  return key << kTimeBits | time;
}

bool mark_dense_cells(const std::uint64_t* cell_of, std::size_t n,
                      std::uint8_t* dense) {
  Uninitialized<std::uint64_t> sorted;
  if (!sorted.reset(n)) return false;
  std::size_t valid = 0;
  std::array<std::uint64_t, kTimeBins> in_time{};
  for (std::size_t o = 0; o < n; ++o) {
    if (cell_of[o] == 0) continue;
    sorted[valid++] = cell_of[o];
    ++in_time[cell_of[o] & (kTimeBins - 1)];
  }
  std::sort(sorted.data(), sorted.data() + valid);
  // The dense cells, ascending: by shape (the key without its time), then
  // by time within it.
  std::vector<std::uint64_t> dense_cells;
  for (std::size_t s = 0; s < valid;) {
    const std::uint64_t shape = sorted[s] >> kTimeBits;
    std::size_t shape_end = s;
    while (shape_end < valid && sorted[shape_end] >> kTimeBits == shape)
      ++shape_end;
    const double in_shape = double(shape_end - s);
    for (std::size_t t = s; t < shape_end;) {
      const std::uint64_t cell = sorted[t];
      std::size_t cell_end = t;
      while (cell_end < shape_end && sorted[cell_end] == cell) ++cell_end;
      const std::uint64_t count = cell_end - t;
      const double mean = double(in_time[cell & (kTimeBins - 1)]) * in_shape /
                          double(valid);
      const double excess = double(count) - mean;
      if (count >= kDenseLeast && excess > 0 &&
          excess * excess >= kDenseSigmas * kDenseSigmas * mean)
        dense_cells.push_back(cell);
      t = cell_end;
    }
    s = shape_end;
  }
  if (dense_cells.empty()) return true;
  for (std::size_t o = 0; o < n; ++o)
    if (cell_of[o] != 0 &&
        std::binary_search(dense_cells.begin(), dense_cells.end(), cell_of[o]))
      dense[o] = 1;
  return true;
}
