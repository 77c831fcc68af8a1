#include "table/record_io.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "table/line_format.h"

namespace {

// The records of `bytes`, each without its padding.
std::vector<std::string> records(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  RecordReader reader(file);
  std::vector<std::string> result;
  LineBuffer line;
  while (reader.read(line))
    result.emplace_back(line.data(), std::size_t(trimmed_length(line)));
  std::fclose(file);
  return result;
}

using Records = std::vector<std::string>;

TEST(RecordReader, LineEnds) {
  const struct { std::string bytes; Records expected; } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},          // last line without a line end
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\rb\r\n", {"a\rb"}},        // a CR elsewhere is a data byte
      {"a\r\r\n", {"a\r"}},          // only the CR right before LF goes
      {"a\r\n\r", {"a"}},            // a lone CR as the last byte is dropped
      {"a\r", {"a"}},
      {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},  // Ctrl-Z ends the file
      {"a\r\n\x1a\r\nb\r\n", {"a"}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"\t x \r\n", {"\t x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, records(c.bytes)) << c.bytes;
  }
}

TEST(RecordReader, LongRecordsAreCutAt89Bytes) {
  const std::string long_line = std::string(88, 'x') + "yz" + std::string(200000, 'w');
  const Records got = records(long_line + "\r\nnext\r\n" + std::string(89, 'q') + "\r\n");
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(std::string(88, 'x') + "y", got[0]);
  EXPECT_EQ("next", got[1]);
  EXPECT_EQ(std::string(89, 'q'), got[2]);  // 89 bytes and its CR dropped
}

TEST(RecordReader, CrLfSplitAcrossBufferRefills) {
  // The CR of a CR LF on either side of the reader's 64 KiB buffer edge.
  for (std::size_t pad : {65533u, 65534u, 65535u, 65536u}) {
    const std::string bytes = std::string(pad, 'a') + "\r\nb\r\n";
    const Records got = records(bytes);
    ASSERT_EQ(2u, got.size()) << pad;
    EXPECT_EQ(std::string(89, 'a'), got[0]) << pad;
    EXPECT_EQ("b", got[1]) << pad;
  }
  const std::string short_lines = std::string(65535, '\n') + "x\r\n";
  EXPECT_EQ(65536u, records(short_lines).size());
}

TEST(RecordReader, RewindStartsAgain) {
  std::FILE* file = std::tmpfile();
  std::fputs("a\r\nb\x1a", file);
  std::rewind(file);
  RecordReader reader(file);
  LineBuffer line;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader.read(line));
    EXPECT_EQ('a', line[0]);
    ASSERT_TRUE(reader.read(line));
    EXPECT_EQ('b', line[0]);
    EXPECT_FALSE(reader.read(line));
    reader.rewind();
  }
  std::fclose(file);
}

TEST(RecordWriter, TrimsAndEndsWithCrLf) {
  std::FILE* file = std::tmpfile();
  {
    RecordWriter writer(file);
    LineBuffer line;
    fill_line(line, "abc   ");
    write_trimmed(line, writer);
    fill_line(line, "");
    write_trimmed(line, writer);
    fill_line(line, std::string(88, ' ') + "z");
    write_trimmed(line, writer);
    EXPECT_TRUE(writer.flush());
  }
  std::rewind(file);
  char bytes[256];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
  EXPECT_EQ("abc\r\n\r\n" + std::string(88, ' ') + "z\r\n",
            std::string(bytes, n));
  std::fclose(file);
}

TEST(RecordWriter, RemembersAFailedWrite) {
  // A stream opened for reading refuses every write.
  std::FILE* file = std::fopen("/dev/null", "rb");
  ASSERT_NE(nullptr, file);
  RecordWriter writer(file);
  writer.write_record("abc", 3);
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  std::fclose(file);
}

TEST(RecordWriter, RecordsAndFormattedBytesMeetInOrder) {
  // Records one at a time and formatted runs of them, around and across
  // the writer's 64 KiB blocks, some of them several blocks long.
  const std::size_t sizes[] = {0,     1,     87,     65534, 65535,
                               65536, 65537, 200000, 3,     131072};
  std::FILE* file = std::tmpfile();
  std::string expected;
  {
    RecordWriter writer(file);
    char fill = 'a';
    for (const std::size_t n : sizes) {
      const std::string record(n, fill++);
      writer.write_record(record.data(), record.size());
      const std::string formatted = std::string(n, fill++) + "\r\n";
      writer.write_formatted(formatted.data(), formatted.size());
      expected += record + "\r\n" + formatted;
    }
    EXPECT_TRUE(writer.flush());
  }
  EXPECT_TRUE(expected == file_contents(file));
  std::fclose(file);
}

TEST(RecordWriter, AFailedBlockShowsWithItsLastByte) {
  // On /dev/full every write fails, the first 64 KiB block's too: failed()
  // turns true with the call that gives the block's last byte, whether the
  // bytes come as records or formatted, one by one or many at once.
  const std::size_t pieces[] = {2, 3, 89, 1000, 65535, 65536, 65537, 300000};
  for (const std::size_t piece : pieces) {
    for (const bool records : {true, false}) {
      std::FILE* file = std::fopen("/dev/full", "wb");
      ASSERT_NE(nullptr, file);
      RecordWriter writer(file);
      const std::string bytes(piece, 'x');
      std::size_t given = 0;
      while (!writer.failed() && given < 2 * RecordWriter::kBlockSize) {
        if (records)
          writer.write_record(bytes.data(), piece - 2);  // and CR LF
        else
          writer.write_formatted(bytes.data(), piece);
        given += piece;
      }
      // The call that failed gave byte 65535.
      const std::string what =
          std::to_string(piece) + (records ? " as records" : " formatted");
      EXPECT_GE(given, RecordWriter::kBlockSize) << what;
      EXPECT_LT(given - piece, RecordWriter::kBlockSize) << what;
      EXPECT_FALSE(writer.flush());
      std::fclose(file);
    }
  }
}

}  // namespace
