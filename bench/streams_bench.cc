// The stream search (dcr streams): the pairs and the groups at D <= 0.1
//   (a) on the real catalogue of 132,215 CAMS and GMN orbits (or the list
//       named as the first argument): every pair decided and counted, and
//       every pair held with its value, sorted (as the chance background
//       takes them; one run: about 12 bytes a pair);
//   (b) on synthetic catalogues of 100,000 and 1,000,000 orbits, showers
//       planted in a sporadic background (catalogue.h), and the growth of
//       the cost between them;
//   (c) the whole search of dcr streams on the real catalogue, the
//       threshold chosen from R = 99 realisations, and the chance of every
//       stream.
// Each case runs in a process of its own, so that its peak memory is its
// own; the times printed are of the search itself (the index built, the
// pairs or the groups found; the list read apart), the best of three. The
// machine's load (/proc/loadavg) is printed beside them: other work on it
// slows every figure. Figures, not a timed test: `make bench` prints them;
// nothing fails on them.
//
// Usage: streams_bench [LIST]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "child_process.h"
#include "platform/threads.h"
#include "streams/linkage.h"
#include "streams/stream_chance.h"
#include "streams/stream_list.h"
#include "support/test_support.h"
#include "util/growing_array.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;

enum class Task { Pairs, Values, Groups, Search };

struct Figures {
  double read_seconds = 0, seconds = 0;  // reading; indexing and the task
  std::size_t orbits = 0, found = 0, streams = 0, largest = 0;
  long peak_kib = 0;
  bool ok = false;
};

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The task in a child process; what it found comes back through a pipe.
Figures run_child(const std::string& path, Task task, int threads) {
  const ChildRun child = run_in_child([&] {
    const AngleConstants angles = make_angle_constants();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) _exit(2);
    Clock::time_point start = Clock::now();
    StreamList list;
    std::size_t line = 0;
    if (read_stream_list(file, angles, &list, &line) != StreamListRead::Done)
      _exit(2);
    const double read_seconds = since(start);
    start = Clock::now();
    WorkerTeam team(threads - 1);
    const LinkRule rule{0.1f, -1, 0};
    std::size_t found = 0, streams = 0, largest = 0;
    LinkSearch search;
    if (task != Task::Search &&
        !search.prepare({list.terms.data(), list.day.data(), list.size},
                        StreamCriterion::D, rule.limit, angles, team))
      _exit(2);
    if (task == Task::Search) {
      ChanceSettings settings;
      settings.realisations = 99;
      ChanceBackground background;
      std::vector<std::uint32_t> label;
      if (!search_streams(list, settings, angles, team, &background, &label))
        _exit(2);
      const std::vector<std::uint32_t> sizes =
          group_sizes(label.data(), list.size, 5);
      streams = found = sizes.size();
      largest = sizes.empty() ? 0 : sizes.front();
    } else if (task == Task::Pairs) {
      std::uint64_t count = 0;
      if (!search.count_pairs(rule, team, &count)) _exit(2);
      found = std::size_t(count);
    } else if (task == Task::Values) {
      GrowingArray<LinkedPair> pairs;
      if (!search.pairs(rule, team, &pairs)) _exit(2);
      found = pairs.size();
    } else {
      std::vector<std::uint32_t> label(list.size);
      if (!search.groups(rule, team, label.data())) _exit(2);
      std::vector<std::uint32_t> size(list.size, 0);
      for (const std::uint32_t l : label) ++size[l];
      for (const std::uint32_t s : size) {
        if (s >= 5) ++streams;
        if (s > largest) largest = s;
      }
      found = streams;
    }
    const double seconds = since(start);
    char report[256];
    const int n = std::snprintf(report, sizeof report,
                                "%.6f %.6f %zu %zu %zu %zu\n", read_seconds,
                                seconds, list.size, found, streams, largest);
    return std::string(report, std::size_t(n));
  });
  Figures f;
  f.ok = std::sscanf(child.report.c_str(), "%lf %lf %zu %zu %zu %zu",
                     &f.read_seconds, &f.seconds, &f.orbits, &f.found,
                     &f.streams, &f.largest) == 6 &&
         child.exited_ok;
  f.peak_kib = child.peak_kib;
  return f;
}

Figures best_of(const std::string& path, Task task, int threads) {
  Figures best;
  for (int round = 0; round < kRounds; ++round) {
    const Figures f = run_child(path, task, threads);
    if (round == 0 || (f.ok && f.seconds < best.seconds)) best = f;
  }
  return best;
}

void print(const char* what, const std::string& path, Task task,
           const Figures& f) {
  const double list_mb = double(fs::file_size(path)) / 1e6;
  const double peak_mb = double(f.peak_kib) * 1024 / 1e6;
  if (task == Task::Pairs)
    std::printf("%s, all pairs at D <= 0.1: %zu orbits, %zu pairs: %.3f s "
                "(list read in %.3f s)",
                what, f.orbits, f.found, f.seconds, f.read_seconds);
  else if (task == Task::Values)
    std::printf("%s, all pairs at D <= 0.1 with their values, sorted: %zu "
                "orbits, %zu pairs: %.3f s (list read in %.3f s)",
                what, f.orbits, f.found, f.seconds, f.read_seconds);
  else if (task == Task::Search)
    std::printf("%s, the whole search (threshold from R = 99 realisations, "
                "twice, and the chance): %zu orbits, %zu streams (largest "
                "%zu): %.3f s (list read in %.3f s)",
                what, f.orbits, f.streams, f.largest, f.seconds,
                f.read_seconds);
  else
    std::printf("%s, groups at D <= 0.1: %zu orbits, %zu groups of 5 or more "
                "(largest %zu): %.3f s (list read in %.3f s)",
                what, f.orbits, f.streams, f.largest, f.seconds,
                f.read_seconds);
  std::printf("; peak memory %.1f MB = %.2f x the list (%.1f MB; 2 x the "
              "list + 64 MB = %.1f MB)%s\n",
              peak_mb, peak_mb / list_mb, list_mb, 2 * list_mb + 64,
              f.ok ? "" : " (THE RUN FAILED)");
}

// The load averages of the machine, as /proc/loadavg gives them.
void print_load(const char* when) {
  std::FILE* file = std::fopen("/proc/loadavg", "rb");
  if (file == nullptr) return;
  char text[128] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  std::printf("load average %s: %.*s", when, int(n), text);
  if (n == 0 || text[n - 1] != '\n') std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = thread_count(0);
  const std::string real =
      argc > 1 ? argv[1] : "/work/shared/data/big/cams_gmn_132k.txt";
  std::printf("threads: %d\n", threads);
  print_load("at the start");
  if (fs::exists(real)) {
    print("(a) real catalogue", real, Task::Pairs,
          best_of(real, Task::Pairs, threads));
    print("(a) real catalogue", real, Task::Values,
          run_child(real, Task::Values, threads));
    print("(a) real catalogue", real, Task::Groups,
          best_of(real, Task::Groups, threads));
    print("(c) real catalogue", real, Task::Search,
          run_child(real, Task::Search, threads));
  }
  const fs::path dir = fs::temp_directory_path() /
                       ("dcr-streams-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  double seconds[2] = {0, 0};
  const long sizes[2] = {100000, 1000000};
  for (int k = 0; k < 2; ++k) {
    const std::string list = (dir / "list.txt").string();
    {
      CatalogueShape shape;
      shape.showers = 200;
      shape.meteors = sizes[k];
      shape.rng_start = 3;
      std::string parents, bytes;
      make_catalogue(shape, &parents, &bytes);
      write_file(list, bytes);
    }
    const std::string what =
        "(b) synthetic, " + std::to_string(sizes[k]) + " orbits";
    print(what.c_str(), list, Task::Pairs, best_of(list, Task::Pairs, threads));
    const Figures groups = best_of(list, Task::Groups, threads);
    print(what.c_str(), list, Task::Groups, groups);
    seconds[k] = groups.seconds;
  }
  std::printf("growth of the groups' cost from 10^5 to 10^6 orbits: x%.1f "
              "(x10 would be linear)\n",
              seconds[1] / seconds[0]);
  print_load("at the end");
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
