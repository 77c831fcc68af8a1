#include "table/record_ranges.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// The records of the table as RecordReader reads them, each as its 89
// bytes.
std::vector<std::string> read_records(const std::string& table) {
  std::FILE* file = file_holding(table);
  RecordReader reader(file);
  std::vector<std::string> records;
  LineBuffer line;
  while (reader.read(line)) records.emplace_back(line.data(), line.size());
  std::fclose(file);
  return records;
}

// The records of every range of the table, in order, each as its 89 bytes;
// read from a file (by positions, the ranges backwards to show that none
// needs another) or from a memory stream (in order).
std::vector<std::string> range_records(const std::string& table,
                                       std::size_t range_bytes,
                                       bool from_file) {
  std::FILE* file =
      from_file ? file_holding(table)
      : table.empty()
          ? std::fopen("/dev/null", "rb")
          : fmemopen(const_cast<char*>(table.data()), table.size(), "rb");
  RangeReader reader(file, range_bytes);
  EXPECT_EQ(from_file, reader.any_order());
  std::vector<char> memory(reader.buffer_size());
  // Range by range until one says the data ends in it.
  std::vector<std::vector<std::string>> ranges;
  for (std::uint64_t k = 0;; ++k) {
    RecordRange range(memory.data(), memory.size());
    const bool more = reader.read(k, &range);
    ranges.emplace_back();
    RecordSplitter::Record record;
    for (std::size_t at = range.first(); range.next(&at, &record);) {
      LineBuffer line;
      range.fill(record, line);
      ranges.back().emplace_back(line.data(), line.size());
    }
    if (!more) break;
  }
  if (from_file) {
    // Once more, the last range first.
    for (std::uint64_t k = ranges.size(); k-- > 0;) {
      RecordRange range(memory.data(), memory.size());
      (void)reader.read(k, &range);
      std::vector<std::string> again;
      RecordSplitter::Record record;
      for (std::size_t at = range.first(); range.next(&at, &record);) {
        LineBuffer line;
        range.fill(record, line);
        again.emplace_back(line.data(), line.size());
      }
      EXPECT_EQ(ranges[k], again) << "range " << k << " read again";
    }
  }
  std::fclose(file);
  std::vector<std::string> records;
  for (const auto& r : ranges) records.insert(records.end(), r.begin(), r.end());
  return records;
}

TEST(RangeReader, RecordsOfAllRangesAreTheReadersRecords) {
  const std::string long_line(300, 'w');
  const std::string tables[] = {
      "",
      "a\r\nb\r\n",
      "a\nb",                      // no line end at the end
      "a\r\n\r\n\nb\r\n",          // empty records
      "a\rb\r\nc\r\r\n",           // a CR that is data
      "a\r\nb\r",                  // a lone CR at the very end
      "\r",
      // Ctrl-Z inside a record
      std::string("a\r\nb\x1a") + "c\r\nd\r\n",
      "a\r\n\x1a\r\nb\r\n",        // Ctrl-Z after a line end
      "a\r\x1a\nb",                // Ctrl-Z between CR and LF
      std::string("\x1a") + "a\r\n",
      std::string(88, 'x') + "\r\n" + std::string(89, 'y') + "\r\n" +
          std::string(90, 'z') + "\r\n" + std::string(89, 'c') + "\r\r\n" +
          long_line + "\r\n" + long_line + "\n" + long_line,
      std::string(89, 'q') + "\r",  // 89 bytes and a CR at the end
      // A CR as the 89th byte, the 90th: data of a longer record.
      std::string(88, 'd') + "\rmore\r\n" + std::string(89, 'e') + "\rx\n",
      std::string(90, 'q') + "\r\n" + long_line + "\x1a" + "tail\r\n",
  };
  for (const std::string& table : tables) {
    const std::vector<std::string> expected = read_records(table);
    for (std::size_t bytes = 1; bytes <= table.size() + 2; ++bytes) {
      for (const bool from_file : {true, false}) {
        EXPECT_EQ(expected, range_records(table, bytes, from_file))
            << testing::PrintToString(table) << " in ranges of " << bytes
            << (from_file ? " from a file" : " from a stream");
      }
    }
  }
}

}  // namespace
