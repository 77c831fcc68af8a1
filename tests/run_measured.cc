// Runs a program and reports how it ended and its peak resident set. The
// tests start the tool through it because a process forked from the test
// process starts with the test's resident set counted in its peak: this one
// is small when it forks.
//   run_measured <report file> <program> [arguments...]
// Writes "<wait status> <peak KiB>" to the report file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 1;
  std::fprintf(report, "%d %ld\n", status, usage.ru_maxrss);
  return std::fclose(report) == 0 ? 0 : 1;
}
