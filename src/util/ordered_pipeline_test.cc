#include "util/ordered_pipeline.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr StageOrder kReadComputeWrite[] = {
    StageOrder::InOrder, StageOrder::AnyOrder, StageOrder::InOrder};

// Records what the pipeline did: the order in which each stage took its
// items, when each stage of each item ran, how many items were in flight.
struct Recorder {
  explicit Recorder(std::size_t lead, std::size_t last = SIZE_MAX,
                    int last_stage = 0)
      : lead(lead), last(last), last_stage(last_stage), slot_item(lead) {}

  bool run_stage(int stage, std::size_t item, std::size_t slot) {
    std::lock_guard<std::mutex> lock(mutex);
    if (item >= times.size()) times.resize(item + 1, {-1, -1, -1});
    times[item][std::size_t(stage)] = clock++;
    order[stage].push_back(item);
    if (stage == 0) {
      slot_item[slot] = item;
      in_flight.push_back(item);
    }
    // The slot is the item's own while the item is in flight.
    if (slot_item[slot] != item || slot != item % lead) wrong_slot = true;
    if (stage == 2) in_flight.erase(std::find(in_flight.begin(), in_flight.end(), item));
    most_in_flight = std::max(most_in_flight, in_flight.size());
    return !(item == last && stage == last_stage);
  }
  std::size_t held_bytes(std::size_t) const { return 0; }

  std::size_t lead, last;
  int last_stage;
  std::mutex mutex;
  long clock = 0;
  std::vector<std::array<long, 3>> times;
  std::vector<std::size_t> order[3];
  std::vector<std::size_t> slot_item;
  std::vector<std::size_t> in_flight;
  std::size_t most_in_flight = 0;
  bool wrong_slot = false;
};

std::vector<std::size_t> first_items(std::size_t n) {
  std::vector<std::size_t> items(n);
  for (std::size_t k = 0; k < n; ++k) items[k] = k;
  return items;
}

TEST(OrderedPipeline, EveryItemThroughEveryStageInOrderWithABoundedLead) {
  // Alone, sharing every stage, and (from five threads on, more than twice
  // the stages in item order) with a thread of its own for each of those.
  for (int helpers : {0, 1, 3, 5}) {
    for (std::size_t lead : {1u, 2u, 5u}) {
      SCOPED_TRACE(testing::Message() << helpers << " helpers, lead " << lead);
      WorkerTeam team(helpers);
      // Items until the first stage says item 99 is the last.
      Recorder recorder(lead, 99, 0);
      EXPECT_EQ(100u, run_ordered_pipeline(
                          team,
                          {.stages = kReadComputeWrite, .stage_count = 3,
                           .lead = lead},
                          recorder));
      EXPECT_EQ(first_items(100), recorder.order[0]);
      EXPECT_EQ(first_items(100), recorder.order[2]);
      EXPECT_EQ(100u, recorder.order[1].size());
      for (const auto& t : recorder.times) EXPECT_TRUE(t[0] < t[1] && t[1] < t[2]);
      EXPECT_LE(recorder.most_in_flight, lead);
      EXPECT_FALSE(recorder.wrong_slot);
    }
  }
}

TEST(OrderedPipeline, ALaterStageEndsTheRunAtItsItem) {
  for (int helpers : {0, 2, 5}) {
    WorkerTeam team(helpers);
    Recorder recorder(4, 10, 2);  // the writer stops at item 10
    EXPECT_EQ(11u, run_ordered_pipeline(team,
                                        {.stages = kReadComputeWrite,
                                         .stage_count = 3,
                                         .items = 50,
                                         .lead = 4},
                                        recorder))
        << helpers;
    EXPECT_EQ(first_items(11), recorder.order[2]) << helpers;
    // At most the lead's worth of items were begun beyond it.
    EXPECT_LE(recorder.order[0].size(), 11u + 4u) << helpers;
  }
}

// Items whose computed results hold bytes until a slow writer writes them.
struct Holder {
  bool run_stage(int stage, std::size_t, std::size_t slot) {
    if (stage == 1) std::this_thread::sleep_for(std::chrono::microseconds(300));
    std::lock_guard<std::mutex> lock(mutex);
    if (stage == 0) {
      held[slot] = 100;
      total += 100;
      most = std::max(most, total);
    } else {
      total -= held[slot];
      held[slot] = 0;
    }
    return true;
  }
  std::size_t held_bytes(std::size_t slot) const { return held[slot]; }

  std::mutex mutex;
  std::size_t held[16] = {};
  std::size_t total = 0, most = 0;
};

TEST(OrderedPipeline, HeldBytesHoldBackAllButTheOldestItem) {
  constexpr StageOrder kMatchWrite[] = {StageOrder::AnyOrder,
                                        StageOrder::InOrder};
  WorkerTeam team(3);
  Holder holder;
  EXPECT_EQ(200u, run_ordered_pipeline(team,
                                       {.stages = kMatchWrite,
                                        .stage_count = 2,
                                        .items = 200,
                                        .lead = 16,
                                        // two and a half items' worth
                                        .held_limit = 250},
                                       holder));
  // An item begins only while less than the limit is held (or when it is
  // the oldest): the limit and what the four threads computed meanwhile,
  // not the sixteen items the lead allows.
  EXPECT_LE(holder.most, 250u + 4 * 100u);
}

}  // namespace
