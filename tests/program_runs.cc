/*
 * Starts the built program in a child process for the end-to-end tests and collects what it did.
 * For each run, run_command forks. The child points standard input at a file or pipe and standard
 * output at the console pipe or a file, may send standard error to a file, and sets resource
 * limits. It then execs run_measured, which runs `/bin/sh -c "exec …"` and writes a report that
 * the parent reads as a wait status and peak memory. Meanwhile the parent drains the console pipe,
 * feeds piped input from a thread, and waits. StartedProgram instead execs /bin/sh itself and
 * keeps its pipe ends, so a test can drive the program until finish() or the destructor reaps it.
 */
#include "program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The arguments as words of a /bin/sh command line, each quoted as it
// stands.
std::string shell_words(const std::vector<std::string>& arguments) {
  // Every word starts with a space, so the result is appended straight after the program's name;
  // for example {"it's"} gives ` 'it'\''s'`.
  std::string words;
  for (const std::string& argument : arguments) {
    words += " '";
    for (const char c : argument) {
      // A quote cannot stand inside single quotes, so it closes the quoting, adds an escaped quote
      // and reopens.
      if (c == '\'')
        words += "'\\''";
      else
        words += c;
    }
    words += "'";
  }
  return words;
}

// Runs `program` (a /bin/sh command) in dir; with keep_error_apart its
// standard error goes to run.error, otherwise where the test's goes.
ProgramRun run_command(const std::string& program, const std::string& dir,
                       const std::string& console_input,
                       const ProgramLimits& limits,
                       bool keep_error_apart = false,
                       const ProgramStreams& streams = {}) {
  // exec makes the shell replace itself with the program, so the process that run_measured waits
  // for is the program, not sh.
  const std::string command = "exec " + program;
  TempDir io;
  const std::string input_path = io.file("in");
  const std::string report_path = io.file("report");
  const std::string error_path = io.file("error");
  write_file(input_path, console_input);
  // Created empty so the child can open it without O_CREAT, and so run.error is "" when the
  // program writes nothing there.
  write_file(error_path, "");
  int console[2];
  int piped[2] = {-1, -1};
  if (pipe(console) != 0 || (streams.piped_input && pipe(piped) != 0))
    std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // The child: only calls that are safe between fork and exec.
    const int input =
        streams.piped_input ? piped[0] : open(input_path.c_str(), O_RDONLY);
    const int output =
        streams.output_file.empty()
            ? console[1]
            : open(streams.output_file.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Any failure before exec ends the child with 127; the parent then skips the report, and
    // exit_status stays -1.
    if (input < 0 || output < 0 || chdir(dir.c_str()) != 0 ||
        dup2(input, 0) < 0 || dup2(output, 1) < 0)
      _exit(127);
    if (output != console[1]) close(output);
    close(input);
    if (streams.piped_input) close(piped[1]);
    // As from an interactive shell, whatever the test's own setting.
    if (streams.closed_output)
      signal(SIGPIPE, streams.pipe_signal_ignored ? SIG_IGN : SIG_DFL);
    if (keep_error_apart) {
      const int error = open(error_path.c_str(), O_WRONLY);
      if (error < 0 || dup2(error, 2) < 0) _exit(127);
      close(error);
    }
    // The child must not keep the read end: with closed_output, no reader may remain, or writes to
    // standard output would not fail.
    close(console[0]);
    close(console[1]);
    const struct {
      int resource;
      long long value;
    } rlimits[] = {{RLIMIT_FSIZE, limits.file_size},
                   {RLIMIT_AS, limits.address_space},
                   {RLIMIT_NPROC, limits.processes}};
    // A value of 0 skips the limit; the limits set here pass through exec to run_measured, sh and
    // the program.
    for (const auto& r : rlimits) {
      const rlimit value = {rlim_t(r.value), rlim_t(r.value)};
      if (r.value > 0 && setrlimit(r.resource, &value) != 0) _exit(127);
    }
    execl(DCR_RUN_MEASURED_PATH, "run_measured", report_path.c_str(),
          "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this, read() would never return 0, because the parent would still hold a writer.
  close(console[1]);
  std::thread feeder;
  if (streams.piped_input) {
    close(piped[0]);
    // Written beside the reading of the console: neither pipe may fill up
    // while the other waits. The program may stop reading early.
    feeder = std::thread([&, fd = piped[1]] {
      // A reader gone makes the write fail, not the test end: the signal
      // stays pending on this thread, and goes with it.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      // Writes may be partial, so the loop advances by what each one took; EPIPE or any error
      // other than EINTR stops the feeding.
      std::size_t at = 0;
      while (at < console_input.size()) {
        const ssize_t w =
            write(fd, console_input.data() + at, console_input.size() - at);
        if (w > 0) at += std::size_t(w);
        else if (errno != EINTR) break;
      }
      close(fd);
    });
  }
  ProgramRun run;
  // The parent drops its read end before reading, so with the child's copy also closed the
  // program's writes hit a pipe without a reader.
  if (streams.closed_output) close(console[0]);
  char chunk[4096];
  ssize_t n;
  while (!streams.closed_output &&
         (n = read(console[0], chunk, sizeof chunk)) != 0) {
    if (n > 0) run.console.append(chunk, std::size_t(n));
    else if (errno != EINTR) break;
  }
  if (!streams.closed_output) close(console[0]);
  // The join comes after the drain, so a feeder blocked on a full input pipe gets freed once the
  // program reads or exits.
  if (feeder.joinable()) feeder.join();
  int launcher_status = 0;
  while (waitpid(pid, &launcher_status, 0) < 0 && errno == EINTR) {
  }
  int status = -1;
  // The report counts only when run_measured itself exited 0; for example "256 1234" gives
  // exit_status 1 and 1234 KiB.
  if (WIFEXITED(launcher_status) && WEXITSTATUS(launcher_status) == 0 &&
      std::sscanf(read_file(report_path).c_str(), "%d %ld", &status,
                  &run.peak_memory_kib) == 2) {
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  if (keep_error_apart) run.error = read_file(error_path);
  return run;
}

// The setting the commands run in unless a test sets its own: a Japanese
// user whose console is code page 932, the bytes the messages are written
// in. The variables of a test's own `environment` come after these and
// take their place.
constexpr char kCommandSetting[] = "LC_ALL=ja_JP.UTF-8 DCR_CONSOLE=cp932 ";

// The command that starts the program under test.
std::string program_under_test() {
  // The variable may hold several words, such as "wine /x/dcr.exe"; it goes into the sh command
  // unquoted, so they split.
  const char* program = std::getenv("DCR_PROGRAM");
  return program != nullptr ? program : DCR_PROGRAM_PATH;
}

}  // namespace

// The program runs in the test's own environment, with no kCommandSetting and no separate standard
// error.
ProgramRun run_program(const std::string& dir,
                       const std::string& console_input,
                       const ProgramLimits& limits) {
  return run_command(program_under_test(), dir, console_input, limits);
}

ProgramRun run_program_with(const std::string& environment,
                            const std::string& dir,
                            const std::string& console_input) {
  return run_command("env " + environment + " " + program_under_test(), dir,
                     console_input, {});
}

ProgramRun run_program_with_arguments(
    const std::string& dir, const std::vector<std::string>& arguments,
    const std::string& environment) {
  // kCommandSetting ends in a space; env applies assignments in order, so a later NAME=value in
  // `environment` wins.
  const std::string program = "env " + std::string(kCommandSetting) +
                              environment + " " + program_under_test();
  return run_command(program + shell_words(arguments), dir, "", {}, true);
}

ProgramRun run_program_with_streams(const std::string& dir,
                                    const std::vector<std::string>& arguments,
                                    const std::string& input,
                                    const ProgramStreams& streams,
                                    const std::string& environment,
                                    const ProgramLimits& limits) {
  const std::string program = "env " + std::string(kCommandSetting) +
                              environment + " " + program_under_test();
  return run_command(program + shell_words(arguments), dir, input, limits,
                     true, streams);
}

ProgramRun run_program_with_limits(const std::string& dir,
                                   const std::vector<std::string>& arguments,
                                   const ProgramLimits& limits,
                                   const std::string& environment) {
  // Unlike the other argument runs, this adds no kCommandSetting, and "env" only when
  // `environment` is given.
  const std::string program =
      (environment.empty() ? "" : "env " + environment + " ") +
      program_under_test();
  return run_command(program + shell_words(arguments), dir, "", limits, true);
}

StartedProgram::StartedProgram(const std::string& dir, int umask_bits,
                               const std::string& environment,
                               const std::vector<std::string>& arguments) {
  const bool command_line = !arguments.empty();
  const std::string setting =
      (command_line ? kCommandSetting : "") + environment;
  const std::string command =
      "exec " + (setting.empty() ? "" : "env " + setting + " ") +
      program_under_test() + shell_words(arguments);
  // The -1 entries let the close loop below skip the output pipe when there is no command line.
  int input[2], console[2], output[2] = {-1, -1};
  if (pipe(input) != 0 || pipe(console) != 0 ||
      (command_line && pipe(output) != 0))
    std::abort();
  // Smallest first, so that the program never writes into a larger one.
  if (fcntl(console[0], F_SETPIPE_SZ, kConsolePipeBytes) < 0) std::abort();
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    // The child: only calls that are safe between fork and exec. /bin/sh
    // execs the program, which keeps this process's ID.
    if (chdir(dir.c_str()) != 0 || dup2(input[0], 0) < 0 ||
        dup2(console[1], command_line ? 2 : 1) < 0 ||
        (command_line && dup2(output[1], 1) < 0))
      _exit(127);
    for (const int fd :
         {input[0], input[1], console[0], console[1], output[0], output[1]})
      if (fd >= 0) close(fd);
    // A umask of -1 keeps the one the test process has.
    if (umask_bits >= 0) umask(mode_t(umask_bits));
    // Ignored dispositions and the blocked mask carry over fork and exec, for example SIGPIPE
    // blocked by a feeder thread, so both are reset here.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
      ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Here sh runs directly, not through run_measured, so a StartedProgram's run has no peak
    // memory.
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(console[1]);
  // The test keeps the write end of the program's input and the read end of its console.
  input_ = input[1];
  console_ = console[0];
  if (command_line) {
    close(output[1]);
    output_ = output[0];
  }
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    // SIGKILL and then finish() reap the child; finish() sets pid_ to -1, so this runs once.
    kill(pid_, SIGKILL);
    finish();
  }
}

void StartedProgram::signal(int signal_number) const {
  // Because sh execs the program, pid_ is the program itself.
  kill(pid_, signal_number);
}

void StartedProgram::type(const std::string& bytes) const {
  // A broken pipe must fail the write, not end the test.
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

void StartedProgram::end_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Each read asks for at most the bytes still wanted, so nothing past `size` is taken from the
// pipe; finish passes npos to read to the end.
std::string StartedProgram::read_console(std::size_t size) const {
  std::string bytes;
  char chunk[4096];
  while (console_ >= 0 && bytes.size() < size) {
    const ssize_t n =
        read(console_, chunk, std::min(sizeof chunk, size - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, std::size_t(n));
  }
  return bytes;
}

void StartedProgram::close_console() {
  if (console_ >= 0) close(console_);
  console_ = -1;
}

ProgramRun StartedProgram::finish() {
  // Input ends first, so a program waiting on standard input sees end of file and can finish
  // writing.
  end_input();
  ProgramRun run;
  run.console = read_console(std::string::npos);
  close_console();
  if (output_ >= 0) {
    // The console was standard error; standard output, which a command
    // leaves empty, comes after it.
    run.error = std::move(run.console);
    run.console.clear();
    char chunk[4096];
    ssize_t n;
    while ((n = read(output_, chunk, sizeof chunk)) != 0) {
      if (n > 0) run.console.append(chunk, std::size_t(n));
      else if (errno != EINTR) break;
    }
    close(output_);
    output_ = -1;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A program ended by a signal leaves exit_status at -1 and sets run.signal.
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

bool wait_until(const std::function<bool()>& done) {
  // The deadline uses the steady clock, so changes to the wall clock do not shorten or stretch the
  // wait.
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string wait_for_file_with_bytes(const std::string& dir,
                                     const std::string& prefix,
                                     const std::string& other_than) {
  std::string found;
  wait_until([&] {
    // The first match in directory order wins; `found` stays "" when the wait times out.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      std::error_code ignored;
      if (name.starts_with(prefix) && name != other_than &&
          entry.file_size(ignored) > 0) {
        found = name;
        return true;
      }
    }
    return false;
  });
  return found;
}

ProgramRun run_linux_program(const std::string& dir,
                             const std::string& console_input) {
  // DCR_PROGRAM_PATH is used as it stands: no kCommandSetting and no $DCR_PROGRAM.
  return run_command(DCR_PROGRAM_PATH, dir, console_input, {});
}

ProgramRun run_linux_program_with_arguments(
    const std::string& dir, const std::vector<std::string>& arguments) {
  return run_command(std::string("env ") + kCommandSetting + DCR_PROGRAM_PATH +
                         shell_words(arguments),
                     dir, "", {}, true);
}

bool program_is_windows() {
  const char* program = std::getenv("DCR_PROGRAM");
  // Only the suffix is tested, so "wine /x/dcr.exe" counts as Windows.
  return program != nullptr && std::string_view(program).ends_with(".exe");
}
