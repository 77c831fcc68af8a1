#include "catalogue/line_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The lines of the bytes, each as "number:text".
std::vector<std::string> lines_of(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  LineSource source(file);
  std::vector<std::string> lines;
  std::string line;
  while (source.next(&line))
    lines.push_back(std::to_string(source.line_number()) + ":" + line);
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

}  // namespace
