// Runs of the built program: console bytes in, console bytes, exit status
// and every file left behind out.
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// The worked example of the explanation pages, as an input table: the header
// line, the reference orbit H11862 and nine orbits, with VG and a columns.
const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
const std::string kExampleInput = crlf_lines({
    kHeader,
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
    "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5",
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1",
    "QZNP07 19890504 184614 337.3  -1.3  .2 66.2 1.23 0.978 0.575  97.5  44.4 163.9",
    "QZNP08 19890504 184935 337.1  -1.7  .2 66.3 1.24 0.961 0.576  97.2  44.4 164.4",
    "QZNP09 19890504 192237 250.1 -10.1  .0 40.0 9.83 0.988 0.118 321.0  44.4  39.4",
    "QZNP0A 19890504 192637 338.0  -1.7  .4 66.4 4.79 0.892 0.518  88.2  44.5 164.6",
    "QZNP0B 19890504 193400 337.2  -1.5  .3 66.5 6.51 0.915 0.553  93.2  44.5 163.8",
    "QZNP0C 19890504 194509 337.2  -1.5  .1 66.6 8.48 0.934 0.560  94.6  44.5 164.0",
    "QZNP0D 19890504 200504 336.6  -1.4  .4 66.7 5.13 0.891 0.559  93.1  44.5 163.4",
});
// What the explanation pages list for it, and the label line after the
// reference.
const std::string kExampleOutput = crlf_lines({
    kHeader,
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
    "                                         D    D'",  // 48 bytes
    "QZNP05 19890502 185906 221.5 -30.1  .1 2.73 1.00 0.899 0.458  98.8 222.5  14.5",
    "QZNP06 19890504 183518 336.4  -1.2  .1 0.05 0.03 0.958 0.590  98.7  44.4 163.1",
    "QZNP07 19890504 184614 337.3  -1.3  .2 0.03 0.02 0.978 0.575  97.5  44.4 163.9",
    "QZNP08 19890504 184935 337.1  -1.7  .2 0.03 0.02 0.961 0.576  97.2  44.4 164.4",
    "QZNP09 19890504 192237 250.1 -10.1  .0 2.56 1.03 0.988 0.118 321.0  44.4  39.4",
    "QZNP0A 19890504 192637 338.0  -1.7  .4 0.16 0.07 0.892 0.518  88.2  44.5 164.6",
    "QZNP0B 19890504 193400 337.2  -1.5  .3 0.07 0.03 0.915 0.553  93.2  44.5 163.8",
    "QZNP0C 19890504 194509 337.2  -1.5  .1 0.04 0.02 0.934 0.560  94.6  44.5 164.0",
    "QZNP0D 19890504 200504 336.6  -1.4  .4 0.09 0.04 0.891 0.559  93.1  44.5 163.4",
});

TEST(EndToEnd, WorkedExampleOfTheExplanationPages) {
  TempDir dir;
  write_file(dir.file("eta.txt"), kExampleInput);
  const ProgramRun run = run_program(dir.path(), "eta.txt\r\n\r\n");
  EXPECT_EQ(std::string(kPromptBytes) + kPromptBytes, run.console);
  EXPECT_EQ(0, run.exit_status);
  const auto files = files_in(dir.path());
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ(kExampleInput, files.at("eta.txt"));
  EXPECT_EQ(kExampleOutput, files.at("eta.DCR"));
}

}  // namespace
