#include "platform/utf8_console.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "support/test_support.h"

namespace {

const std::string kGeta = "\x81\xac";  // 〓

// Where the code page 932 table of iconv's "SHIFT_JIS" differs from Windows'
// the console must show what a code page 932 console shows.
TEST(Utf8FromCp932, WindowsTableAndAReplacementForEveryNonCharacter) {
  const struct { std::string cp932, utf8; } cases[] = {
      {"\x5c\x7e", "\\~"},                   // not ¥ and ‾
      {"\x81\x60", "～"},                     // U+FF5E, not 〜 U+301C
      {"\x81\x7c", "－"},                     // U+FF0D, not − U+2212
      {"\x83\xd6\x83\xb6", "ωΩ"},
      {"\xb6\xd7\xd1", "ｶﾗﾑ"},                // one byte each
      {"\x81\x40\x95\x5c", "　表"},            // a second byte equal to "\"
      {"a\x80" "b\xa0\xfd\xfe\xff", "a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x81 x", "\uFFFD x"},                 // a lead byte before a blank
      {"ab\x97", "ab\uFFFD"},                 // a lead byte at the end
      {std::string("\0\r\n\x1a", 4), std::string("\0\r\n\x1a", 4)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.utf8, cp932_to_utf8(c.cp932)) << c.utf8;
}

TEST(Utf8NameFromCp932, ExactOrNothing) {
  std::string utf8;
  ASSERT_TRUE(utf8_name_from_cp932("\x97\xac\x90\xaf.DCR", &utf8));
  EXPECT_EQ("流星.DCR", utf8);
  ASSERT_TRUE(utf8_name_from_cp932("x.DCR\xac", &utf8));  // half-width ｬ
  EXPECT_EQ("x.DCRｬ", utf8);
  for (const char* no_text : {"a\x97", "a\x81 b", "\x80.txt", "\xff"})
    EXPECT_FALSE(utf8_name_from_cp932(no_text, &utf8)) << no_text;
}

// What is typed becomes code page 932; what cannot be said there becomes 〓,
// which never reads as "?", "1" or a blank.
TEST(Cp932FromUtf8, TypedTextWithAMarkForWhatCodePage932Lacks) {
  const struct { std::string utf8, cp932; } cases[] = {
      {"流星.txt", "\x97\xac\x90\xaf.txt"},
      {"?", "?"},
      {"1", "1"},
      {" x", " x"},
      {"a\r\n\x1a", "a\r\n\x1a"},
      {"ｶﾗﾑ", "\xb6\xd7\xd1"},
      {"～表", "\x81\x60\x95\x5c"},
      // Not in code page 932.
      {"€.txt", kGeta + ".txt"},
      {"𠮷", kGeta},
      // Held only as another character: each would come back changed.
      {"〜", kGeta}, {"¥", kGeta}, {"‾", kGeta}, {"−", kGeta}, {"‖", kGeta},
      // No UTF-8: one mark per byte.
      {"\xff?", kGeta + "?"},
      {"\x80" "1", kGeta + "1"},
      {"\xe6\xb5", kGeta + kGeta},                  // cut short
      {"\xe6\xb5.txt", kGeta + kGeta + ".txt"},
      {"\xc0\xaf", kGeta + kGeta},                  // overlong "/"
      {"\xed\xa0\x80", kGeta + kGeta + kGeta},      // a surrogate
      {"\xf4\x90\x80\x80", kGeta + kGeta + kGeta + kGeta},  // > U+10FFFF
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.cp932, cp932_from_utf8(c.utf8)) << c.utf8;
}

// stdio hands the stream's buffer over at any byte, so a double-byte
// character may come in two writes.
TEST(Utf8Writer, CharactersSplitBetweenWrites) {
  const std::string text = "\x8b" "O\x93\xb9 ID=\x81\x40x\x81";  // 軌道 ID=　x
  for (std::size_t split = 0; split <= text.size(); ++split) {
    std::FILE* terminal = std::tmpfile();
    std::FILE* stream = open_utf8_writer(terminal);
    ASSERT_NE(nullptr, stream);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fwrite(text.data(), 1, split, stream);
    std::fwrite(text.data() + split, 1, text.size() - split, stream);
    // The last lead byte waits for a second byte that never comes.
    EXPECT_EQ("軌道 ID=　x", file_contents(terminal)) << split;
    std::fclose(stream);
    EXPECT_EQ("軌道 ID=　x\uFFFD", file_contents(terminal)) << split;
    std::fclose(terminal);
  }
}

// Each line as typed, read through the stream.
TEST(Utf8Reader, LineByLineInCodePage932) {
  std::FILE* terminal = std::tmpfile();
  const std::string typed = "流星.txt\r\n€\n\xff?\nend";
  std::fwrite(typed.data(), 1, typed.size(), terminal);
  std::rewind(terminal);
  std::FILE* stream = open_utf8_reader(terminal);
  ASSERT_NE(nullptr, stream);
  EXPECT_TRUE(is_utf8_reader(stream));
  EXPECT_FALSE(is_utf8_reader(terminal));
  EXPECT_EQ("\x97\xac\x90\xaf.txt\r\n" + kGeta + "\n" + kGeta + "?\nend",
            rest_of(stream));
  std::fclose(stream);
  std::fclose(terminal);
}

}  // namespace
