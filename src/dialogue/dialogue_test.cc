#include "dialogue/dialogue.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/console.h"
#include "support/test_support.h"

namespace {

AnswerBuffer answer_of(const std::string& text) {
  AnswerBuffer answer;
  answer.fill(' ');
  text.copy(answer.data(), std::min(text.size(), answer.size()));
  return answer;
}

TEST(DeriveOutputName, ExtensionAtTheFirstDotOrBlankFromByteTwo) {
  const struct { const char* answer; const char* output; } cases[] = {
      {"orbit.txt", "orbit.DCR"},
      {"orbit", "orbit.DCR"},
      {"a.b.c", "a.DCR"},
      {"data.orbit", "data.DCRit"},
      {".txt", ".txt.DCR"},
      {"my file.txt", "my.DCRe.txt"},
      {"dir.x\\orb", "dir.DCRrb"},
      {"0123456789abcdef", "0123456789abcdef.DCR"},  // 16 bytes: fits 20
      {"x.DCRold", "x.DCRold"},
  };
  for (const auto& c : cases) {
    AnswerBuffer answer = answer_of(c.answer);
    ASSERT_TRUE(derive_output_name(answer)) << c.answer;
    EXPECT_EQ(answer_of(c.output), answer) << c.answer;
  }
  for (const char* too_long : {"0123456789abcdefg", "0123456789abcdefghij"}) {
    AnswerBuffer answer = answer_of(too_long);
    EXPECT_FALSE(derive_output_name(answer)) << too_long;
  }
}

// Console lines read from `bytes` until the end of console input.
std::vector<std::string> console_lines(const std::string& bytes) {
  std::FILE* in = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), in);
  std::rewind(in);
  std::vector<std::string> lines;
  AnswerBuffer answer;
  while (read_console_line(in, answer))
    lines.emplace_back(answer.data(), answer.size());
  std::fclose(in);
  return lines;
}

TEST(ReadConsoleLine, LinesPaddedToTwentyBytes) {
  const std::string pad20(20, ' ');
  const struct { std::string bytes; std::vector<std::string> lines; } cases[] = {
      {"", {}},
      {"\r\n", {pad20}},
      {"abc\r\ndef", {"abc" + pad20.substr(3), "def" + pad20.substr(3)}},
      {"abc\r", {"abc" + pad20.substr(3)}},
      {std::string(19, 'x') + "\r\n", {std::string(19, 'x') + " "}},
      {std::string(25, 'y') + "\r\n", {std::string(20, 'y')}},
      {"a\rb\n", {"a\rb" + pad20.substr(3)}},
      // A Ctrl-Z anywhere in a line is the end of console input.
      {"abc\r\nd\x1a" "e\r\nfgh\r\n", {"abc" + pad20.substr(3)}},
      {"\x1a\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lines, console_lines(c.bytes)) << c.bytes;
}

struct DialogueRun {
  bool ended_normally;
  std::string console;
};

DialogueRun dialogue(const std::string& console_input) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(console_input.data(), 1, console_input.size(), in);
  std::rewind(in);
  DialogueRun run;
  run.ended_normally = run_dialogue(in, out);
  std::rewind(out);
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0)
    run.console.append(chunk, n);
  std::fclose(in);
  std::fclose(out);
  return run;
}

TEST(RunDialogue, BlankAnswerEndsAtOnce) {
  for (const char* answer : {"\r\n", "\n", "  orbit.txt\r\n", " \r\n"}) {
    const DialogueRun run = dialogue(std::string(answer) + "never read\r\n");
    EXPECT_TRUE(run.ended_normally) << answer;
    EXPECT_EQ(kPromptBytes, run.console) << answer;
  }
}

TEST(RunDialogue, EndOfConsoleInputAtThePrompt) {
  using namespace report_text;
  for (const char* input : {"", "\x1a", "?\r\n\r\n\r\n\r\n\x1a\r\n"}) {
    const DialogueRun run = dialogue(input);
    EXPECT_FALSE(run.ended_normally);
    ASSERT_GE(run.console.size(), 2 * std::string(kPromptBytes).size());
    EXPECT_EQ(error_report(kConsoleEnd, kAtPrompt),
              run.console.substr(run.console.rfind(kPromptBytes) +
                                 std::string(kPromptBytes).size()))
        << input;
  }
}

TEST(RunDialogue, ExplanationPagesThenThePromptAgain) {
  const std::string pages = read_file(DCR_SOURCE_DIR "/tests/data/explanation_pages.txt");
  ASSERT_EQ(3713u, pages.size());
  // Anything typed at a pause is ignored, an empty line included; any answer
  // beginning with "?" shows the pages.
  const DialogueRun run = dialogue("?what\r\n\r\nnot a name\r\n1\r\n\r\n");
  EXPECT_TRUE(run.ended_normally);
  EXPECT_EQ(kPromptBytes + pages + kPromptBytes, run.console);
}

TEST(RunDialogue, EndOfConsoleInputAtEachPause) {
  using namespace report_text;
  const std::string pages = read_file(DCR_SOURCE_DIR "/tests/data/explanation_pages.txt");
  // "Enter で 続き :"
  const std::string pause = "Enter \x82\xc5 \x91\xb1\x82\xab :";
  std::string answered = "?\r\n";
  for (int pauses_answered = 0; pauses_answered < 3; ++pauses_answered) {
    const DialogueRun run = dialogue(answered);
    EXPECT_FALSE(run.ended_normally);
    // The pages up to and including the pause that met the end.
    std::size_t shown = 0;
    for (int k = 0; k <= pauses_answered; ++k)
      shown = pages.find(pause, shown) + pause.size();
    EXPECT_EQ(kPromptBytes + pages.substr(0, shown) +
                  error_report(kConsoleEnd, kAtPause),
              run.console)
        << pauses_answered;
    answered += "\r\n";
  }
}

}  // namespace
