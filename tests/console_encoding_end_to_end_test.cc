// The console's encoding through a pipe: today's code page 932 bytes unless
// DCR_CONSOLE=utf-8 asks for UTF-8, and the tables in code page 932 either
// way. (On a terminal: terminal_test.cc.)
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console_texts.h"
#include "program_runs.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace report_text;

void copy_example(const std::string& name, const std::string& to) {
  fs::copy_file(fs::path(DCR_SOURCE_DIR) / "examples" / name, to);
}

// Neither a UTF-8 locale without a terminal (Japanese or English: the
// dialogue speaks Japanese) nor DCR_CONSOLE=cp932 nor a value DCR_CONSOLE
// does not know changes a byte.
TEST(ConsoleEncodingEndToEnd, PipeGivesTheCodePage932Bytes) {
  const std::string pages =
      read_file(DCR_SOURCE_DIR "/tests/data/explanation_pages.txt");
  for (const char* environment :
       {"LC_ALL=C.UTF-8", "LC_ALL=en_US.UTF-8", "LANG=ja_JP.UTF-8",
        "LC_ALL=C.UTF-8 DCR_CONSOLE=cp932",
        "DCR_CONSOLE=CP932", "LANG=C.UTF-8 DCR_CONSOLE=utf-16"}) {
    TempDir dir;
    copy_example("lyrids.txt", dir.file("lyrids.txt"));
    const ProgramRun run = run_program_with(
        environment, dir.path(), "?\r\n\r\n\r\n\r\nlyrids.txt\r\nnone.txt\r\n");
    EXPECT_EQ(1, run.exit_status) << environment;
    EXPECT_EQ(kPromptBytes + pages + kPromptBytes + kPromptBytes +
                  error_report(kInputOpen, kAtOpenInput),
              run.console)
        << environment;
  }
}

// With DCR_CONSOLE=utf-8 the console is UTF-8 even through a pipe: the
// prompt, the progress lines, the report, and a typed Japanese name that
// opens the file of that name. The tables are those of the code page 932
// console. Windows' console stays code page 932 whatever it says.
TEST(ConsoleEncodingEndToEnd, Utf8WhenAskedFor) {
  if (program_is_windows()) {
    TempDir dir;
    const ProgramRun run =
        run_program_with("DCR_CONSOLE=utf-8", dir.path(), "\r\n");
    EXPECT_EQ(0, run.exit_status);
    EXPECT_EQ(kPromptBytes, run.console);
    return;
  }
  TempDir utf8_dir, cp932_dir;
  for (const std::string& dir : {utf8_dir.path(), cp932_dir.path()}) {
    copy_example("twofile/KIDO-OYA.out", dir + "/KIDO-OYA.out");
    copy_example("twofile/KIDO-ALL.out", dir + "/KIDO-ALL.out");
  }
  copy_example("lyrids.txt", utf8_dir.file("流星.txt"));
  copy_example("lyrids.txt", cp932_dir.file("lyrids.txt"));
  const ProgramRun run = run_program_with("DCR_CONSOLE=utf-8", utf8_dir.path(),
                                          "流星.txt\r\n1\r\n無い.txt\r\n");
  const ProgramRun cp932_run =
      run_program(cp932_dir.path(), "lyrids.txt\r\n1\r\n\r\n");
  EXPECT_EQ(1, run.exit_status);
  const std::string prompt = utf8_text::kPrompt;
  EXPECT_EQ(prompt + prompt +
                "親ﾌｧｲﾙ進捗 CID1=202ZCA NOYA= 50\r\n"
                "親ﾌｧｲﾙ進捗 CID1=529EHY NOYA=100\r\n" +
                prompt +
                "エラー：入力ファイルを開けません。\r\n"
                "発生箇所：単一ファイル処理の準備（入力ファイルを開く）\r\n",
            run.console);
  EXPECT_EQ(0, cp932_run.exit_status);
  auto utf8_files = files_in(utf8_dir.path());
  auto cp932_files = files_in(cp932_dir.path());
  ASSERT_EQ(1u, utf8_files.count("流星.DCR"));
  EXPECT_TRUE(utf8_files["流星.DCR"] == cp932_files["lyrids.DCR"]);
  EXPECT_TRUE(utf8_files["KIDO-DCR.out"] == cp932_files["KIDO-DCR.out"]);
  EXPECT_EQ(5u, utf8_files.size());
}

}  // namespace
