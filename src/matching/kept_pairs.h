// What a two-file match keeps, pair by pair, for the membership table
// (members/member_table.h): the parents in file order and, after each, the
// orbit lines of the list it keeps. The run fills it (two_file_run.h,
// TwoFileOptions::members); the membership table writes it.
#ifndef DCR_MATCHING_KEPT_PAIRS_H_
#define DCR_MATCHING_KEPT_PAIRS_H_

#include <array>
#include <cstdint>

#include "matching/acceptance.h"
#include "orbit_types.h"
#include "util/growing_array.h"

struct MemberParent {
  std::uint64_t line = 0;  // in PARENTS, 1-based
  std::array<char, 6> id = {};
  CriterionMode mode = CriterionMode::DAndDPrime;
  Limits limits = kOtherLimits;  // the limits of its acceptance test
};

struct MemberPair {
  std::uint32_t parent;   // index in parents()
  std::uint32_t ordinal;  // of the orbit line in LIST (0-based, every
                          // orbit line counted)
  std::int32_t days;
  float first, second;  // the values as the mode leaves them
                        // (table/line_rules.h)
};

class MemberTable {
 public:
  // A parent of PARENTS, in file order; the pairs added next are its own.
  void begin_parent(const MemberParent& parent) {
    if (!parents_.push_back(parent)) failed_ = true;
  }
  // An orbit line of LIST that the last parent keeps.
  void add(std::uint64_t ordinal, std::int32_t days, float first,
           float second) {
    if (parents_.empty() ||
        !pairs_.push_back({std::uint32_t(parents_.size() - 1),
                           std::uint32_t(ordinal), days, first, second}))
      failed_ = true;
  }
  // True when the memory for a parent or a pair could not be had.
  bool failed() const { return failed_; }

  const GrowingArray<MemberParent>& parents() const { return parents_; }
  const GrowingArray<MemberPair>& pairs() const { return pairs_; }

 private:
  GrowingArray<MemberParent> parents_;
  GrowingArray<MemberPair> pairs_;
  bool failed_ = false;
};

#endif  // DCR_MATCHING_KEPT_PAIRS_H_
