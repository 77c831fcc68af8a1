#include "cli/messages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// エラー：入力ファイルを開けません：
const std::string kCannotOpen =
    "\x83G\x83\x89\x81[\x81" "F\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81" "F";
// エラー：軌道要素の欄を数値として読めません：
const std::string kUnreadable =
    "\x83G\x83\x89\x81[\x81" "F\x8bO\x93\xb9\x97v\x91" "f\x82\xcc\x97\x93\x82\xf0\x90\x94\x92l\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F";

// The text of the failure without its full stop, the file as the console
// shows it (a UTF-8 name in code page 932, other bytes as they are), and
// the line after a colon.
TEST(RunFailedMessage, NamesTheFileAndItsLine) {
  const struct {
    FailureKind kind;
    std::string file;
    std::uint64_t line;
    std::string message;
  } cases[] = {
      {FailureKind::InputOpen, "data/lyrids.txt", 0,
       kCannotOpen + "data/lyrids.txt"},
      {FailureKind::ElementUnreadable, "lyrids.txt", 15001,
       kUnreadable + "lyrids.txt:15001"},
      {FailureKind::InputOpen, "流星.txt", 0,
       kCannotOpen + "\x97\xac\x90\xaf.txt"},
      // No UTF-8 (a name in code page 932 bytes): as it is.
      {FailureKind::InputOpen, "\x95\x5c.txt", 0,
       kCannotOpen + "\x95\x5c.txt"},
      // A character that code page 932 lacks.
      {FailureKind::InputOpen, "€.txt", 0, kCannotOpen + "\x81\xac.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.message, message::run_failed(c.kind, c.file, c.line))
        << c.message;
}

}  // namespace
