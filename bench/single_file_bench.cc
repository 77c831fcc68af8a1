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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A small fixed generator, so that every run annotates the same table.
class Random {
 public:
  explicit Random(unsigned long long state) : state_(state) {}
  double uniform() {  // in [0, 1)
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return double(state_ >> 11) / 9007199254740992.0;
  }
  double uniform(double low, double high) {
    return low + (high - low) * uniform();
  }

 private:
  unsigned long long state_;
};

// A meteor shower: its date and the orbit its meteors scatter around.
struct Shower {
  int month, day;
  double e, q, arg_peri, node, incl;
};
constexpr Shower kShowers[] = {
    {1, 4, 0.68, 0.98, 172.0, 283.3, 72.0},    // Quadrantids
    {4, 22, 0.91, 0.92, 214.0, 32.3, 79.0},    // Lyrids
    {5, 6, 0.96, 0.56, 95.2, 45.5, 163.5},     // eta Aquariids
    {8, 12, 0.93, 0.95, 151.5, 140.0, 113.0},  // Perseids
    {10, 21, 0.91, 0.58, 83.0, 28.0, 164.0},   // Orionids
    {12, 14, 0.89, 0.14, 324.9, 261.0, 23.2},  // Geminids
};

const char kHeader[] =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

// One orbit line: a shower member scattered around its shower's orbit and
// date, or a sporadic meteor anywhere in the year.
std::string orbit_line(Random& random, long n) {
  const bool sporadic = random.uniform() < 0.4;
  const Shower& shower = kShowers[int(random.uniform() * 6)];
  int month = shower.month, day = shower.day + int(random.uniform(-4, 4));
  double e = shower.e + random.uniform(-0.05, 0.05);
  double q = shower.q + random.uniform(-0.03, 0.03);
  double arg_peri = shower.arg_peri + random.uniform(-4, 4);
  double node = shower.node + random.uniform(-3, 3);
  double incl = shower.incl + random.uniform(-3, 3);
  if (sporadic) {
    month = 1 + int(random.uniform() * 12);
    day = 1 + int(random.uniform() * 28);
    e = random.uniform(0.05, 0.99);
    q = random.uniform(0.05, 1.0);
    arg_peri = random.uniform(0, 360);
    node = random.uniform(0, 360);
    incl = random.uniform(0, 180);
  }
  day = std::clamp(day, 1, 28);
  const double a = q / (1 - e);
  char line[128];
  std::snprintf(line, sizeof line,
                "G%05ld 2019%02d%02d %02d%02d%02d %5.1f %5.1f %3.1f %4.1f "
                "%4.2f%6.3f%6.3f%6.1f%6.1f%6.1f\r\n",
                n % 100000, month, day, int(random.uniform() * 24),
                int(random.uniform() * 60), int(random.uniform() * 60),
                random.uniform(0, 360), random.uniform(-60, 60),
                random.uniform(0, 2), random.uniform(11, 72),
                std::min(a, 9.99), e, q, std::fmod(arg_peri + 360, 360),
                std::fmod(node + 360, 360), std::clamp(incl, 0.0, 180.0));
  return line;
}

// Writes a table of `orbit_lines` orbit lines in four sections (one for
// each of four directives), each with a header line, and a note line after
// every 1000 orbit lines.
void write_table(const std::string& path, long orbit_lines) {
  static const char* const kDirectives[] = {"ZEMLO", "ZEMLO=D'", "ZEMLO=S",
                                            "ZEMLO=D'10"};
  std::FILE* out = std::fopen(path.c_str(), "wb");
  Random random(20180608);
  const long section = (orbit_lines + 3) / 4;
  for (long n = 0; n < orbit_lines; ++n) {
    if (n % section == 0) {
      std::fprintf(out, "%s\r\n%s\r\n", kDirectives[n / section], kHeader);
    }
    if (n % 1000 == 999) std::fputs("  (clouds from here on)\r\n", out);
    std::fputs(orbit_line(random, n).c_str(), out);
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
