// Throughput of the single-file run: the built program annotates a
// generated table of 1,000,000 orbit lines (or as many as the first argument
// says), and `cp` copies the same file, alternately, five times each. Prints
// the median wall times, orbit lines per second, the ratio to cp, the
// program's CPU time and its peak resident set.
//
//   single_file_bench [orbit_lines]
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
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue.h"

namespace {

namespace fs = std::filesystem;

// Writes a table of `orbit_lines` orbit lines: the meteors of a synthetic
// catalogue (catalogue.h) in four sections, each opened by a directive and
// the catalogue's header line, with a note line after every 1000 orbit lines.
void write_table(const std::string& path, long orbit_lines) {
  static const char* const kDirectives[] = {"ZEMLO", "ZEMLO=D'", "ZEMLO=S",
                                            "ZEMLO=D'10"};
  CatalogueShape shape;
  shape.meteors = orbit_lines;
  std::string parents, list;
  make_catalogue(shape, &parents, &list);
  const std::size_t header_end = list.find("\r\n") + 2;
  const std::string_view header(list.data(), header_end);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const long section = (orbit_lines + 3) / 4;
  std::size_t at = header_end;
  for (long n = 0; n < orbit_lines; ++n) {
    if (n % section == 0) {
      std::fprintf(out, "%s\r\n", kDirectives[n / section]);
      std::fwrite(header.data(), 1, header.size(), out);
    }
    if (n % 1000 == 999) std::fputs("  (clouds from here on)\r\n", out);
    const std::size_t end = list.find("\r\n", at) + 2;
    std::fwrite(list.data() + at, 1, end - at, out);
    at = end;
  }
  std::fclose(out);
}

struct Run {
  double wall_seconds = 0;
  double cpu_seconds = 0;  // user and system
  long peak_kib = 0;
};

// Runs argv in dir with stdin from the file `input` (or /dev/null) and
// stdout to /dev/null.
Run run(const std::string& dir, const std::vector<std::string>& argv,
        const std::string& input) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0)
      _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  wait4(pid, &status, 0, &usage);
  Run result;
  result.wall_seconds = std::chrono::duration<double>(
                            std::chrono::steady_clock::now() - start)
                            .count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  result.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.peak_kib = usage.ru_maxrss;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long orbit_lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = (fs::temp_directory_path() / "dcr-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  write_table(dir + "/orbits.txt", orbit_lines);
  {
    std::FILE* answers = std::fopen((dir + "/answers").c_str(), "wb");
    std::fputs("orbits.txt\r\n\r\n", answers);
    std::fclose(answers);
  }
  std::printf("table: %ld orbit lines, %.1f MB; %u hardware threads\n",
              orbit_lines, double(fs::file_size(dir + "/orbits.txt")) / 1e6,
              std::thread::hardware_concurrency());

  constexpr int kRounds = 5;
  std::vector<double> cp_times, dcr_times, dcr_cpu;
  long peak_kib = 0;
  run(dir, {DCR_PROGRAM_PATH}, dir + "/answers");  // warms the page cache
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(dir + "/copy.txt");
    cp_times.push_back(run(dir, {"cp", "orbits.txt", "copy.txt"}, "").wall_seconds);
    const Run dcr = run(dir, {DCR_PROGRAM_PATH}, dir + "/answers");
    dcr_times.push_back(dcr.wall_seconds);
    dcr_cpu.push_back(dcr.cpu_seconds);
    peak_kib = std::max(peak_kib, dcr.peak_kib);
  }
  const double cp_time = median(cp_times), dcr_time = median(dcr_times);
  std::printf("cp:  %7.1f ms (median of %d)\n", cp_time * 1e3, kRounds);
  std::printf("dcr: %7.1f ms (median of %d), %.1f ms of CPU\n", dcr_time * 1e3,
              kRounds, median(dcr_cpu) * 1e3);
  std::printf("orbit lines per second: %.2f million\n",
              double(orbit_lines) / dcr_time / 1e6);
  std::printf("time relative to cp: %.2f\n", dcr_time / cp_time);
  std::printf("peak memory: %.1f MiB\n", double(peak_kib) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
