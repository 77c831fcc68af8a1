// The dialogue on a terminal, as a person sees it: the program runs on a
// pseudo-terminal, the test reads what the terminal shows and types its
// answers when the prompt has appeared. The terminal echoes what is typed.
// The Linux program only: a terminal's encoding is a Linux matter.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_texts.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The program on a pseudo-terminal of its own, 200 columns wide.
class TerminalSession {
 public:
  // Starts it in `dir` with nothing in its environment but `environment`
  // (NAME=value each).
  TerminalSession(const std::string& dir,
                  const std::vector<std::string>& environment) {
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& variable : environment)
      envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    char program[] = DCR_PROGRAM_PATH;
    char* argv[] = {program, nullptr};
    winsize size = {};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) == 0) execve(program, argv, envp.data());
      _exit(127);
    }
  }
  ~TerminalSession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads what the terminal shows until `text` appears after what earlier
  // waits found. False when the program ends, or shows nothing new for
  // 20 s, before it does.
  bool wait_for(const std::string& text) {
    for (;;) {
      const std::size_t found = shown_.find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      if (!read_some()) return false;
    }
  }

  // Types the line and Enter.
  void type(const std::string& line) {
    const std::string keys = line + "\r";
    EXPECT_EQ(ssize_t(keys.size()), write(terminal_, keys.data(), keys.size()));
  }

  // Reads to the end and returns the exit status; -1 when it did not exit.
  int wait_exit() {
    while (read_some()) {
    }
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Everything shown so far, with the terminal's CR removed.
  std::string screen() const {
    std::string text;
    for (const char c : shown_)
      if (c != '\r') text += c;
    return text;
  }

 private:
  bool read_some() {
    pollfd ready = {terminal_, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) return false;
    char chunk[4096];
    ssize_t n;
    while ((n = read(terminal_, chunk, sizeof chunk)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;  // EIO once the program has ended
    shown_.append(chunk, std::size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string shown_;
  std::size_t seen_ = 0;
};

const std::string kUtf8Locale = "LC_ALL=C.UTF-8";

// The dialogue of a UTF-8 terminal: its prompt, the first page of the
// explanation, a Japanese name typed at the prompt, and a report.
TEST(Terminal, Utf8DialogueAsTyped) {
  TempDir dir;
  fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples/lyrids.txt",
                dir.file("流星.txt"));
  TerminalSession dcr(dir.path(), {kUtf8Locale});
  ASSERT_TRUE(dcr.started());
  const std::string prompt = utf8_text::kPrompt;
  const std::string pause = utf8_text::kPause;
  const std::string pages = utf8_text::kExplanationPages;
  const std::string first_page =
      pages.substr(0, pages.find(pause) + pause.size());
  ASSERT_TRUE(dcr.wait_for(prompt));
  dcr.type("?");
  ASSERT_TRUE(dcr.wait_for(pause));
  for (int k = 0; k < 3; ++k) {
    dcr.type("");
    ASSERT_TRUE(dcr.wait_for(k < 2 ? pause : prompt));
  }
  dcr.type("流星.txt");
  ASSERT_TRUE(dcr.wait_for(prompt));
  dcr.type("無い.txt");
  EXPECT_EQ(1, dcr.wait_exit());
  const std::string screen = dcr.screen();
  const std::string start = prompt + "?\n" + first_page + "\n";
  EXPECT_EQ(start, screen.substr(0, start.size()));
  const std::string end = prompt + "流星.txt\n" + prompt + "無い.txt\n" +
                          "エラー：入力ファイルを開けません。\n"
                          "発生箇所：単一ファイル処理の準備（入力ファイルを開く）\n";
  ASSERT_GE(screen.size(), end.size());
  EXPECT_EQ(end, screen.substr(screen.size() - end.size()));
  // The table of that name, annotated into the file of that name.
  const auto files = files_in(dir.path());
  ASSERT_EQ(1u, files.count("流星.DCR"));
  EXPECT_EQ(2u, files.size());
}

// What decides the encoding: the locale's character set, and DCR_CONSOLE
// above it.
TEST(Terminal, EncodingOfLocaleOrDcrConsole) {
  const struct { std::vector<std::string> environment; bool utf8; } cases[] = {
      {{kUtf8Locale}, true},
      {{"LANG=C.UTF-8"}, true},
      {{"LC_ALL=C"}, false},
      {{"LC_ALL=C", "LANG=C.UTF-8"}, false},  // LC_ALL first
      {{"LANG=xx_XX.UTF-8"}, false},          // no such locale: "C"
      {{kUtf8Locale, "DCR_CONSOLE=cp932"}, false},
      {{"LC_ALL=C", "DCR_CONSOLE=utf-8"}, true},
  };
  for (const auto& c : cases) {
    const std::string variables = ::testing::PrintToString(c.environment);
    TempDir dir;
    TerminalSession dcr(dir.path(), c.environment);
    ASSERT_TRUE(dcr.started());
    const std::string prompt = c.utf8 ? utf8_text::kPrompt : kPromptBytes;
    EXPECT_TRUE(dcr.wait_for(prompt)) << variables;
    dcr.type("");
    EXPECT_EQ(0, dcr.wait_exit()) << variables;
    EXPECT_EQ(prompt + "\n", dcr.screen()) << variables;
  }
}

}  // namespace
