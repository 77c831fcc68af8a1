// The chance estimate (dcr chance) on arbitrary small parent files and
// orbit lists: whatever the bytes, it ends with a status and no fault,
// gives the same report with one thread and with several, and keeps its
// numbers in their ranges.
//
// The input: bytes 0 and 1 give the length of the parent file (high byte
// first), which the rest begins with, the orbit list following; byte 2
// chooses the realisations (2 to 9) and the threads of the second run (2 to
// 4); byte 3 is the seed.
#include <cmath>
#include <cstdint>
#include <string>

#include "chance/chance_report.h"
#include "chance/chance_run.h"
#include "fuzz_support.h"
#include "support/test_support.h"

namespace {

ChanceResult estimate(const std::string& parents, const std::string& list,
                      const ChanceOptions& options, int threads) {
  // Files on disk: the list is read by positions and its lines read back.
  std::FILE* parent_file = file_holding(parents);
  std::FILE* list_file = file_holding(list);
  if (parent_file == nullptr || list_file == nullptr) std::abort();
  ChanceResult result;
  run_chance(parent_file, list_file, options, threads, &result);
  std::fclose(parent_file);
  std::fclose(list_file);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  constexpr std::size_t kHeader = 4;
  if (size < kHeader) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + kHeader,
                         size - kHeader);
  const std::string parents = rest.substr(0, std::size_t(data[0]) << 8 | data[1]);
  const std::string list = rest.substr(parents.size());
  ChanceOptions options;
  options.realisations = 2 + data[2] % 8;
  options.seed = data[3];
  const int threads = 2 + (data[2] >> 3) % 3;

  const ChanceResult one = estimate(parents, list, options, 1);
  const ChanceResult many = estimate(parents, list, options, threads);
  fuzz_check(one.status == many.status && one.line == many.line, "status");
  fuzz_check(one.status != ChanceStatus::ListUnread, "a list on disk reads");
  if (one.status != ChanceStatus::Done) return 0;
  fuzz_check(report_table(one.heading, one.jobs, one.estimates) ==
                 report_table(many.heading, many.jobs, many.estimates),
             "the table with one thread and with several");
  fuzz_check(report_csv(one.heading, one.jobs, one.estimates) ==
                 report_csv(many.heading, many.jobs, many.estimates),
             "the CSV with one thread and with several");
  for (const ParentEstimate& e : one.estimates) {
    fuzz_check(e.kept <= one.heading.orbits, "k within the list");
    fuzz_check(e.window_share >= 0 && e.window_share <= 1, "f in [0, 1]");
    fuzz_check(e.p > 0 && e.p <= 1, "p in (0, 1]");
    fuzz_check(e.window_share > 0 || (e.kept == 0 && e.p == 1),
               "an empty window: k = 0 and p = 1");
    fuzz_check(std::isfinite(e.expected) && e.expected >= 0 &&
                   std::isfinite(e.spread) && e.spread >= 0,
               "expected and spread");
    fuzz_check(e.shares.size() == e.kept && e.kept_at_fdr <= e.kept &&
                   (e.fdr || e.kept_at_fdr == 0),
               "a share for each kept orbit; kept_at_fdr within k");
    for (const double share : e.shares)
      fuzz_check(share >= 0 && share <= 1, "shares in [0, 1]");
  }
  return 0;
}
