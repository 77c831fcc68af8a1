// The dialogue on a UTF-8 terminal, in-process: every text it writes, as
// the terminal shows it, and the answers as they are typed there.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_texts.h"
#include "dialogue/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/failure_report.h"
#include "platform/text_encoding.h"
#include "platform/utf8_console.h"
#include "support/test_support.h"

namespace {

// The text with each LF written as CR LF.
std::string crlf(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// What a UTF-8 terminal receives from a dialogue that reads `answers`.
std::string dialogue_in_utf8(const std::string& answers) {
  std::FILE* in = std::tmpfile();
  std::fwrite(answers.data(), 1, answers.size(), in);
  std::rewind(in);
  std::FILE* terminal = std::tmpfile();
  std::FILE* out = open_utf8_writer(terminal);
  EXPECT_NE(nullptr, out);
  EXPECT_TRUE(run_dialogue(in, out));
  std::fclose(out);
  std::string shown = file_contents(terminal);
  std::fclose(terminal);
  std::fclose(in);
  return shown;
}

TEST(Utf8Console, PromptPausesAndExplanationPages) {
  EXPECT_EQ(crlf(std::string(utf8_text::kPrompt) +
                 utf8_text::kExplanationPages + utf8_text::kPrompt),
            dialogue_in_utf8("?\r\n\r\n\r\n\r\n\r\n"));
}

TEST(Utf8Console, EveryLineOfTheErrorReport) {
  const struct { FailureKind kind; const char* text; } kinds[] = {
      {FailureKind::InputOpen, "エラー：入力ファイルを開けません。"},
      {FailureKind::OutputNameTooLong,
       "エラー：出力ファイル名が２０バイトに収まりません。"},
      {FailureKind::OutputIsInput,
       "エラー：出力ファイル名が入力ファイルそのものを指します。"},
      {FailureKind::OutputReplace, "エラー：既存の出力ファイルを削除できません。"},
      {FailureKind::OutputCreate, "エラー：出力ファイルを作成できません。"},
      {FailureKind::OutputWrite,
       "エラー：出力ファイルへの書き込みに失敗しました。"},
      {FailureKind::ElementUnreadable,
       "エラー：軌道要素の欄を数値として読めません。"},
      {FailureKind::ConsoleEnd, "エラー：コンソールの入力が終わりました。"},
  };
  const struct { FailureWhere where; const char* text; } wheres[] = {
      {FailureWhere::Prompt, "発生箇所：プロンプト（応答の入力待ち）"},
      {FailureWhere::ExplanationPause, "発生箇所：説明ページ（続きの入力待ち）"},
      {FailureWhere::SingleFileOpenInput,
       "発生箇所：単一ファイル処理の準備（入力ファイルを開く）"},
      {FailureWhere::SingleFileOutputName,
       "発生箇所：単一ファイル処理の準備（出力ファイル名を作る）"},
      {FailureWhere::SingleFileDeleteOutput,
       "発生箇所：単一ファイル処理の準備（既存の出力ファイルを削除する）"},
      {FailureWhere::SingleFileCreateOutput,
       "発生箇所：単一ファイル処理の準備（出力ファイルを作成する）"},
      {FailureWhere::SingleFileRun, "発生箇所：単一ファイル処理（軌道表の行の処理）"},
      {FailureWhere::SingleFileClose,
       "発生箇所：単一ファイル処理の終了（出力ファイルを閉じる）"},
      {FailureWhere::TwoFileOpenParents,
       "発生箇所：親子ファイル処理の準備（親ファイルを開く）"},
      {FailureWhere::TwoFileOpenOrbitList,
       "発生箇所：親子ファイル処理の準備（子ファイルを開く）"},
      {FailureWhere::TwoFileDeleteOutput,
       "発生箇所：親子ファイル処理の準備（既存の出力ファイルを削除する）"},
      {FailureWhere::TwoFileCreateOutput,
       "発生箇所：親子ファイル処理の準備（出力ファイルを作成する）"},
      {FailureWhere::TwoFileRun, "発生箇所：親子ファイル処理（軌道の照合）"},
      {FailureWhere::TwoFileClose,
       "発生箇所：親子ファイル処理の終了（出力ファイルを閉じる）"},
  };
  for (const auto& k : kinds)
    EXPECT_EQ(k.text, cp932_to_utf8(failure_kind_text(k.kind)));
  for (const auto& w : wheres)
    EXPECT_EQ(w.text, cp932_to_utf8(failure_where_text(w.where)));
  // Both lines through the console stream, as the dialogue writes them.
  std::FILE* terminal = std::tmpfile();
  std::FILE* out = open_utf8_writer(terminal);
  ASSERT_NE(nullptr, out);
  write_failure_report(out, {FailureKind::ConsoleEnd, FailureWhere::Prompt});
  EXPECT_EQ(std::string(kinds[7].text) + "\r\n" + wheres[0].text + "\r\n",
            file_contents(terminal));
  std::fclose(out);
  std::fclose(terminal);
}

// The answers that `typed` gives, read as the dialogue reads them, from a
// UTF-8 terminal or, with `utf8` false, from a pipe of the same bytes.
std::vector<std::string> answers(const std::string& typed, bool utf8) {
  std::FILE* terminal = std::tmpfile();
  std::fwrite(typed.data(), 1, typed.size(), terminal);
  std::rewind(terminal);
  std::FILE* in = utf8 ? open_utf8_reader(terminal) : terminal;
  std::vector<std::string> lines;
  AnswerBuffer answer;
  while (in != nullptr && read_console_line(in, answer))
    lines.emplace_back(answer.data(), answer.size());
  if (in != terminal) std::fclose(in);
  std::fclose(terminal);
  return lines;
}

// The 20 bytes of an answer count code page 932 bytes; a character whose
// second byte would be the 21st is left out, not cut.
TEST(Utf8Console, AnswerTakesWholeCharacters) {
  const std::string x18(18, 'x'), x19(19, 'x');
  const std::string ryu = "\x97\xac", sei = "\x90\xaf";  // 流, 星
  const struct { std::string typed, answer; } cases[] = {
      {"流星.txt", ryu + sei + ".txt" + std::string(12, ' ')},
      {x18 + "流", x18 + ryu},
      {x18 + "流星", x18 + ryu},
      {x19 + "流", x19 + " "},
      {x19 + "流星.txt", x19 + " "},
      {x19 + "ｶﾗﾑ", x19 + "\xb6"},  // one byte each
      {"x流星流星流星流星流星",
       "x" + ryu + sei + ryu + sei + ryu + sei + ryu + sei + ryu + " "},
      {"€", "\x81\xac" + std::string(18, ' ')},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> expected = {c.answer, c.answer};
    EXPECT_EQ(expected, answers(c.typed + "\n" + c.typed + "\r\n", true))
        << c.typed;
  }
  // From a pipe the bytes are taken as they come: the 20th is a lead byte.
  const std::vector<std::string> piped = {x19 + "\x97"};
  EXPECT_EQ(piped, answers(x19 + ryu + "\r\n", false));
}

}  // namespace
