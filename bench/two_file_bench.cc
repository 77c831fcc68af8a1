// The two-file run on synthetic catalogues (catalogue.h), each figure the
// median of five runs measured in interleaved rounds, so that a machine
// shared with others slows every case alike:
//   (a) 100 parents x 100,000 orbits: the reference model (the
//       straightforward loop, tests/support/two_file_model.h) against the
//       engine, in this process;
//   (b) 1,000 parents x 1,000,000 orbits, spread over the year: the engine's
//       wall time and peak resident set (ru_maxrss), each run in a process
//       of its own, against the size of the list file; with all threads, one
//       thread and two threads;
//   (c) the catalogue of (b) with every line dated on one day: every orbit
//       lies in every parent's day window;
//   (d) 1,000 parents x 200,000 orbits with a directive line ("ZEMLO") after
//       every 50,000 orbit lines and at the end, against the same list
//       without them;
//   (e) 1,000 parents x 10,000,000 orbits, against (b): linear scaling.
// Figures, not a timed test: `make bench` prints them; nothing fails on them.
//
// Usage: two_file_bench [--rounds N] [--no-large]
//        two_file_bench --engine-child DIR THREADS   (the runs of (b) to (e))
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
#include "matching/two_file_run.h"
#include "platform/threads.h"
#include "support/two_file_model.h"
#include "table/record_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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
      std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
}

// A directory holding KIDO-OYA.out and KIDO-ALL.out of one catalogue.
struct Catalogue {
  std::string dir;
  std::size_t list_bytes = 0;
};

// The list with "ZEMLO" after every `every` orbit lines and at its end.
std::string with_directives(const std::string& list, long every) {
  std::string out;
  out.reserve(list.size() + list.size() / 1000);
  std::size_t at = list.find("\r\n") + 2;  // the header line
  out.append(list, 0, at);
  for (long n = 1; at < list.size(); ++n) {
    const std::size_t end = list.find("\r\n", at) + 2;
    out.append(list, at, end - at);
    at = end;
    if (n % every == 0) out += "ZEMLO\r\n";
  }
  return out + "ZEMLO\r\n";
}

Catalogue make_catalogue_dir(const char* name, const CatalogueShape& shape,
                             long directive_every = 0) {
  Catalogue c;
  c.dir = (fs::temp_directory_path() /
           ("dcr-bench-" + std::to_string(getpid()) + "-" + name))
              .string();
  fs::create_directories(c.dir);
  std::string parents, list;
  make_catalogue(shape, &parents, &list);
  if (directive_every > 0) list = with_directives(list, directive_every);
  write_whole(c.dir + "/" + kParentFileName, parents);
  write_whole(c.dir + "/" + kOrbitListFileName, list);
  c.list_bytes = list.size();
  return c;
}

// What one run took.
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

// A run in a process of its own, so that its peak memory is its own.
struct ChildRun {
  double engine_seconds = 0;  // as the child measured the run
  long peak_kib = 0;          // ru_maxrss
  bool ok = false;
  TwoFileStats stats;
};

ChildRun run_child(const std::string& dir, int threads) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::exit(2);
  const std::string threads_text = std::to_string(threads);
  std::fflush(stdout);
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
  run.peak_kib = usage.ru_maxrss;
  int ok = 0;
  TwoFileStats& s = run.stats;
  run.ok = std::sscanf(report.c_str(), "%lf %d %zu %zu %zu %zu %zu %lf %lf",
                       &run.engine_seconds, &ok, &s.fast_passes,
                       &s.sequential_passes, &s.candidates, &s.evaluated,
                       &s.accepted, &s.load_seconds, &s.passes_seconds) == 9 &&
           ok == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

int child_main(const char* dir, int threads) {
  const Timing t = run_in(dir, kMatchFileName, false, threads);
  const TwoFileStats& s = t.stats;
  std::printf("%.6f %d %zu %zu %zu %zu %zu %.6f %.6f\n", t.seconds,
              t.ok ? 1 : 0, s.fast_passes, s.sequential_passes, s.candidates,
              s.evaluated, s.accepted, s.load_seconds, s.passes_seconds);
  return 0;
}

// The child runs of one case, round after round.
struct Case {
  const char* name;
  const Catalogue* catalogue;
  int threads;
  std::vector<ChildRun> runs;

  void run() { runs.push_back(run_child(catalogue->dir, threads)); }
  double seconds() const {
    std::vector<double> times;
    for (const ChildRun& r : runs) times.push_back(r.engine_seconds);
    return median(times);
  }
  double peak_ratio() const {
    std::vector<double> peaks;
    for (const ChildRun& r : runs)
      peaks.push_back(double(r.peak_kib) * 1024 /
                      double(catalogue->list_bytes));
    return median(peaks);
  }
  bool ok() const {
    return std::all_of(runs.begin(), runs.end(),
                       [](const ChildRun& r) { return r.ok; });
  }
  void print() const {
    const ChildRun& last = runs.back();
    const TwoFileStats& s = last.stats;
    std::printf(
        "  %-34s %8.3f s  peak %7.1f MB = %.2f x the list%s\n"
        "      %zu passes indexed, %zu sequential; %zu in day windows, %zu "
        "evaluated, %zu accepted; load %.0f ms, passes %.0f ms\n",
        name, seconds(), double(last.peak_kib) * 1024 / 1e6, peak_ratio(),
        ok() ? "" : " (A RUN FAILED)", s.fast_passes, s.sequential_passes,
        s.candidates, s.evaluated, s.accepted, s.load_seconds * 1e3,
        s.passes_seconds * 1e3);
  }
};

// How much of the machine the benchmarks get, for reading their figures: a
// loop of sines timed alone, then on every thread at once. On a shared
// (virtual) machine the threads may get less than a core each.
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--engine-child") == 0)
    return child_main(argv[2], std::atoi(argv[3]));
  int rounds = 5;
  bool large = true;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++k]));
    } else if (std::strcmp(argv[k], "--no-large") == 0) {
      large = false;
    } else {
      std::fprintf(stderr, "usage: two_file_bench [--rounds N] [--no-large]\n");
      return 2;
    }
  }
  const int threads = thread_count(0);  // as the program: affinity, DCR_THREADS

  const Clock::time_point start = Clock::now();
  CatalogueShape shape;
  shape.showers = 100;
  shape.meteors = 100000;
  shape.rng_start = 1;
  const Catalogue a = make_catalogue_dir("a", shape);
  shape.showers = 1000;
  shape.meteors = 1000000;
  shape.rng_start = 2;
  const Catalogue b = make_catalogue_dir("b", shape);
  shape.single_day = 172;  // 21 June
  const Catalogue c = make_catalogue_dir("c", shape);
  shape.single_day = 0;
  shape.meteors = 200000;
  shape.rng_start = 3;
  const Catalogue d = make_catalogue_dir("d", shape, 50000);
  const Catalogue d0 = make_catalogue_dir("d0", shape);
  Catalogue e;
  if (large) {
    shape.meteors = 10000000;
    shape.rng_start = 4;
    e = make_catalogue_dir("e", shape);
  }
  std::printf(
      "catalogues made in %.1f s: lists of (a) %.1f MB, (b) %.1f MB, (d) %.1f "
      "MB%s\n",
      seconds_since(start), double(a.list_bytes) / 1e6,
      double(b.list_bytes) / 1e6, double(d.list_bytes) / 1e6,
      large
          ? (", (e) " + std::to_string(e.list_bytes / 1000000) + " MB").c_str()
          : "");
  std::printf("nproc (hardware threads): %d, engine threads: %d\n",
              int(std::thread::hardware_concurrency()), threads);
  print_machine_check(threads);

  Case spread{"(b) spread, all threads", &b, threads, {}};
  Case one_thread{"(b) spread, 1 thread", &b, 1, {}};
  Case two_threads{"(b) spread, 2 threads", &b, 2, {}};
  Case one_day{"(c) one day, all threads", &c, threads, {}};
  Case directives{"(d) directives, all threads", &d, threads, {}};
  Case no_directives{"(d) without them, all threads", &d0, threads, {}};
  Case large_list{"(e) 10,000,000 orbits, all threads", &e, threads, {}};
  std::vector<double> model_times, engine_times;
  TwoFileStats engine_stats;
  bool same_output = true;
  for (int round = 0; round < rounds; ++round) {
    // The model takes seconds: every other round.
    if (round % 2 == 0)
      model_times.push_back(run_in(a.dir, "model.out", true, 1).seconds);
    const Timing engine = run_in(a.dir, "engine.out", false, threads);
    engine_times.push_back(engine.seconds);
    engine_stats = engine.stats;
    same_output = same_output && read_whole(a.dir + "/model.out") ==
                                     read_whole(a.dir + "/engine.out");
    for (Case* run : {&spread, &one_day, &directives, &no_directives,
                      &one_thread, &two_threads})
      run->run();
    if (large && round < 3) large_list.run();
    std::printf("round %d of %d done at %.0f s\n", round + 1, rounds,
                seconds_since(start));
    std::fflush(stdout);
  }

  const double model = median(model_times), engine = median(engine_times);
  std::printf(
      "\n(a) 100 parents x 100,000 orbits: model %.3f s, engine %.2f ms "
      "(median of %d; best %.2f ms): ratio %.0f; outputs %s\n",
      model, engine * 1e3, rounds,
      *std::min_element(engine_times.begin(), engine_times.end()) * 1e3,
      model / engine, same_output ? "identical" : "DIFFER");
  std::printf(
      "    %zu in day windows, %zu evaluated, %zu accepted; load %.1f ms, "
      "passes %.1f ms\n",
      engine_stats.candidates, engine_stats.evaluated, engine_stats.accepted,
      engine_stats.load_seconds * 1e3, engine_stats.passes_seconds * 1e3);
  std::printf("\nmedians of %d runs, each in a process of its own:\n", rounds);
  for (const Case* run : {&spread, &one_thread, &two_threads, &one_day,
                          &directives, &no_directives})
    run->print();
  if (large) large_list.print();
  std::printf("\nthe goals' figures:\n");
  std::printf("  (a) engine against the model, median:       %6.0f x\n",
              model / engine);
  std::printf("  (c) one day / (b) spread:                   %6.2f\n",
              one_day.seconds() / spread.seconds());
  std::printf("  (d) with directives / without:              %6.2f\n",
              directives.seconds() / no_directives.seconds());
  std::printf("  (b) 1 thread / 2 threads:                   %6.2f\n",
              one_thread.seconds() / two_threads.seconds());
  std::printf("  (b) peak resident set / list file:          %6.2f\n",
              spread.peak_ratio());
  if (large) {
    std::printf(
        "  (e) 10^7 orbits / 10^6 orbits, time:        %6.2f "
        "(%.3f s / %.3f s)\n",
        large_list.seconds() / spread.seconds(), large_list.seconds(),
        spread.seconds());
    std::printf("  (e) peak resident set / list file:          %6.2f\n",
                large_list.peak_ratio());
  }
  std::error_code ignored;
  for (const Catalogue* catalogue :
       {&a, &b, &c, &d, &d0, static_cast<const Catalogue*>(&e)})
    if (!catalogue->dir.empty()) fs::remove_all(catalogue->dir, ignored);
  return 0;
}
