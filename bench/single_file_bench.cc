// Throughput of the single-file run: the built program annotates a
// generated table of 1,000,000 orbit lines (or as many as the first argument
// says) in the page cache, with all the threads it may use and with one
// (DCR_THREADS=1), and `rm -f copy; cat table > copy` copies the same file,
// which reads and writes every byte as the program must. The three take
// turns, nine rounds (or as many as the second argument says), so that a
// machine that others share slows all three alike. Prints the median wall
// times, the program's CPU times, the ratios of the program's times to the
// copy's, and the peak resident set of the program's runs.
//
//   single_file_bench [orbit_lines [rounds]]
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

// Runs argv in dir with stdin from the file `input` (or /dev/null), stdout
// to /dev/null and, when `threads` is given, DCR_THREADS set to it.
Run run(const std::string& dir, const std::vector<std::string>& argv,
        const std::string& input, const char* threads = nullptr) {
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
    if (threads != nullptr) setenv("DCR_THREADS", threads, 1);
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

// The runs of one command, round after round.
struct Series {
  std::vector<double> wall, cpu;
  long peak_kib = 0;

  void add(const Run& r) {
    wall.push_back(r.wall_seconds);
    cpu.push_back(r.cpu_seconds);
    peak_kib = std::max(peak_kib, r.peak_kib);
  }
  void print(const char* name, int rounds) const {
    std::printf("%-24s %7.1f ms wall, %7.1f ms CPU (medians of %d)\n", name,
                median(wall) * 1e3, median(cpu) * 1e3, rounds);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long orbit_lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  std::string dir = (fs::temp_directory_path() / "dcr-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  write_table(dir + "/orbits.txt", orbit_lines);
  {
    std::FILE* answers = std::fopen((dir + "/answers").c_str(), "wb");
    std::fputs("orbits.txt\r\n\r\n", answers);
    std::fclose(answers);
  }
  std::printf("table: %ld orbit lines, %.1f MB; %ld CPUs online\n",
              orbit_lines, double(fs::file_size(dir + "/orbits.txt")) / 1e6,
              sysconf(_SC_NPROCESSORS_ONLN));

  const std::vector<std::string> copy = {
      "sh", "-c", "rm -f copy.txt; cat orbits.txt > copy.txt"};
  const std::vector<std::string> dcr = {DCR_PROGRAM_PATH};
  const std::string answers = dir + "/answers";
  // Once each first: the table and the programs in the page cache, an
  // output in place as in every later round.
  run(dir, copy, "");
  run(dir, dcr, answers);
  Series copies, all_threads, one_thread;
  for (int round = 0; round < rounds; ++round) {
    copies.add(run(dir, copy, ""));
    all_threads.add(run(dir, dcr, answers));
    one_thread.add(run(dir, dcr, answers, "1"));
  }
  copies.print("rm -f copy; cat > copy:", rounds);
  all_threads.print("dcr, all threads:", rounds);
  one_thread.print("dcr, DCR_THREADS=1:", rounds);
  const double copy_time = median(copies.wall);
  std::printf("orbit lines per second, all threads: %.2f million\n",
              double(orbit_lines) / median(all_threads.wall) / 1e6);
  std::printf("time relative to the copy: all threads %.2f, one thread %.2f\n",
              median(all_threads.wall) / copy_time,
              median(one_thread.wall) / copy_time);
  std::printf("peak resident set of dcr: %.1f MiB (all threads), %.1f MiB "
              "(one thread)\n",
              double(all_threads.peak_kib) / 1024.0,
              double(one_thread.peak_kib) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
