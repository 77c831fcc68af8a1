/*
 * Tests the line rules end to end: each case builds a table as records, runs it through annotate,
 * and compares the records written and the console text with what the rules call for. The cases
 * cover trimming, generated headers, label lines, the values and labels of each directive's mode,
 * progress lines, and the line where a run stops. The fixtures are fixed-column lines. In the
 * default mode the compared line gives 2.73 and 1.00 against the reference. over() places text at
 * the 1-based columns the table's comments use. The last test passes its own ProcessorState to
 * check the fields that outlast a run.
 */
#include "matching/process_line.h"

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

const std::string kHeader =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";
const std::string kReference =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const std::string kCompared =
    "QZNP05 19890502 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5";
const std::string kElementLabels =
    "   e     q     \x83\xd6    \x83\xb6     i";

// text with `put` written over it from 1-based column `column`.
std::string over(std::string text, int column, const std::string& put) {
  // Columns count from 1, so column 40 is index 39. Replacing put.size() bytes keeps the length as
  // long as the text reaches that far.
  text.replace(std::size_t(column - 1), put.size(), put);
  return text;
}

std::string label_line(const std::string& first, const std::string& second) {
  // 48 blanks with the first label at 40-43 and the second at 45-48, the shape write_records_after
  // writes.
  return over(over(std::string(48, ' '), 40, first), 45, second);
}

TEST(LineProcessor, EmptyInputGivesEmptyOutput) {
  const Annotation a = annotate("");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ("", a.output);
  EXPECT_EQ("", a.console);
}

// LF alone and CR LF both end a record. Only trailing blanks go, so "  \t  " keeps its tab. The
// last record has 104 bytes, cut to the 89 kept ("last" plus 85).
TEST(LineProcessor, TableWithoutOrbitsIsCopiedTrimmed) {
  const Annotation a =
      annotate("title   \r\n\r\n  \t  \nlast" + std::string(100, 'x'));
  EXPECT_EQ(crlf_lines({"title", "", "  \t", "last" + std::string(85, 'x')}),
            a.output);
}

// Each mode on: directive, reference, a header below it, a comparison.
TEST(LineProcessor, DirectiveModes) {
  // blanks41 plus "D " ends at column 43, and the second label ends at 48. Followed by the 29
  // bytes of kElementLabels, that makes the 77-byte generated header.
  const std::string blanks41(41, ' ');
  const struct {
    std::string directive;
    std::string generated;          // generated header before the reference
    std::string label;              // the 48-byte label line
    std::string first, second;      // header relabelled at 40-43, 45-48
    std::string value1, value2;     // comparison values at 40-43, 45-48
  } cases[] = {
      {"ZEMLO", blanks41 + "D " + "   D'" + kElementLabels,
       label_line("  D ", "  D'"), "  D ", "  D'", "2.73", "1.00"},
      {"ZEMLO=D", std::string(43, ' ') + "   D " + kElementLabels,
       label_line("  D ", "    "), "", "  D ", "2.73", ""},
      {"ZEMLO=D'", std::string(43, ' ') + "   D'" + kElementLabels,
       label_line("  D'", "    "), "", "  D'", "1.00", ""},
      {"ZEMLO=D'10", blanks41 + "D " + " D'10" + kElementLabels,
       label_line("  D ", "D'10"), "  D ", "D'10", "2.73", "3.14"},
      {"ZEMLO=S", blanks41 + "D " + "   S " + kElementLabels,
       label_line("  D ", "  S "), "  D ", "  S ", "2.73", "1.87"},
  };
  // No header stands above the reference, so each case expects the generated header before it. A
  // label line follows the reference and also the header below it.
  for (const auto& c : cases) {
    const Annotation a =
        annotate(crlf_lines({c.directive, kReference, kHeader, kCompared}));
    std::string header = kHeader, compared = kCompared;
    // A one-criterion mode leaves columns 40-43 of the relabelled header as they were, but 45-48
    // always takes the mode's label.
    if (!c.first.empty()) header = over(header, 40, c.first);
    header = over(header, 45, c.second);
    compared = over(compared, 40, c.value1);
    // A one-criterion mode writes only columns 40-43 of the compared line; its 45-48 keep their
    // bytes.
    if (!c.value2.empty()) compared = over(compared, 45, c.value2);
    EXPECT_EQ(crlf_lines({c.directive, c.generated, kReference, c.label,
                          header, c.label, compared}),
              a.output)
        << c.directive;
  }
}

TEST(LineProcessor, GeneratedHeaderOnlyWithoutAHeaderAbove) {
  const std::string generated =
      std::string(41, ' ') + "D " + "   D'" + kElementLabels;
  EXPECT_EQ(77u, generated.size());
  // "text" is no header, so the first reference still gets the generated header.
  const Annotation text_first = annotate(crlf_lines({"text", kReference}));
  EXPECT_EQ(crlf_lines({"text", generated, kReference,
                        label_line("  D ", "  D'")}),
            text_first.output);
  // A header above the first reference: no generated header, and a later
  // section gets none either.
  const Annotation with_header =
      annotate(crlf_lines({kHeader, kReference, "ZEMLO", kReference}));
  // The header above the first reference holds for the whole run, so the reference after ZEMLO
  // gets no generated header either.
  EXPECT_EQ(crlf_lines({kHeader, kReference, label_line("  D ", "  D'"),
                        "ZEMLO", kReference, label_line("  D ", "  D'")}),
            with_header.output);
}

TEST(LineProcessor, LabelLineFollowsEveryLineWhileTheReferenceIsLast) {
  const std::string label = label_line("  D ", "  D'");
  const Annotation a =
      annotate(crlf_lines({kHeader, kReference, "", "note", kCompared, ""}));
  // The label line follows the reference and each line after it, the blank and "note" included,
  // until a comparison line takes the values instead.
  EXPECT_EQ(crlf_lines({kHeader, kReference, label, "", label, "note", label,
                        over(over(kCompared, 40, "2.73"), 45, "1.00"), ""}),
            a.output);
}

TEST(LineProcessor, ProgressLineEveryFiftyReferences) {
  std::string table;
  for (int k = 1; k <= 100; ++k) {
    char id[8];
    std::snprintf(id, sizeof id, "R%05d", k);
    // Each ZEMLO starts a new section, so all 100 orbit lines are references, with IDs R00001 to
    // R00100 in columns 1-6.
    table += "ZEMLO\r\n" + over(kReference, 1, id) + "\r\n";
  }
  const Annotation a = annotate(table);
  // 親ﾌｧｲﾙ進捗 CID1=
  const std::string start = "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=";
  // Only the 50th and 100th references write a line; the counts are right-aligned in 3 columns, so
  // 50 becomes " 50".
  EXPECT_EQ(start + "R00050 NOYA= 50\r\n" + start + "R00100 NOYA=100\r\n",
            a.console);
}

TEST(LineProcessor, UnreadableElementStopsAtThatLine) {
  // Columns 61-66 hold an element field of the compared line; "  x8.8" makes it unreadable.
  const std::string bad = over(kCompared, 61, "  x8.8");
  const Annotation a =
      annotate(crlf_lines({kHeader, kReference, kCompared, bad, kCompared}));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(FailureKind::ElementUnreadable, a.failure.kind);
  EXPECT_EQ(FailureWhere::SingleFileRun, a.failure.where);
  // The run stops at the bad line: the comparison before it is written with its values, and
  // nothing from the bad line on is written.
  EXPECT_EQ(crlf_lines({kHeader, kReference, label_line("  D ", "  D'"),
                        over(over(kCompared, 40, "2.73"), 45, "1.00")}),
            a.output);
}

TEST(LineProcessor, UnreadableDatesNeverStopTheRun) {
  const Annotation a = annotate(crlf_lines(
      {kHeader, over(kReference, 12, "xx"), over(kCompared, 14, "?")}));
  EXPECT_TRUE(a.ok);
}

TEST(LineProcessor, KeptFieldsSurviveTheReset) {
  ProcessorState state;
  ASSERT_TRUE(annotate(crlf_lines({kReference, kCompared}), &state).ok);
  EXPECT_EQ(5, state.reference_month);
  // Month 5 comes from "05". 123 = 31 + 28 + 31 + 30 + 3, the day of the year of 3 May in 1954,
  // which is not a leap year.
  EXPECT_EQ(123, state.reference_day);  // 3 May
  EXPECT_EQ("H11862", std::string(state.reference_id.data(), 6));
  // A reference with an unreadable date keeps the earlier day and month.
  ASSERT_TRUE(annotate(crlf_lines({over(kReference, 12, "xx")}), &state).ok);
  EXPECT_EQ(5, state.reference_month);
  EXPECT_EQ(123, state.reference_day);
  EXPECT_EQ(123, state.line_day);
  // reference_count is 1, so the run's count started again while the kept month and day did not.
  EXPECT_EQ(1, state.reference_count);
}

}  // namespace
