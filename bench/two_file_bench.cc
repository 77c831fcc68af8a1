// The two-file run on synthetic catalogues (catalogue.h):
//   (a) 100 parents x 100,000 orbits: the reference model (the straightforward
//       loop, tests/two_file_model.h), the engine, and their ratio;
//   (b) 1,000 parents x 1,000,000 orbits: the engine's wall time and peak
//       memory, measured in a process of its own (ru_maxrss), against the
//       size of the list file.
// Figures, not a timed test: `make bench` prints them; nothing fails on them.
//
// Usage: two_file_bench [Google Benchmark flags]
//        two_file_bench --engine-child DIR THREADS   (used by (b) itself)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "platform/threads.h"
#include "table/record_io.h"
#include "matching/two_file_run.h"
#include "support/two_file_model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string read_whole(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
      bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

void write_whole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr ||
      std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
}

// A directory holding KIDO-OYA.out and KIDO-ALL.out of one catalogue.
struct Catalogue {
  std::string dir;
  std::size_t list_bytes = 0;
  int parents = 0;
  long orbits = 0;
};

Catalogue make_catalogue_dir(const char* name, int showers, long meteors,
                             std::uint64_t rng_start) {
  Catalogue c;
  c.dir = (fs::temp_directory_path() /
           ("dcr-bench-" + std::to_string(getpid()) + "-" + name))
              .string();
  fs::create_directories(c.dir);
  std::string parents, list;
  CatalogueShape shape;
  shape.showers = showers;
  shape.meteors = meteors;
  shape.rng_start = rng_start;
  make_catalogue(shape, &parents, &list);
  write_whole(c.dir + "/" + kParentFileName, parents);
  write_whole(c.dir + "/" + kOrbitListFileName, list);
  c.list_bytes = list.size();
  c.parents = showers;
  c.orbits = meteors;
  return c;
}

// What one run took and wrote.
struct Timing {
  double seconds = 0;
  bool ok = false;
  TwoFileStats stats;
};

// One run as the program makes it: the files opened and the old output
// deleted (not timed, the same for both), then the run and the output
// flushed and closed (timed); progress lines to /dev/null.
Timing run_in(const std::string& dir, const std::string& output_name,
              bool model, int threads) {
  const AngleConstants angles = make_angle_constants();
  std::FILE* parents = std::fopen((dir + "/" + kParentFileName).c_str(), "rb");
  std::FILE* orbits =
      std::fopen((dir + "/" + kOrbitListFileName).c_str(), "rb");
  const std::string output_path = dir + "/" + output_name;
  std::remove(output_path.c_str());
  std::FILE* output = std::fopen(output_path.c_str(), "wb");
  std::FILE* console = std::fopen("/dev/null", "wb");
  if (parents == nullptr || orbits == nullptr || output == nullptr ||
      console == nullptr) {
    std::fprintf(stderr, "cannot open the files in %s\n", dir.c_str());
    std::exit(2);
  }
  Timing timing;
  ProcessorState state;
  Failure failure;
  const Clock::time_point start = Clock::now();
  {
    RecordWriter writer(output);
    const RunContext context{angles, writer, console};
    if (model) {
      RecordReader parent_reader(parents), orbit_reader(orbits);
      timing.ok = run_two_file_model(parent_reader, orbit_reader, state,
                                     context, &failure);
    } else {
      TwoFileOptions options;
      options.threads = threads;
      options.stats = &timing.stats;
      timing.ok =
          run_two_file(parents, orbits, state, context, &failure, options);
    }
    timing.ok = writer.flush() && timing.ok;
  }
  timing.ok = std::fclose(output) == 0 && timing.ok;
  timing.seconds = seconds_since(start);
  std::fclose(parents);
  std::fclose(orbits);
  std::fclose(console);
  return timing;
}

// (b) in a process of its own, so that its peak memory is its own.
struct ChildRun {
  double engine_seconds = 0;   // as the child measured the run
  double process_seconds = 0;  // from fork to exit
  long peak_kib = 0;           // ru_maxrss
  bool ok = false;
  TwoFileStats stats;
};

ChildRun run_child(const std::string& dir, int threads) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::exit(2);
  const std::string threads_text = std::to_string(threads);
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after a fork, up to the exec.
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execl("/proc/self/exe", "two_file_bench", "--engine-child", dir.c_str(),
          threads_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string report;
  char chunk[256];
  ssize_t n;
  while ((n = read(pipe_ends[0], chunk, sizeof chunk)) > 0)
    report.append(chunk, std::size_t(n));
  close(pipe_ends[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.process_seconds = seconds_since(start);
  run.peak_kib = usage.ru_maxrss;
  int ok = 0;
  TwoFileStats& s = run.stats;
  run.ok = std::sscanf(report.c_str(), "%lf %d %zu %zu %zu %lf %lf",
                       &run.engine_seconds, &ok, &s.candidates, &s.evaluated,
                       &s.accepted, &s.load_seconds, &s.passes_seconds) == 7 &&
           ok == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

int child_main(const char* dir, int threads) {
  const Timing t = run_in(dir, kMatchFileName, false, threads);
  std::printf("%.6f %d %zu %zu %zu %.6f %.6f\n", t.seconds, t.ok ? 1 : 0,
              t.stats.candidates, t.stats.evaluated, t.stats.accepted,
              t.stats.load_seconds, t.stats.passes_seconds);
  return 0;
}

// The catalogues and the figures the benchmarks leave for the summary.
Catalogue g_a, g_b;
int g_threads = 0;
double g_model_seconds = 0, g_engine_seconds = 1e9;
double g_engine_median_seconds = 0;
bool g_same_output = false;
TwoFileStats g_engine_stats_a;
ChildRun g_child_b;
bool g_child_b_done = false;

void BM_TwoFile_a_Model(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const Timing t = run_in(g_a.dir, "model.out", true, 1);
    state.SetIterationTime(t.seconds);
    g_model_seconds = t.seconds;
  }
  state.counters["pairs"] = double(g_a.parents) * double(g_a.orbits);
}

void BM_TwoFile_a_Engine(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const Timing t = run_in(g_a.dir, "engine.out", false, g_threads);
    state.SetIterationTime(t.seconds);
    times.push_back(t.seconds);
    if (t.seconds < g_engine_seconds) {
      g_engine_seconds = t.seconds;
      g_engine_stats_a = t.stats;
    }
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) g_engine_median_seconds = times[times.size() / 2];
  state.counters["evaluated"] = double(g_engine_stats_a.evaluated);
  state.counters["accepted"] = double(g_engine_stats_a.accepted);
}

void BM_TwoFile_b_EngineInAChild(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const ChildRun run = run_child(g_b.dir, g_threads);
    state.SetIterationTime(run.engine_seconds);
    if (!g_child_b_done || run.engine_seconds < g_child_b.engine_seconds)
      g_child_b = run;
    g_child_b_done = true;
  }
  state.counters["peak_MiB"] = double(g_child_b.peak_kib) / 1024;
  state.counters["list_MiB"] = double(g_b.list_bytes) / (1 << 20);
}

// How much of the machine the benchmarks get, for reading their figures: a
// loop of sines timed alone, then on every hardware thread at once. On a
// shared (virtual) machine the threads may get less than a core each.
double sine_loop_seconds() {
  const Clock::time_point start = Clock::now();
  volatile double sum = 0;
  for (int k = 0; k < 4000000; ++k) sum = sum + std::sin(k * 1e-3);
  return seconds_since(start);
}

void print_machine_check(int threads) {
  const double alone = sine_loop_seconds();
  std::vector<double> times(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  pool.reserve(std::size_t(threads));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back(
        [&times, t] { times[std::size_t(t)] = sine_loop_seconds(); });
  for (std::thread& thread : pool) thread.join();
  const auto [fastest, slowest] =
      std::minmax_element(times.begin(), times.end());
  std::printf(
      "machine check: a loop of sines takes %.1f ms alone, %.1f to %.1f ms on "
      "%d threads at once (%.1f cores' worth)\n",
      alone * 1e3, *fastest * 1e3, *slowest * 1e3, threads,
      threads * alone / *slowest);
}

void print_engine_stats(const TwoFileStats& s) {
  std::printf(
      "    engine: list read and indexed in %.2f ms, passes matched and "
      "written in %.2f ms;\n    %zu orbits in day windows, %zu evaluated "
      "(the rest spared by the bounds), %zu accepted\n",
      s.load_seconds * 1e3, s.passes_seconds * 1e3, s.candidates, s.evaluated,
      s.accepted);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--engine-child") == 0)
    return child_main(argv[2], std::atoi(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_threads = thread_count(0);  // as the program: affinity, DCR_THREADS

  Clock::time_point start = Clock::now();
  g_a = make_catalogue_dir("a", 100, 100000, 1);
  g_b = make_catalogue_dir("b", 1000, 1000000, 2);
  std::printf("catalogues made in %.1f s: (a) list %.1f MB, (b) list %.1f MB\n",
              seconds_since(start), double(g_a.list_bytes) / 1e6,
              double(g_b.list_bytes) / 1e6);

  benchmark::RegisterBenchmark("TwoFile/a/100x100000/Model", BM_TwoFile_a_Model)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TwoFile/a/100x100000/Engine",
                               BM_TwoFile_a_Engine)
      ->Repetitions(1)
      ->MinTime(2.0)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TwoFile/b/1000x1000000/EngineInAChild",
                               BM_TwoFile_b_EngineInAChild)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();

  if (g_model_seconds > 0) {
    g_same_output = read_whole(g_a.dir + "/model.out") ==
                    read_whole(g_a.dir + "/engine.out");
  }
  std::printf("\nnproc (hardware threads): %d, engine threads: %d\n",
              int(std::thread::hardware_concurrency()), g_threads);
  print_machine_check(g_threads);
  if (g_model_seconds > 0 && g_engine_seconds < 1e9) {
    std::printf(
        "(a) 100 parents x 100,000 orbits (list %.1f MB): model %.3f s, engine "
        "%.2f ms (best; median %.2f ms), ratio %.0f (median %.0f); outputs "
        "%s\n",
        double(g_a.list_bytes) / 1e6, g_model_seconds, g_engine_seconds * 1e3,
        g_engine_median_seconds * 1e3, g_model_seconds / g_engine_seconds,
        g_model_seconds / g_engine_median_seconds,
        g_same_output ? "identical" : "DIFFER");
    print_engine_stats(g_engine_stats_a);
  }
  if (g_child_b_done) {
    std::printf(
        "(b) 1,000 parents x 1,000,000 orbits (list %.1f MB): engine wall %.3f "
        "s "
        "(process %.3f s), peak memory %.1f MB = %.2f x the list file%s\n",
        double(g_b.list_bytes) / 1e6, g_child_b.engine_seconds,
        g_child_b.process_seconds, double(g_child_b.peak_kib) * 1024 / 1e6,
        double(g_child_b.peak_kib) * 1024 / double(g_b.list_bytes),
        g_child_b.ok ? "" : " (THE RUN FAILED)");
    print_engine_stats(g_child_b.stats);
  }
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(g_a.dir, ignored);
  fs::remove_all(g_b.dir, ignored);
  return 0;
}
