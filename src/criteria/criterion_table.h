// The criteria dcr computes, one row each, and the modes that pair them: the
// one home of what a criterion is. Every part of the program that computes,
// labels, bounds, accepts or names a criterion reads it here, so that a new
// criterion is a function (criteria.h), a row and its tests.
//
// A mode is the pair of criteria of columns 40-43 and 45-48 of the
// fixed-column tables; the second may be "input kept" (kKept): columns
// 45-48 then stay as the input had them. The five ZEMLO directives of a
// table are five modes (kDirectives); the command line may choose any pair.
#ifndef DCR_CRITERIA_CRITERION_TABLE_H_
#define DCR_CRITERIA_CRITERION_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "criteria/criteria.h"
#include "orbit_types.h"

// A criterion: its index in kCriteria.
enum class CriterionId : std::uint8_t { D, DPrime, DPrime10, S, DH, DN };
// Columns 45-48 as the input had them: the second of a mode of one
// criterion. Not a row.
inline constexpr std::uint8_t kKeptIndex = 0xff;

// The terms of an orbit a criterion reads (criteria.h), as bits.
enum TermBits : unsigned {
  kDTerms = 1,       // fill_d_terms
  kDPrimeTerms = 2,  // fill_d_prime_terms (the terms of D with them)
  kSTerms = 4,       // fill_s_terms
  kDNTerms = 8,      // fill_d_n_terms
};

// How the two-file run bounds a criterion from below, so that it skips
// only orbits the criterion surely puts beyond its limit
// (matching/match_bounds.h). Every row must name one: a row that leaves it
// out has Missing, which does not compile (the static_assert below).
//   DSum       (e - e0)² + (q - q0)², and the planes' 2(1 - cos I)
//   DHSum      (e - e0)² + ((q - q0)/(q + q0))², and the planes'
//              2(1 - cos I): D's terms with D_H's q term
//   DPrimeSum  ((e0 - e)/(e0 + e))² + ((q0 - q)/(q0 + q))², and the planes'
//              angle weighted by plane_weight/π²
//   SSum       0.1(e - e0)² + 0.1(q - q0)²
//   None       no bound: every orbit inside the day window is evaluated
enum class BoundFamily : std::uint8_t {
  Missing,
  DSum,
  DHSum,
  DPrimeSum,
  SSum,
  None,
};

// The value of a criterion from the terms of the reference and of the
// current orbit, filled at least as fill_criterion_terms fills them.
using CriterionValue = float (*)(const OrbitTerms& reference,
                                 const OrbitTerms& current,
                                 const AngleConstants& angles);

// D' of weight 1 and of weight 10, as value functions.
float criterion_d_prime1(const OrbitTerms& reference, const OrbitTerms& current,
                         const AngleConstants& angles);
float criterion_d_prime10(const OrbitTerms& reference,
                          const OrbitTerms& current,
                          const AngleConstants& angles);

// One criterion.
//   name          on the command line (--criterion, --max) and as the
//                 column of the CSV outputs
//   label         its 4 bytes in columns 40-43 or 45-48 of a label line or
//                 a header, code page 932
//   terms         the TermBits it reads
//   value         its value function
//   bounds        its family of lower bounds, plane_weight its weight there
//   max           its limit in the acceptance test for a parent whose ID
//                 has no "QZN" in columns 4-6, and the default of --max
//   qzn_max       its limit for a parent with "QZN" in columns 4-6
struct CriterionRow {
  CriterionId id;
  std::string_view name;
  std::string_view label;
  unsigned terms;
  CriterionValue value;
  BoundFamily bounds;
  double plane_weight;
  float max, qzn_max;
};

// Whether every row names its family of bounds: the static_assert below
// holds the table to it.
template <std::size_t N>
constexpr bool every_row_bounded(const CriterionRow (&rows)[N]) {
  for (const CriterionRow& row : rows)
    if (row.bounds == BoundFamily::Missing) return false;
  return true;
}

// The rows in CriterionId order. The limits are those observers have used
// with the tables since they began: D 0.2 and D' 0.1 (Southworth & Hawkins
// 1963; Drummond 1979), and half as much again under a QZN parent; D' of
// ten-fold weights and S take the limit of the second value, D''s. D_H,
// D with a relative q term, takes D's limits, as Jopek (1993) compares it
// with D at the same values; D_N takes 0.08 (Valsecchi, Jopek & Froeschlé
// 1999, the limit of their stream search), half as much again under a QZN
// parent.
//
// D_N is bounded by nothing: its terms are those of the encounter with the
// Earth (U, θ, φ, λ), not e and q, and no lower bound of it by e, q and the
// planes is known here that is exact; every orbit inside the day window is
// evaluated. D_N of an orbit that cannot meet the Earth is a quiet NaN,
// which passes no limit, shows as "****" in the fixed columns and as an
// empty cell in the CSV outputs.
inline constexpr CriterionRow kCriteria[] = {
    {CriterionId::D, "d", "  D ", kDTerms, criterion_d, BoundFamily::DSum, 1,
     0.2f, 0.3f},
    {CriterionId::DPrime, "d_prime", "  D'", kDPrimeTerms, criterion_d_prime1,
     BoundFamily::DPrimeSum, 1, 0.1f, 0.15f},
    {CriterionId::DPrime10, "d_prime10", "D'10", kDPrimeTerms,
     criterion_d_prime10, BoundFamily::DPrimeSum, 10, 0.1f, 0.15f},
    {CriterionId::S, "s", "  S ", kDTerms | kSTerms, criterion_s,
     BoundFamily::SSum, 1, 0.1f, 0.15f},
    {CriterionId::DH, "d_h", " D_H", kDTerms, criterion_d_h,
     BoundFamily::DHSum, 1, 0.2f, 0.3f},
    {CriterionId::DN, "d_n", " D_N", kDNTerms, criterion_d_n,
     BoundFamily::None, 1, 0.08f, 0.12f},
};
inline constexpr std::size_t kCriterionCount = std::size(kCriteria);
static_assert(every_row_bounded(kCriteria),
              "every criterion row names its family of bounds");

constexpr bool rows_in_order() {
  for (std::size_t k = 0; k < kCriterionCount; ++k)
    if (std::size_t(kCriteria[k].id) != k) return false;
  return true;
}
static_assert(rows_in_order(), "kCriteria is in CriterionId order");

inline constexpr const CriterionRow& criterion_row(CriterionId id) {
  return kCriteria[std::size_t(id)];
}

// The criterion of a name, or nothing.
std::optional<CriterionId> criterion_named(std::string_view name);

// A mode: the criteria of columns 40-43 and 45-48.
//   first        a criterion
//   second       a criterion (its index), or kKeptIndex
//   lone_passes  for a mode of one criterion, the second value, which stays
//                0, passes the acceptance test: only the days reject. So do
//                the one-criterion directives; a mode of one criterion
//                chosen on the command line accepts by that criterion.
struct CriterionMode {
  CriterionId first = CriterionId::D;
  std::uint8_t second = std::uint8_t(CriterionId::DPrime);
  bool lone_passes = false;

  constexpr bool has_second() const { return second != kKeptIndex; }
  constexpr CriterionId second_id() const { return CriterionId(second); }
  // The criteria the acceptance test reads: none for a lone_passes mode
  // (its days alone decide), else one or two.
  constexpr int criteria_in_test() const {
    return lone_passes ? 0 : has_second() ? 2 : 1;
  }
  // The criterion of value k (0: columns 40-43, 1: 45-48) in the test.
  constexpr CriterionId in_test(int k) const {
    return k == 0 ? first : second_id();
  }
  // The TermBits of its criteria.
  constexpr unsigned terms() const {
    return criterion_row(first).terms |
           (has_second() ? criterion_row(second_id()).terms : 0u);
  }
  friend constexpr bool operator==(const CriterionMode&,
                                   const CriterionMode&) = default;
};

// The mode of two criteria, or of one with columns 45-48 kept.
constexpr CriterionMode mode_of(CriterionId first) {
  return {first, kKeptIndex, false};
}
constexpr CriterionMode mode_of(CriterionId first, CriterionId second) {
  return {first, std::uint8_t(second), false};
}

// The ZEMLO directives, in the order of their mode numbers: the text of
// columns 1-10 and the mode.
struct DirectiveRow {
  std::string_view text;
  CriterionMode mode;
};
inline constexpr DirectiveRow kDirectives[] = {
    {"ZEMLO     ", mode_of(CriterionId::D, CriterionId::DPrime)},
    {"ZEMLO=D   ", {CriterionId::D, kKeptIndex, true}},
    {"ZEMLO=D'  ", {CriterionId::DPrime, kKeptIndex, true}},
    {"ZEMLO=D'10", mode_of(CriterionId::D, CriterionId::DPrime10)},
    {"ZEMLO=S   ", mode_of(CriterionId::D, CriterionId::S)},
};
inline constexpr int kDirectiveCount = int(std::size(kDirectives));
// The mode of a run before any directive: the first directive's.
inline constexpr CriterionMode kDefaultMode = kDirectives[0].mode;

// The labels a mode writes into a header line (relabel and the generated
// header): with two criteria, each in its columns; with one, its label in
// columns 45-48 (the a column) and columns 40-43 left alone (empty).
struct HeaderLabels {
  std::string_view first, second;
};
constexpr HeaderLabels header_labels(const CriterionMode& mode) {
  if (!mode.has_second()) return {{}, criterion_row(mode.first).label};
  return {criterion_row(mode.first).label,
          criterion_row(mode.second_id()).label};
}

// Fills the terms the criteria of `terms_bits` read, for the elements
// already in `terms`.
void fill_criterion_terms(unsigned terms_bits, OrbitTerms& terms,
                          const AngleConstants& angles);

// Each criterion's max, by CriterionId.
constexpr std::array<float, kCriterionCount> default_maxima() {
  std::array<float, kCriterionCount> maxima{};
  for (std::size_t k = 0; k < kCriterionCount; ++k) maxima[k] = kCriteria[k].max;
  return maxima;
}

// What the command line chose for a run: the mode (--criterion), and the
// limits of the acceptance test for every parent (--max, --days) in place of
// the fixed rule by the parent's ID.
struct CriterionChoice {
  std::optional<CriterionMode> mode;
  bool limits_chosen = false;
  int days = 5;
  std::array<float, kCriterionCount> max = default_maxima();
};

#endif  // DCR_CRITERIA_CRITERION_TABLE_H_
