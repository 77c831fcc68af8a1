#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "table/line_processor.h"
#include "table/record_io.h"
#include "table/single_file_run.h"

namespace fs = std::filesystem;

const char kPromptBytes[] =
    "\x8bO\x93\xb9\xcc\xa7\xb2\xd9\x96\xbc or 1:\x90" "e/\x8eq\xcc\xa7\xb2\xd9"
    "\x82\xaa\x95\xca  ?:\x90\xe0\x96\xbe  :";

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "dcr-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] =
          read_file(entry.path().string());
  }
  return files;
}

ProgramRun run_program(const std::string& dir,
                       const std::string& console_input,
                       const ProgramLimits& limits) {
  const char* program = std::getenv("DCR_PROGRAM");
  const std::string command =
      "exec " + std::string(program != nullptr ? program : DCR_PROGRAM_PATH);
  TempDir io;
  const std::string input_path = io.file("in");
  write_file(input_path, console_input);
  int console[2];
  if (pipe(console) != 0) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // The child: only calls that are safe between fork and exec.
    const int input = open(input_path.c_str(), O_RDONLY);
    if (input < 0 || chdir(dir.c_str()) != 0 || dup2(input, 0) < 0 ||
        dup2(console[1], 1) < 0)
      _exit(127);
    close(input);
    close(console[0]);
    close(console[1]);
    if (limits.file_size > 0) {
      const rlimit size = {rlim_t(limits.file_size), rlim_t(limits.file_size)};
      signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(console[1]);
  ProgramRun run;
  char chunk[4096];
  ssize_t n;
  while ((n = read(console[0], chunk, sizeof chunk)) != 0) {
    if (n > 0) run.console.append(chunk, std::size_t(n));
    else if (errno != EINTR) break;
  }
  close(console[0]);
  int status = 0;
  rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_memory_kib = usage.ru_maxrss;
  return run;
}

Annotation annotate(const std::string& table, ProcessorState* state) {
  ProcessorState own;
  if (state == nullptr) state = &own;
  std::FILE* input = std::tmpfile();
  std::FILE* output = std::tmpfile();
  std::FILE* console = std::tmpfile();
  std::fwrite(table.data(), 1, table.size(), input);
  std::rewind(input);
  const AngleConstants angles = make_angle_constants();
  Annotation result;
  {
    RecordReader reader(input);
    RecordWriter writer(output);
    reset_for_run(*state, false);
    const RunContext context{angles, writer, console};
    result.ok = run_single_file(reader, *state, context, &result.failure);
    if (!writer.flush()) result.ok = false;
  }
  auto contents = [](std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
  };
  result.output = contents(output);
  result.console = contents(console);
  std::fclose(input);
  return result;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const char kHeaderLine[] =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

std::string orbit_line(unsigned n) {
  // A small integer hash, so that neighbouring lines look unrelated.
  unsigned h = n * 2654435761u;
  auto next = [&h](unsigned range) {
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h % range;
  };
  char id[8];
  std::snprintf(id, sizeof id, "Q%05u", n % 100000);
  char line[96];
  std::snprintf(line, sizeof line,
                "%-6.6s 2019%02u%02u %02u%02u%02u %5.1f %5.1f  .%u %4.1f "
                "%4.2f%6.3f%6.3f%6.1f%6.1f%6.1f",
                id, 1 + next(12), 1 + next(28), next(24), next(60), next(60),
                next(3600) / 10.0, next(1200) / 10.0 - 60.0, next(10),
                11.0 + next(600) / 10.0, 0.5 + next(900) / 100.0,
                next(1000) / 1000.0, 0.05 + next(1000) / 1000.0,
                next(3600) / 10.0, next(3600) / 10.0, next(1800) / 10.0);
  return line;
}
