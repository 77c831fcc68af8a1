#include "program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/test_support.h"

namespace {

ProgramRun run_command(const std::string& program, const std::string& dir,
                       const std::string& console_input,
                       const ProgramLimits& limits) {
  const std::string command = "exec " + program;
  TempDir io;
  const std::string input_path = io.file("in");
  const std::string report_path = io.file("report");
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
    execl(DCR_RUN_MEASURED_PATH, "run_measured", report_path.c_str(),
          "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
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
  int launcher_status = 0;
  while (waitpid(pid, &launcher_status, 0) < 0 && errno == EINTR) {
  }
  int status = -1;
  if (WIFEXITED(launcher_status) && WEXITSTATUS(launcher_status) == 0 &&
      std::sscanf(read_file(report_path).c_str(), "%d %ld", &status,
                  &run.peak_memory_kib) == 2 &&
      WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  return run;
}

}  // namespace

ProgramRun run_program(const std::string& dir,
                       const std::string& console_input,
                       const ProgramLimits& limits) {
  const char* program = std::getenv("DCR_PROGRAM");
  return run_command(program != nullptr ? program : DCR_PROGRAM_PATH, dir,
                     console_input, limits);
}

ProgramRun run_linux_program(const std::string& dir,
                             const std::string& console_input) {
  return run_command(DCR_PROGRAM_PATH, dir, console_input, {});
}

bool program_is_windows() {
  const char* program = std::getenv("DCR_PROGRAM");
  return program != nullptr && std::string_view(program).ends_with(".exe");
}

