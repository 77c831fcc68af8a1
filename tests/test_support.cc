#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "table/line_processor.h"
#include "table/record_io.h"
#include "table/single_file_run.h"

namespace fs = std::filesystem;

const char kPromptBytes[] =
    "\x8bO\x93\xb9\xcc\xa7\xb2\xd9\x96\xbc or 1:\x90" "e/\x8eq\xcc\xa7\xb2\xd9"
    "\x82\xaa\x95\xca  ?:\x90\xe0\x96\xbe  :";

namespace report_text {
// エラー：入力ファイルを開けません。
const std::string kInputOpen =
    "\x83G\x83\x89\x81[\x81" "F\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイル名が２０バイトに収まりません。
const std::string kNameTooLong =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x82Q\x82O\x83o\x83" "C\x83g\x82\xc9\x8e\xfb\x82\xdc\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイル名が入力ファイルそのものを指します。
const std::string kOutputIsInput =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xbb\x82\xcc\x82\xe0\x82\xcc\x82\xf0\x8ew\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// エラー：軌道要素の欄を数値として読めません。
const std::string kElementUnreadable =
    "\x83G\x83\x89\x81[\x81" "F\x8bO\x93\xb9\x97v\x91" "f\x82\xcc\x97\x93\x82\xf0\x90\x94\x92l\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：コンソールの入力が終わりました。
const std::string kConsoleEnd =
    "\x83G\x83\x89\x81[\x81" "F\x83R\x83\x93\x83\\\x81[\x83\x8b\x82\xcc\x93\xfc\x97\xcd\x82\xaa\x8fI\x82\xed\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81" "B";
// 発生箇所：プロンプト（応答の入力待ち）
const std::string kAtPrompt =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x83v\x83\x8d\x83\x93\x83v\x83g\x81i\x89\x9e\x93\x9a\x82\xcc\x93\xfc\x97\xcd\x91\xd2\x82\xbf\x81j";
// 発生箇所：説明ページ（続きの入力待ち）
const std::string kAtPause =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90\xe0\x96\xbe\x83y\x81[\x83W\x81i\x91\xb1\x82\xab\x82\xcc\x93\xfc\x97\xcd\x91\xd2\x82\xbf\x81j";
// 発生箇所：単一ファイル処理の準備（入力ファイルを開く）
const std::string kAtOpenInput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：単一ファイル処理の準備（出力ファイル名を作る）
const std::string kAtOutputName =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xf0\x8d\xec\x82\xe9\x81j";
// 発生箇所：単一ファイル処理（軌道表の行の処理）
const std::string kAtRun =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x81i\x8bO\x93\xb9\x95\\\x82\xcc\x8ds\x82\xcc\x8f\x88\x97\x9d\x81j";
// エラー：既存の出力ファイルを削除できません。
const std::string kOutputDelete =
    "\x83G\x83\x89\x81[\x81" "F\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイルを作成できません。
const std::string kOutputCreate =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイルへの書き込みに失敗しました。
const std::string kOutputWrite =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B";
// 発生箇所：単一ファイル処理の準備（既存の出力ファイルを削除する）
const std::string kAtDeleteOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb7\x82\xe9\x81j";
// 発生箇所：単一ファイル処理の準備（出力ファイルを作成する）
const std::string kAtCreateOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xb7\x82\xe9\x81j";
// 発生箇所：単一ファイル処理の終了（出力ファイルを閉じる）
const std::string kAtClose =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8fI\x97\xb9\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x95\xc2\x82\xb6\x82\xe9\x81j";
// 発生箇所：親子ファイル処理の準備（親ファイルを開く）
const std::string kAtTwoFileOpenParents =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x90" "e\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：親子ファイル処理の準備（子ファイルを開く）
const std::string kAtTwoFileOpenOrbitList =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8eq\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：親子ファイル処理の準備（既存の出力ファイルを削除する）
const std::string kAtTwoFileDeleteOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb7\x82\xe9\x81j";
// 発生箇所：親子ファイル処理（軌道の照合）
const std::string kAtTwoFileRun =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x81i\x8bO\x93\xb9\x82\xcc\x8f\xc6\x8d\x87\x81j";
// 発生箇所：親子ファイル処理の終了（出力ファイルを閉じる）
const std::string kAtTwoFileClose =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8fI\x97\xb9\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x95\xc2\x82\xb6\x82\xe9\x81j";
// エラー：中断されました。
const std::string kInterrupted =
    "\x83G\x83\x89\x81[\x81" "F\x92\x86\x92" "f\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81" "B";
}  // namespace report_text

std::string error_report(const std::string& kind, const std::string& where) {
  return kind + "\r\n" + where + "\r\n";
}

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

std::string rest_of(std::FILE* stream) {
  std::string bytes;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
    bytes.append(chunk, n);
  return bytes;
}

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  return rest_of(file);
}

void write_repeated(const std::string& path, const std::string& unit,
                    long times) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long k = 0; k < times; ++k)
    out.write(unit.data(), std::streamsize(unit.size()));
}

bool holds_repeated(const std::string& path, const std::string& unit,
                    long times) {
  std::ifstream in(path, std::ios::binary);
  std::string piece(unit.size(), '\0');
  for (long k = 0; k < times; ++k) {
    if (!in.read(piece.data(), std::streamsize(piece.size())) || piece != unit)
      return false;
  }
  return in.peek() == std::ifstream::traits_type::eof();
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

namespace {

// The arguments as words of a /bin/sh command line, each quoted as it
// stands.
std::string shell_words(const std::vector<std::string>& arguments) {
  std::string words;
  for (const std::string& argument : arguments) {
    words += " '";
    for (const char c : argument) {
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
                       bool keep_error_apart = false) {
  const std::string command = "exec " + program;
  TempDir io;
  const std::string input_path = io.file("in");
  const std::string report_path = io.file("report");
  const std::string error_path = io.file("error");
  write_file(input_path, console_input);
  write_file(error_path, "");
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
    if (keep_error_apart) {
      const int error = open(error_path.c_str(), O_WRONLY);
      if (error < 0 || dup2(error, 2) < 0) _exit(127);
      close(error);
    }
    close(console[0]);
    close(console[1]);
    if (limits.file_size > 0) {
      const rlimit size = {rlim_t(limits.file_size), rlim_t(limits.file_size)};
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
                  &run.peak_memory_kib) == 2) {
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  if (keep_error_apart) run.error = read_file(error_path);
  return run;
}

// The command that starts the program under test.
std::string program_under_test() {
  const char* program = std::getenv("DCR_PROGRAM");
  return program != nullptr ? program : DCR_PROGRAM_PATH;
}

}  // namespace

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
  const std::string program =
      (environment.empty() ? "" : "env " + environment + " ") +
      program_under_test();
  return run_command(program + shell_words(arguments), dir, "", {}, true);
}

StartedProgram::StartedProgram(const std::string& dir, int umask_bits,
                               const std::string& environment,
                               const std::vector<std::string>& arguments) {
  const std::string command =
      "exec " + (environment.empty() ? "" : "env " + environment + " ") +
      program_under_test() + shell_words(arguments);
  const bool command_line = !arguments.empty();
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
    if (umask_bits >= 0) umask(mode_t(umask_bits));
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
      ::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(console[1]);
  input_ = input[1];
  console_ = console[0];
  if (command_line) {
    close(output[1]);
    output_ = output[0];
  }
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
}

void StartedProgram::signal(int signal_number) const {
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
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

bool wait_until(const std::function<bool()>& done) {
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
  return run_command(DCR_PROGRAM_PATH, dir, console_input, {});
}

bool program_is_windows() {
  const char* program = std::getenv("DCR_PROGRAM");
  return program != nullptr && std::string_view(program).ends_with(".exe");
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
  result.output = contents(output);
  result.console = contents(console);
  std::fclose(output);
  std::fclose(console);
  std::fclose(input);
  return result;
}

std::string progress_lines(const std::string& id, int references) {
  std::string lines;
  for (int count = 50; count <= references; count += 50) {
    lines += "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=" + id + " NOYA=" +
             (count < 100   ? " " + std::to_string(count)
              : count <= 999 ? std::to_string(count)
                             : "***") +
             "\r\n";
  }
  return lines;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const char kHeaderLine[] =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

const char kExampleReference[] =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const char kExampleCompared[] =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";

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
