#include "messages/messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/catalogue.h"
#include "messages/progress.h"
#include "platform/text_encoding.h"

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

// The placeholders of a text, {1} {2} ..., sorted: filled with DEL (no
// byte of a code page 932 character) and the digit.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> found;
  const std::string marked =
      fill_text(text, {"\1771", "\1772", "\1773", "\1774", "\1775",
                       "\1776", "\1777", "\1778", "\1779"});
  for (std::size_t at = marked.find('\177'); at != std::string::npos;
       at = marked.find('\177', at + 1))
    found.push_back(marked.substr(at + 1, 1));
  std::sort(found.begin(), found.end());
  return found;
}

// Every message exists in both languages, naming the same things: each
// text is there, the same placeholders in both, numbered from {1} on
// without a gap; the English text is printable ASCII, the Japanese one
// code page 932 text throughout (each double-byte pair a character).
TEST(MessageCatalogue, EveryTextInBothLanguages) {
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    const std::string_view japanese = catalogue_text(Language::Japanese, id);
    const std::string_view english = catalogue_text(Language::English, id);
    EXPECT_FALSE(japanese.empty()) << i;
    EXPECT_FALSE(english.empty()) << i;
    const std::vector<std::string> named = placeholders(japanese);
    EXPECT_EQ(named, placeholders(english)) << i << ": " << english;
    for (std::size_t n = 0; n < named.size(); ++n)
      EXPECT_EQ(std::to_string(n + 1), named[n]) << i << ": " << english;
    EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](char c) {
      return c >= ' ' && c <= '~';
    })) << i << ": " << english;
    EXPECT_EQ(std::string::npos, cp932_to_utf8(japanese).find("\xef\xbf\xbd"))
        << i;
  }
}

// A placeholder is "{" digit "}" outside a double-byte character: "＋"
// (0x81 0x7B) before "1}" is text.
TEST(MessageCatalogue, FillsPlaceholdersOnly) {
  EXPECT_EQ("a-B-a", fill_text("{1}-{2}-{1}", {"a", "B"}));
  EXPECT_EQ("\x81{1}y", fill_text("\x81{1}{2}", {"x", "y"}));
  EXPECT_EQ("{0} {x}", fill_text("{0} {x}", {"z"}));
}

// The commands' messages in English, where the locale asks for it.
TEST(MessageCatalogue, EnglishMessages) {
  set_message_language(Language::English);
  ImportTally tally;
  tally.read = 5;
  tally.written = 1;
  for (const char* place : {"x:1", "x:2", "x:3", "x:4"})
    tally.skip(SkipReason::Missing, place);
  tally.skip(SkipReason::NotTaken, "y:9");
  const std::string messages[] = {
      message::run_failed(FailureKind::ElementUnreadable, "lyrids.txt", 15),
      message::annotated("lyrids.DCR", 258, 1, 257),
      message::imported(tally),
      message::see_help("match"),
      message::failure(FailureKind::NoMemory),
      duration_text(45) + ", " + duration_text(80) + ", " +
          duration_text(7500),
  };
  set_message_language(Language::Japanese);
  const std::string expected[] = {
      "error: an orbital element does not read as a number: lyrids.txt:15",
      "wrote lyrids.DCR: orbit lines 258, references 1, compared 257",
      std::string("read 5, written 1, skipped 5 (lines with missing values ") +
          "4: x:1, x:2, x:3 and more; solutions not chosen 1: y:9)",
      "see dcr match --help",
      "error: not enough memory.",
      "45 s, 1 min 20 s, 2 h 5 min",
  };
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(expected[i], messages[i]);
}

}  // namespace
