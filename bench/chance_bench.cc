// The chance estimate (dcr chance) with R = 199 realisations:
//   (a) the example parent file against the example orbit list
//       (examples/twofile: 104 parents, 1,034 orbits);
//   (b) 1,000 parents x 1,000,000 orbits of a synthetic catalogue
//       (catalogue.h);
// each without and with the membership table of --members (the pairs held
// through the run, the shares taken, the rows written to a file).
// Each run is made in a process of its own, so that its peak memory is its
// own; the wall time of the run itself (reading, indexing, the dense
// groups, the real passes, the realisations, the statistics) is printed
// with it, the peak memory against its goal of twice the list and 64 MB,
// and the load of the machine before and after (the runs share it with
// whatever else runs). Figures, not a timed test: `make bench` prints them;
// nothing fails on them.
//
// Usage: chance_bench [orbits of (b), default 1000000]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "child_process.h"
#include "chance/chance_run.h"
#include "members/member_table.h"
#include "platform/threads.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;  // runs of each case; the best is printed

struct Figures {
  double seconds = 0;  // the run, as the child timed it
  long peak_kib = 0;   // the child's largest resident set
  std::size_t parents = 0, orbits = 0, active = 0, floor = 0, dense = 0;
  std::size_t rows = 0;  // of the membership table
  bool ok = false;
};

// The membership table of the run written to `csv`, with the chance share
// of every pair last, as dcr chance --members writes it.
//   returns the rows written; 0 when it could not be written
std::size_t write_table(const MemberTable& table, ChanceResult& result,
                        const std::string& list, const std::string& csv) {
  std::vector<double> shares;
  for (const ParentEstimate& e : result.estimates)
    shares.insert(shares.end(), e.shares.begin(), e.shares.end());
  std::FILE* out = std::fopen(csv.c_str(), "wb");
  if (out == nullptr || shares.size() != table.pairs().size()) return 0;
  MembersInput input;
  input.list_path = list;
  input.extra_name = "chance_share";
  input.extra = shares.data();
  input.threads = result.threads;
  MembersReport report;
  const bool written =
      write_members(table, input, out, &report) == MembersOutcome::Written;
  return std::fclose(out) == 0 && written ? std::size_t(report.rows) : 0;
}

// Runs the estimate in a child process: the parent and list files are
// read there; with a name for `members`, the membership table is kept and
// written there too. The bench has started no thread before, so that a
// fork may go on without an exec.
Figures run_child(const std::string& parents, const std::string& list,
                  int threads, const std::string& members) {
  const ChildRun child = run_in_child([&] {
    std::FILE* p = std::fopen(parents.c_str(), "rb");
    std::FILE* l = std::fopen(list.c_str(), "rb");
    if (p == nullptr || l == nullptr) _exit(2);
    const Clock::time_point start = Clock::now();
    ChanceResult result;
    MemberTable table;
    ChanceOptions options;
    if (!members.empty()) options.members = &table;
    run_chance(p, l, options, threads, &result);
    const std::size_t rows =
        !members.empty() && result.status == ChanceStatus::Done
            ? write_table(table, result, list, members)
            : 0;
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t floor = 0;
    for (const ParentEstimate& e : result.estimates) floor += e.floor ? 1 : 0;
    char report[256];
    const int n = std::snprintf(
        report, sizeof report, "%.6f %d %zu %zu %zu %zu %zu %zu\n", seconds,
        result.status == ChanceStatus::Done ? 1 : 0, result.heading.parents,
        result.heading.orbits, result.heading.active, floor,
        result.heading.dense, rows);
    return std::string(report, std::size_t(n));
  });
  Figures f;
  int ok = 0;
  f.ok = std::sscanf(child.report.c_str(), "%lf %d %zu %zu %zu %zu %zu %zu",
                     &f.seconds, &ok, &f.parents, &f.orbits, &f.active,
                     &f.floor, &f.dense, &f.rows) == 8 &&
         ok == 1 && child.exited_ok && (members.empty() || f.rows > 0);
  f.peak_kib = child.peak_kib;
  return f;
}

Figures best_of(const std::string& parents, const std::string& list,
                int threads, const std::string& members = {}) {
  Figures best;
  for (int round = 0; round < kRounds; ++round) {
    const Figures f = run_child(parents, list, threads, members);
    if (round == 0 || (f.ok && f.seconds < best.seconds)) best = f;
  }
  return best;
}

void print(const char* what, const Figures& f, double list_mb) {
  std::printf(
      "%s: %zu parents (%zu with list dates in their window, %zu at the "
      "floor) x %zu orbits (list %.1f MB, %zu in dense groups), R = 199: "
      "%.3f s (best of %d), peak memory %.1f MB (goal: 2 x list + 64 MB = "
      "%.1f MB)%s\n",
      what, f.parents, f.active, f.floor, f.orbits, list_mb, f.dense,
      f.seconds, kRounds, double(f.peak_kib) * 1024 / 1e6, 2 * list_mb + 64,
      f.ok ? "" : " (THE RUN FAILED)");
  if (f.rows > 0) std::printf("  membership table: %zu rows\n", f.rows);
}

// The load averages of the machine (Linux), as /proc/loadavg has them.
std::string load_average() {
  std::FILE* file = std::fopen("/proc/loadavg", "rb");
  if (file == nullptr) return "unknown";
  char text[128] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  std::string load(text, n);
  // The three averages: 1, 5 and 15 minutes.
  std::size_t end = 0;
  for (int field = 0; field < 3 && end != std::string::npos; ++field)
    end = load.find(' ', end + (field > 0 ? 1 : 0));
  return load.substr(0, end);
}

}  // namespace

int main(int argc, char** argv) {
  const long orbits = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int threads = thread_count(0);  // as the program: affinity, DCR_THREADS
  std::printf("load average before (1, 5, 15 min): %s\n",
              load_average().c_str());
  const fs::path dir =
      fs::temp_directory_path() / ("dcr-chance-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path examples = fs::path(DCR_SOURCE_DIR) / "examples" / "twofile";
  const std::string example_parents = (examples / "KIDO-OYA.out").string();
  const std::string example_list = (examples / "KIDO-ALL.out").string();
  print("(a) examples/twofile", best_of(example_parents, example_list, threads),
        double(fs::file_size(example_list)) / 1e6);
  print("(a) with --members",
        best_of(example_parents, example_list, threads,
                (dir / "members.csv").string()),
        double(fs::file_size(example_list)) / 1e6);

  const std::string parents = (dir / "KIDO-OYA.out").string();
  const std::string list = (dir / "KIDO-ALL.out").string();
  {
    CatalogueShape shape;
    shape.showers = 1000;
    shape.meteors = orbits;
    shape.rng_start = 2;
    std::string parent_bytes, list_bytes;
    make_catalogue(shape, &parent_bytes, &list_bytes);
    write_file(parents, parent_bytes);
    write_file(list, list_bytes);
  }
  print("(b) synthetic catalogue", best_of(parents, list, threads),
        double(fs::file_size(list)) / 1e6);
  print("(b) with --members", best_of(parents, list, threads,
                                      (dir / "members.csv").string()),
        double(fs::file_size(list)) / 1e6);
  std::printf("threads: %d of %ld processors online; load average after: "
              "%s\n",
              threads, sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
