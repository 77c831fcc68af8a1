// A benchmark's run in a child process of its own, so that the peak memory
// measured is the run's alone.
#ifndef DCR_BENCH_CHILD_PROCESS_H_
#define DCR_BENCH_CHILD_PROCESS_H_

#include <functional>
#include <string>

// What the child sent back and how it ended.
//   report     the text `work` returned, as the child wrote it to the pipe
//   peak_kib   the child's largest resident set
//   exited_ok  the child ended with exit status 0
struct ChildRun {
  std::string report;
  long peak_kib = 0;
  bool exited_ok = false;
};

// Forks, runs `work` in the child and sends what it returns back to the
// parent. The child ends with _exit, without an exec: the benchmark must
// not have started a thread before. `work` may end the child itself with
// _exit and a status other than 0 when its run fails.
ChildRun run_in_child(const std::function<std::string()>& work);

#endif  // DCR_BENCH_CHILD_PROCESS_H_
