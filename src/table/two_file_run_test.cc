#include "table/two_file_run.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "two_file_support.h"

namespace {

// What the run counts for the command line's summary, by each way it takes
// through the list. Parents: H11862 on 3 May, the same orbit as H22973 on
// 1 December. The list: QZNP06 (4 May: kept under H11862), E22974 (the
// December orbit: kept under H22973), QZNP05 (3 May, D 2.73: kept by none).
TEST(TwoFileStats, CountsOnEveryPath) {
  const std::string december =
      "H22973 19541201 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
  const std::string parents =
      crlf_lines({"parents", kExampleReference, december});
  const std::string list = crlf_lines(
      {kExampleCompared,
       "E22974 19891201 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
       "QZNP05 19890503 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5"});
  const struct {
    const char* name;
    std::string list;
    ListSource source;
    std::size_t fast_passes, sequential_passes, accepted;
  } cases[] = {
      {"indexed", list, ListSource::File, 2, 0, 2},
      // A directive sends every pass through the line processor; last in
      // the list, it changes nothing that is kept.
      {"loop", list + "ZEMLO=D\r\n", ListSource::File, 0, 2, 2},
      // A pipe is read once: the second parent finds nothing left.
      {"stream", list, ListSource::Pipe, 0, 2, 1},
  };
  for (const auto& c : cases) {
    ProcessorState state;
    TwoFileStats stats;
    TwoFileOptions options;
    options.stats = &stats;
    const TwoFileOutcome outcome = run_engine_on(
        parents, c.list, state, options, OutputSink::File, c.source);
    ASSERT_TRUE(outcome.ok) << c.name;
    EXPECT_EQ(c.fast_passes, stats.fast_passes) << c.name;
    EXPECT_EQ(c.sequential_passes, stats.sequential_passes) << c.name;
    EXPECT_EQ(3u, stats.list_orbits) << c.name;
    EXPECT_EQ(c.accepted, stats.accepted) << c.name;
  }
}

}  // namespace
