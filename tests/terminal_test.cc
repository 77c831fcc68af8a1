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
  // (NAME=value each), and with the arguments (the dialogue without).
  TerminalSession(const std::string& dir,
                  const std::vector<std::string>& environment,
                  const std::vector<std::string>& arguments = {}) {
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& variable : environment)
      envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    char program[] = DCR_PROGRAM_PATH;
    std::vector<char*> argv = {program};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    winsize size = {};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) == 0) execve(program, argv.data(), envp.data());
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

  // Everything shown so far, as the terminal got it.
  const std::string& shown() const { return shown_; }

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

// A long command on a terminal shows its progress in one line written over
// in place (CR, no line end), in the language of the locale, and takes it
// away before its summary; --quiet shows none.
TEST(Terminal, CommandProgressInPlace) {
  TempDir dir;
  std::string parents;
  for (int k = 0; k < 1050; ++k) parents += std::string(kExampleReference) + "\r\n";
  write_file(dir.file("p.txt"), parents);
  write_file(dir.file("l.txt"), std::string(kExampleCompared) + "\r\n");
  const std::string english =
      "wrote KIDO-DCR.out: parent orbits 1050, list orbits 1, accepted 1050\n";
  const struct {
    std::string locale;
    std::vector<std::string> arguments;
    std::string progress;  // "" for none
    std::string summary;
  } cases[] = {
      {"LC_ALL=en_US.UTF-8", {"match", "p.txt", "l.txt"}, "\rmatching p.txt: ",
       english},
      {"LC_ALL=ja_JP.UTF-8", {"match", "p.txt", "l.txt"}, "\r照合中 p.txt：",
       "KIDO-DCR.out に書きました：親軌道 1050 行、子軌道 1 行、採用 1050 行\n"},
      {"LC_ALL=en_US.UTF-8", {"match", "--quiet", "p.txt", "l.txt"}, "",
       english},
  };
  for (const auto& c : cases) {
    TerminalSession dcr(dir.path(), {c.locale}, c.arguments);
    ASSERT_TRUE(dcr.started());
    EXPECT_EQ(0, dcr.wait_exit()) << c.locale;
    const std::string screen = dcr.screen();
    if (c.progress.empty()) {
      EXPECT_EQ(c.summary, screen);
      continue;
    }
    EXPECT_NE(std::string::npos, dcr.shown().find(c.progress + "0%"))
        << testing::PrintToString(dcr.shown());
    // The progress and the blanks over it stay on the summary's line.
    ASSERT_TRUE(screen.ends_with(c.summary)) << screen;
    const std::string before = screen.substr(0, screen.size() - c.summary.size());
    EXPECT_EQ(std::string::npos, before.find('\n')) << before;
    EXPECT_TRUE(before.ends_with(std::string(15, ' '))) << before;
  }
}

// dcr streams on a terminal: the progress of its realisations, the
// threshold's and then the chance's, in one line, taken away before the
// report (standard output, the same terminal) and the summary.
TEST(Terminal, StreamsProgressInPlace) {
  TempDir dir;
  fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples/twofile/KIDO-ALL.out",
                dir.file("l.txt"));
  const struct {
    std::string locale, threshold, chance;
    bool quiet;
  } cases[] = {
      {"LC_ALL=en_US.UTF-8", "\rchoosing the threshold: ",
       "\rcomputing the chance of the streams: ", false},
      {"LC_ALL=ja_JP.UTF-8", "\rしきい値を選定中：",
       "\r流星群の偶然確率を計算中：", false},
      {"LC_ALL=en_US.UTF-8", "", "", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"streams", "--realisations", "5",
                                          "l.txt"};
    if (c.quiet) arguments.insert(arguments.begin() + 1, "--quiet");
    TerminalSession dcr(dir.path(), {c.locale}, arguments);
    ASSERT_TRUE(dcr.started());
    EXPECT_EQ(0, dcr.wait_exit()) << c.locale;
    const std::string& shown = dcr.shown();
    const std::string screen = dcr.screen();
    // The report starts the screen under --quiet; otherwise it follows the
    // progress on its line.
    const std::size_t report = screen.find("dcr streams: 1034 orbit lines");
    ASSERT_NE(std::string::npos, report) << screen;
    if (c.quiet) {
      EXPECT_EQ(0u, report);
      continue;
    }
    const std::size_t threshold = shown.find(c.threshold);
    const std::size_t chance = shown.find(c.chance);
    ASSERT_NE(std::string::npos, threshold) << testing::PrintToString(shown);
    ASSERT_NE(std::string::npos, chance) << testing::PrintToString(shown);
    EXPECT_LT(threshold, chance);
    const std::string before = screen.substr(0, report);
    EXPECT_EQ(std::string::npos, before.find('\n')) << before;
    EXPECT_TRUE(before.ends_with(std::string(15, ' '))) << before;
  }
}

}  // namespace
