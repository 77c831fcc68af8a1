/*
 * Forks a child to run `work`, drains its returned text from a pipe, then reaps it with wait4 to
 * get its peak resident set and exit status.
 */
#include "child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

ChildRun run_in_child(const std::function<std::string()>& work) {
  int ends[2];
  if (pipe(ends) != 0) std::exit(2);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    const std::string report = work();
    const auto n = ssize_t(report.size());
    _exit(write(ends[1], report.data(), report.size()) == n ? 0 : 2);
  }
  close(ends[1]);
  ChildRun run;
  char chunk[256];
  // The loop ends at end of file, once the child's write end closes on exit.
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;)
    run.report.append(chunk, std::size_t(n));
  close(ends[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peak_kib = usage.ru_maxrss;
  run.exited_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
