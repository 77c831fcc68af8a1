// dcr match with and without its membership table (--members), on a
// synthetic catalogue (catalogue.h) of 1,000 parents and 2,000,000 orbits
// spread over the year: the built program's wall time and peak resident set,
// each run a process of its own, the median of interleaved rounds so that a
// machine shared with others slows every case alike; and the same with
// --all-orbits (a row for every orbit line of the list). The goal: the table
// within 1.5 times the time of the match alone.
// Figures, not a timed test: `make bench` prints them; nothing fails on them.
//
// Usage: members_bench [ORBITS] [ROUNDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "platform/threads.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  long peak_kib = 0;
};

// The program with the arguments, in dir, its console to /dev/null.
Run run(const std::string& dir, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = DCR_PROGRAM_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || chdir(dir.c_str()) != 0 || dup2(null, 0) < 0 ||
        dup2(null, 1) < 0 || dup2(null, 2) < 0)
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  Run result;
  result.seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "dcr %s failed\n", arguments[0].c_str());
    std::exit(1);
  }
  result.peak_kib = usage.ru_maxrss;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long orbits = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path dir =
      fs::temp_directory_path() / ("dcr-members-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    CatalogueShape shape;
    shape.showers = 1000;
    shape.meteors = orbits;
    shape.rng_start = 3;
    std::string parents, list;
    make_catalogue(shape, &parents, &list);
    write_file((dir / "KIDO-OYA.out").string(), parents);
    write_file((dir / "KIDO-ALL.out").string(), list);
  }
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"match alone", {"match", "KIDO-OYA.out", "KIDO-ALL.out"}},
      {"match --members",
       {"match", "--members", "m.csv", "KIDO-OYA.out", "KIDO-ALL.out"}},
      {"match --members --all-orbits",
       {"match", "--members", "all.csv", "--all-orbits", "KIDO-OYA.out",
        "KIDO-ALL.out"}},
  };
  constexpr std::size_t kCases = std::size(cases);
  std::vector<double> seconds[kCases];
  long peak[kCases] = {};
  for (int round = 0; round < rounds; ++round)
    for (std::size_t c = 0; c < kCases; ++c) {
      const Run r = run(dir.string(), cases[c].arguments);
      seconds[c].push_back(r.seconds);
      peak[c] = std::max(peak[c], r.peak_kib);
    }
  const double list_mb = double(fs::file_size(dir / "KIDO-ALL.out")) / 1e6;
  std::size_t rows = 0;
  for (const char* csv : {"m.csv", "all.csv"}) {
    std::FILE* f = std::fopen((dir / csv).string().c_str(), "rb");
    std::size_t n = 0;
    for (int ch; f != nullptr && (ch = std::fgetc(f)) != EOF;) n += ch == '\n';
    if (f != nullptr) std::fclose(f);
    std::printf("%s: %zu rows\n", csv, n - 1);
    if (rows == 0) rows = n - 1;
  }
  const double alone = median(seconds[0]);
  std::printf("1,000 parents x %ld orbits (list %.1f MB), %d threads, median "
              "of %d rounds:\n",
              orbits, list_mb, thread_count(0), rounds);
  for (std::size_t c = 0; c < kCases; ++c)
    std::printf("  %-30s %7.3f s  (%.2f x match alone)  peak %.1f MB\n",
                cases[c].name, median(seconds[c]), median(seconds[c]) / alone,
                double(peak[c]) * 1024 / 1e6);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
