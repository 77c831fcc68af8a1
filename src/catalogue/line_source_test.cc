#include "catalogue/line_source.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The lines of the bytes, each as "number:text", read with `max_line`;
// "too long:N" after them when line N ended the reading.
std::vector<std::string> lines_of(const std::string& bytes,
                                  std::size_t max_line = kMaxLineBytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  LineSource source(file, max_line);
  std::vector<std::string> lines;
  std::string line;
  while (source.next(&line))
    lines.push_back(std::to_string(source.line_number()) + ":" + line);
  if (source.too_long()) {
    lines.push_back("too long:" + std::to_string(source.line_number()));
    EXPECT_FALSE(source.next(&line));  // and stays ended
  }
  EXPECT_FALSE(source.failed());
  std::fclose(file);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSource, LineEndsOfEveryKind) {
  EXPECT_EQ((Lines{"1:a", "2:b"}), lines_of("a\nb\n"));
  EXPECT_EQ((Lines{"1:a", "2:b"}), lines_of("a\r\nb\r\n"));
  // GMN's sample: LF, then CR at the start of the next line
  EXPECT_EQ((Lines{"1:# x", "2:# y", "3:row"}), lines_of("# x\n\r# y\n\rrow\n"));
  EXPECT_EQ((Lines{"1:a", "2:", "3:last"}), lines_of("a\n\nlast"));
  EXPECT_EQ((Lines{"1:a\rb"}), lines_of("a\rb\n"));  // a CR inside stays
  EXPECT_EQ((Lines{"1:CAMS,Date"}), lines_of("\xEF\xBB\xBF" "CAMS,Date\n"));
  EXPECT_EQ(Lines{}, lines_of(""));
}

TEST(LineSource, LinesLongerThanItsBuffer) {
  const std::string long_line(200000, 'x');
  const Lines lines = lines_of(long_line + "\n" + long_line);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("1:" + long_line, lines[0]);
  EXPECT_EQ("2:" + long_line, lines[1]);
}

TEST(LineSource, LineBeyondTheLongestEndsTheReading) {
  // the bytes before the LF count, CRs too
  EXPECT_EQ((Lines{"1:12345678", "2:x"}), lines_of("12345678\nx", 8));
  EXPECT_EQ((Lines{"1:a", "too long:2"}), lines_of("a\n123456789\nb\n", 8));
  EXPECT_EQ((Lines{"too long:1"}), lines_of("1234567\r\r\n", 8));
  EXPECT_EQ((Lines{"too long:1"}), lines_of("123456789", 8));  // no LF
  // across the reads of the file, 64 KiB each
  const std::string long_line(150000, ',');
  EXPECT_TRUE((Lines{"1:" + long_line, "too long:2"}) ==
              lines_of(long_line + "\n" + long_line + ",\n", 150000));
  // the bound of the catalogues: one line of commas of 1 MiB is taken
  const std::string longest(kMaxLineBytes, ',');
  EXPECT_TRUE((Lines{"1:" + longest, "too long:2"}) ==
              lines_of(longest + "\n" + longest + ",\n"));
}

}  // namespace
