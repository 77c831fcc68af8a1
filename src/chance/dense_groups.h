// The groups of an orbit list that are dense at their own dates: the
// showers the list holds, found from the list alone, whatever the parent
// file. The chance estimate leaves their shapes out of its background.
//
// Each orbit line falls in a cell of shape (q, e, i, ω and the node it
// meets the Earth at: the ascending or the descending one, which a
// realisation keeps as it turns the node) and of time (ten days of the
// year). A cell of N_ts orbits is dense when its shapes crowd its days far
// beyond what the list's dates shuffled at random would give: with N_s the
// orbits of its shape, N_t those of its days and N all,
//   N_ts >= kDenseLeast  and  N_ts - μ >= kDenseSigmas·sqrt(μ),
//   μ = N_t·N_s / N
// (the mean of N_ts over the permutations a realisation draws; its
// variance is below μ). Two grids, the second moved by half a cell in
// every direction, so that a group split by one grid's edges lies whole in
// a cell of the other; an orbit is dense when its cell is dense in either.
// The cells are as wide as half the limits of D ≤ 0.2 in q and e, 10° in i,
// 15° in ω: a shower's spread fits in one.
//
// A shower's members, concentrated in time and shape, pass the test; the
// same shapes spread over the year, as in a realisation, mostly do not, so
// leaving the dense groups out of the background shrinks it on real lists
// and hardly at all on lists without showers.
#ifndef DCR_CHANCE_DENSE_GROUPS_H_
#define DCR_CHANCE_DENSE_GROUPS_H_

#include <cstddef>
#include <cstdint>

#include "orbit_types.h"

inline constexpr std::uint64_t kDenseLeast = 5;  // at least this many
inline constexpr double kDenseSigmas = 4;        // above μ by this many √μ

// An orbit line's cell in grid 0 or 1: 0 where it has none (its date is
// no day of the year, or an element is not finite), never dense.
//   elements       as read (angles in radians by angles.rad)
//   node_degrees   Ω as the field reads
//   day            the day number of its date (table/days.h)
std::uint64_t dense_cell(const OrbitElements& elements, float node_degrees,
                         int day, const AngleConstants& angles, int grid);

// Sets dense[o] to 1 for the orbit lines in dense cells of one grid,
// leaving the others as they are.
//   cell_of  the cell of each of the n orbit lines in that grid
//   returns false when there is not enough memory
[[nodiscard]] bool mark_dense_cells(const std::uint64_t* cell_of, std::size_t n,
                                    std::uint8_t* dense);

#endif  // DCR_CHANCE_DENSE_GROUPS_H_
