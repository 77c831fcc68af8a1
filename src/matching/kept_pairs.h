// What a two-file match keeps, pair by pair, for the membership table
// (members/member_table.h): the parents in file order and, after each, the
// orbit lines of the list it keeps. The run fills it (two_file_run.h,
// TwoFileOptions::members; dcr chance's in RealisationPass::prepare); the
// membership table writes it.
#ifndef DCR_MATCHING_KEPT_PAIRS_H_
#define DCR_MATCHING_KEPT_PAIRS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "matching/acceptance.h"
#include "orbit_types.h"
#include "util/growing_array.h"

struct MemberParent {
  std::uint64_t line = 0;  // in PARENTS, 1-based
  std::array<char, 6> id = {};
  CriterionMode mode = kDefaultMode;
  Limits limits;  // the limits of its acceptance test
};

struct MemberPair {
  std::uint32_t parent;   // index in parents()
  std::uint32_t ordinal;  // of the orbit line in LIST (0-based, every
                          // orbit line counted)
  std::uint64_t line;     // its line number in LIST (1-based)
  std::int32_t days;
  float first, second;  // the values of columns 40-43 and 45-48 as the
                        // mode leaves them (table/line_rules.h)
  std::array<char, 6> id;     // columns 1-6 of the line as LIST has it
  std::array<char, 8> date;   // columns 8-15
};

// Columns 1-15 of an orbit line: its ID, a blank, its date.
inline constexpr std::size_t kMemberHead = 15;

// The pairs, in blocks: blocks of fixed size that push_back fills, and
// blocks made elsewhere (on other threads) and adopted whole, so that a
// table of millions of pairs grows without copying what it holds.
class MemberPairs {
 public:
  MemberPairs() = default;
  MemberPairs(const MemberPairs&) = delete;
  MemberPairs& operator=(const MemberPairs&) = delete;
  ~MemberPairs() { clear(); }
  // Holds no pair any more, and gives their memory back.
  void clear() {
    for (const Block& block : blocks_) std::free(block.pairs);
    blocks_.clear();
    size_ = 0;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const MemberPair& operator[](std::size_t k) const { return *at(k); }
  MemberPair& operator[](std::size_t k) { return *at(k); }
  // Calls visit(k, pair) for the pairs k of [begin, end), in order.
  template <typename Visit>
  void visit(std::size_t begin, std::size_t end, Visit visit) const {
    walk(*this, begin, end, visit);
  }
  template <typename Visit>
  void visit(std::size_t begin, std::size_t end, Visit visit) {
    walk(*this, begin, end, visit);
  }
  //   returns false when the memory for it cannot be had
  [[nodiscard]] bool push_back(const MemberPair& pair) {
    if (blocks_.empty() || blocks_.back().count == blocks_.back().capacity) {
      auto* pairs = static_cast<MemberPair*>(std::malloc(kChunk * sizeof(MemberPair)));
      if (pairs == nullptr || !blocks_.push_back({pairs, 0, kChunk, size_})) {
        std::free(pairs);
        return false;
      }
    }
    Block& block = blocks_.back();
    block.pairs[block.count++] = pair;
    ++size_;
    return true;
  }
  // Takes over n pairs that malloc gave (freed here, also when this fails).
  //   returns false when the memory for it cannot be had
  [[nodiscard]] bool adopt(MemberPair* pairs, std::size_t n) {
    if (n == 0) {
      std::free(pairs);
      return true;
    }
    if (!blocks_.push_back({pairs, n, n, size_})) {
      std::free(pairs);
      return false;
    }
    size_ += n;
    return true;
  }

 private:
  static constexpr std::size_t kChunk = std::size_t(1) << 16;
  struct Block {
    MemberPair* pairs;
    std::size_t count, capacity;
    std::size_t first;  // the index of its first pair
  };
  template <typename Self, typename Visit>
  static void walk(Self& self, std::size_t begin, std::size_t end,
                   Visit& visit) {
    if (begin >= end) return;
    for (std::size_t b = self.block_of(begin); b < self.blocks_.size(); ++b) {
      const Block& block = self.blocks_[b];
      for (std::size_t k = std::max(begin, block.first);
           k < block.first + block.count; ++k) {
        if (k >= end) return;
        visit(k, block.pairs[k - block.first]);
      }
    }
  }
  // The last block whose first pair is at or before k.
  std::size_t block_of(std::size_t k) const {
    std::size_t low = 0, high = blocks_.size();
    while (high - low > 1) {
      const std::size_t middle = (low + high) / 2;
      (blocks_[middle].first <= k ? low : high) = middle;
    }
    return low;
  }
  MemberPair* at(std::size_t k) const {
    const Block& block = blocks_[block_of(k)];
    return block.pairs + (k - block.first);
  }

  GrowingArray<Block> blocks_;
  std::size_t size_ = 0;
};

// A pair as add takes it.
inline MemberPair make_pair(std::uint32_t parent, std::uint64_t ordinal,
                            std::uint64_t line, const char* head,
                            std::int32_t days, float first, float second) {
  MemberPair pair{parent, std::uint32_t(ordinal), line, days, first, second,
                  {}, {}};
  std::memcpy(pair.id.data(), head, pair.id.size());
  std::memcpy(pair.date.data(), head + 7, pair.date.size());
  return pair;
}

class MemberTable {
 public:
  // A parent of PARENTS, in file order; the pairs added next are its own.
  void begin_parent(const MemberParent& parent) {
    if (!parents_.push_back(parent)) failed_ = true;
  }
  // An orbit line of LIST that the last parent keeps: its ordinal, its
  // line number (0: set later by resolve_lines), its first kMemberHead
  // bytes as LIST has them (before any rewrite of the ID), the day
  // difference and the values.
  void add(std::uint64_t ordinal, std::uint64_t line, const char* head,
           std::int32_t days, float first, float second) {
    if (parents_.empty() ||
        !pairs_.push_back(make_pair(std::uint32_t(parents_.size() - 1),
                                    ordinal, line, head, days, first, second)))
      failed_ = true;
  }
  // Pairs of the last parent made elsewhere (by make_pair), taken over
  // whole: malloc gave them, and they are freed here. Their parent is set
  // unless the first already has the right one.
  void adopt(MemberPair* pairs, std::size_t n) {
    const auto parent = std::uint32_t(parents_.size() - 1);
    if (n > 0 && pairs[0].parent != parent)
      for (std::size_t k = 0; k < n; ++k) pairs[k].parent = parent;
    if (parents_.empty() || !pairs_.adopt(pairs, n)) failed_ = true;
  }
  // Sets the line numbers left 0 to line_of(ordinal).
  template <typename LineOf>
  void resolve_lines(LineOf line_of) {
    pairs_.visit(0, pairs_.size(), [&](std::size_t, MemberPair& pair) {
      if (pair.line == 0) pair.line = line_of(pair.ordinal);
    });
  }
  // True when the memory for a parent or a pair could not be had.
  bool failed() const { return failed_; }
  // Empties the table, for a run that begins again.
  void clear() {
    parents_.clear();
    pairs_.clear();
    failed_ = false;
  }

  const GrowingArray<MemberParent>& parents() const { return parents_; }
  const MemberPairs& pairs() const { return pairs_; }

 private:
  GrowingArray<MemberParent> parents_;
  MemberPairs pairs_;
  bool failed_ = false;
};

#endif  // DCR_MATCHING_KEPT_PAIRS_H_
