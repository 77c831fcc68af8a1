#include "catalogue/catalogue_reader.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/field_text.h"
#include "catalogue/sun_position.h"
#include "catalogue/table_line.h"

namespace {

struct Read {
  std::vector<ReadOutcome> outcomes;
  bool recognised = false;
};

// Feeds the lines of the text to a reader of the format, as one file.
Read read_text(CatalogueFormat format, std::string_view text,
               const MdcChoice& choice = {}) {
  CatalogueReader reader(format, choice);
  Read read;
  long number = 0;
  for (const std::string_view line : split_fields(text, '\n'))
    reader.feed(line, ++number, &read.outcomes);
  reader.finish(&read.outcomes);
  read.recognised = reader.recognised();
  return read;
}

// The table line of an outcome, or "skipped: <reason>".
std::string line_of(const ReadOutcome& outcome) {
  if (!outcome.ok)
    return "skipped: " + std::to_string(int(outcome.reason));
  std::string line;
  if (!format_orbit_line(outcome.record, &line)) return "does not fit";
  return line;
}

std::string skipped(SkipReason reason) {
  return "skipped: " + std::to_string(int(reason));
}

// --- GMN

// A summary with the sample's fields in another order, some left out.
const std::string kGmnHeader =
    "# Summary generated on 2022-03-17 05:57:45.815994 UTC\n"
    "#  Unique trajectory;        Beginning          ;   IAU;    node   ;"
    "      e    ;   +/-  ;    Vgeo  ;   DECgeo ;   +/-  ;   RAgeo  ;   +/-  ;"
    "       a    ;      q    ;      i    ;    peri   \n"
    "#      identifier   ;         UTC Time          ;  code;     deg   ;"
    "           ;  sigma ;    km/s  ;    deg   ;  sigma ;    deg   ;  sigma ;"
    "      AU    ;     AU    ;    deg    ;     deg   \n"
    "# ------------------; --------------------------; -----; ----------;"
    " ----------; -------; ---------; ---------; -------; ---------; -------;"
    " -----------; ----------; ----------; ----------\n";

std::string gmn_row(std::string_view a, std::string_view e,
                    std::string_view time = "2018-12-10 03:07:53.127669") {
  return "20181210030753_Pprt1; " + std::string(time) +
         ";  GEM; 257.736346;  " + std::string(e) +
         ";  0.0100;  32.66857; +31.19898;  0.5478; 110.07317;  0.7213;  " +
         std::string(a) + ";   0.133997;  19.503093; 327.272906\n";
}

TEST(GmnReader, FindsItsFieldsByName) {
  const Read read = read_text(CatalogueFormat::Gmn,
                              kGmnHeader + gmn_row("1.151537", "0.883638"));
  ASSERT_TRUE(read.recognised);
  ASSERT_EQ(1u, read.outcomes.size());
  // SD = sqrt((0.7213 cos 31.19898)^2 + 0.5478^2) = 0.8196...
  EXPECT_EQ(
      "GPprt1 20181210 030753 110.1  31.2  .8 32.7 1.15 0.884 0.134 327.3 "
      "257.7  19.5",
      line_of(read.outcomes[0]));
  EXPECT_EQ("20181210030753_Pprt1", read.outcomes[0].record.source_id);
  EXPECT_EQ(5, read.outcomes[0].line);  // after the four header lines
}

TEST(GmnReader, MissingValuesAndBadRows) {
  const struct {
    std::string row;
    std::string line;
  } cases[] = {
      // a missing a is "-"; a missing element skips the row
      {gmn_row("None", "0.883638"),
       "GPprt1 20181210 030753 110.1  31.2  .8 32.7    - 0.884 0.134 327.3 "
       "257.7  19.5"},
      {gmn_row("nan", "0.883638").substr(0, 60), skipped(SkipReason::Malformed)},
      {gmn_row("1.15", "nan"), skipped(SkipReason::Missing)},
      {gmn_row("1.15", "..."), skipped(SkipReason::Missing)},
      {gmn_row("1.15", "0.88x"), skipped(SkipReason::NotANumber)},
      {gmn_row("1.15", "0.88", "2018-12-10"), skipped(SkipReason::NotANumber)},
      {gmn_row("1.15", "0.88", "2018-12-32 03:07:53"),
       skipped(SkipReason::NotANumber)},
      {gmn_row("1.15", "0.88", ""), skipped(SkipReason::Missing)},
      {gmn_row("1.15", "12.5"), "does not fit"},  // e of 10 or more
  };
  for (const auto& c : cases) {
    const Read read = read_text(CatalogueFormat::Gmn, kGmnHeader + c.row);
    ASSERT_EQ(1u, read.outcomes.size()) << c.row;
    EXPECT_EQ(c.line, line_of(read.outcomes[0])) << c.row;
  }
}

TEST(GmnReader, WantsEveryFieldInItsHeader) {
  // without "node" the header is not the one of the summaries
  std::string header = kGmnHeader;
  header.replace(header.find("   node   "), 10, "   nodus  ");
  const Read read =
      read_text(CatalogueFormat::Gmn, header + gmn_row("1.15", "0.88"));
  EXPECT_FALSE(read.recognised);
  ASSERT_EQ(1u, read.outcomes.size());
  EXPECT_EQ(skipped(SkipReason::Malformed), line_of(read.outcomes[0]));
  // a row before the header cannot be read either
  const Read early = read_text(CatalogueFormat::Gmn,
                               gmn_row("1.15", "0.88") + kGmnHeader);
  EXPECT_TRUE(early.recognised);
  EXPECT_EQ(skipped(SkipReason::Malformed), line_of(early.outcomes[0]));
}

// --- CAMS

TEST(CamsReader, ReadsTheColumnsByName) {
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      // the sample's columns; a = 999 marks a hyperbolic orbit
      {"CAMS v1.3,Date,Time (UT),Max Mv (mag),F-skew,Sol long,q,1/a,a,e,i,w,Node\n"
       "6184,4/11/2011,10:36:20.82,1.6,0.38,21.04976,0.88770,0.051,19.649,"
       "0.95482,80.00,219.97,21.049\n",
       "C06184 20110411 103620     -     -   -    - 19.6 0.955 0.888 220.0  "
       "21.0  80.0"},
      {"CAMS v1.3,Date,Time (UT),Max Mv (mag),F-skew,Sol long,q,1/a,a,e,i,w,Node\n"
       "6220,4/22/2011,7:53:21.50,2.0,0.5,31.7,0.92110,-0.001,999.000,1.02500,"
       "78.30,213.30,31.700\n",
       "C06220 20110422 075321     -     -   -    -    - 1.025 0.921 213.3  "
       "31.7  78.3"},
      // another export: other names, other order, a radiant and a velocity
      {"cams,MaxMv (mag),Node,w,i,e,a,q,Time (UT),Date,RAgeo,+/-,DECgeo,+/-,"
       "Vg (km/s)\n"
       "123456,1.6,21.049,219.97,80.00,0.95482,19.649,0.88770,10:36:20,"
       "\"4/11/2011\",272.2,0.3,32.6,0.4,46.6\n",
       "C23456 20110411 103620 272.2  32.6  .5 46.6 19.6 0.955 0.888 220.0  "
       "21.0  80.0"},
  };
  for (const auto& c : cases) {
    const Read read = read_text(CatalogueFormat::Cams, c.text);
    ASSERT_TRUE(read.recognised) << c.text;
    ASSERT_EQ(1u, read.outcomes.size()) << c.text;
    EXPECT_EQ(c.line, line_of(read.outcomes[0])) << c.text;
  }
}

TEST(CamsReader, BadRowsAndForeignHeaders) {
  const std::string header = "CAMS,Date,Time (UT),q,e,i,w,Node\n";
  const struct {
    std::string row;
    SkipReason reason;
  } cases[] = {
      {"1,13/1/2011,10:36:20,0.9,0.9,80,220,21", SkipReason::NotANumber},
      {"1,4/11/2011,10:36,0.9,0.9,80,220,21", SkipReason::NotANumber},
      {"1,4/11/2011,10:36:20,,0.9,80,220,21", SkipReason::Missing},
      {",4/11/2011,10:36:20,0.9,0.9,80,220,21", SkipReason::Missing},
      {"-1,4/11/2011,10:36:20,0.9,0.9,80,220,21", SkipReason::NotANumber},
      {"1,\"4/11/2011,10:36:20,0.9,0.9,80,220,21", SkipReason::Malformed},
      {"1,4/11/2011,10:36:20,0.9,0.9,80,220", SkipReason::Malformed},
  };
  for (const auto& c : cases) {
    const Read read = read_text(CatalogueFormat::Cams, header + c.row);
    ASSERT_EQ(1u, read.outcomes.size()) << c.row;
    EXPECT_EQ(skipped(c.reason), line_of(read.outcomes[0])) << c.row;
  }
  // no CAMS column first, or a column missing
  EXPECT_FALSE(read_text(CatalogueFormat::Cams,
                         "Ref,Date,Time (UT),q,e,i,w,Node\n").recognised);
  EXPECT_FALSE(
      read_text(CatalogueFormat::Cams, "CAMS,Date,Time (UT),q,e,i,w\n")
          .recognised);
}

// --- IAU MDC

// A row of streamfulldata.csv: IAUNo, AdNo, code, status, LaSun, a, q, e,
// peri and N as given, the rest filled in.
std::string mdc_row(int iau, int adno, std::string_view code, int status,
                    std::string_view la_sun, std::string_view a,
                    std::string_view q, std::string_view e,
                    std::string_view peri, std::string_view members) {
  return "19|" + std::to_string(iau) + "|" + std::to_string(adno) + "|" +
         std::string(code) + "|Geminids        | annual |" +
         std::to_string(status) + "|" + std::string(la_sun) +
         "|113.2  |32.5   |1.02|-0.15|34.58  |" + std::string(a) + "|" +
         std::string(q) + "|" + std::string(e) + "|" + std::string(peri) +
         "|261.49 |24.02  |" + std::string(members) +
         "|0|0|3200 Phaethon|  |    |1) ref\n";
}

// The AdNo of each line written, and the skip reasons of the others in
// the order of their rows.
std::string mdc_choice(const Read& read) {
  std::string result;
  for (const ReadOutcome& o : read.outcomes) {
    if (o.ok)
      result += "line " + std::to_string(o.line) + " ";
    else
      result += skipped(o.reason) + " (line " + std::to_string(o.line) + ") ";
  }
  return result;
}

TEST(MdcReader, TakesTheCompleteSolutionWithTheMostMembers) {
  const std::string rows =
      mdc_row(4, 0, "GEM", 1, "262.1", "1.372", "0.1410", "     ", "324.42", "221") +
      mdc_row(4, 1, "GEM", 1, "261.6", "     ", "0.141", "0.898", "324.2", "51") +
      mdc_row(4, 2, "GEM", 1, "262.0", "1.36", "0.14", "0.897", "     ", "900") +
      mdc_row(4, 3, "GEM", 1, "262.2", "1.36", "(0.14)", "0.897", "324.0", "800") +
      mdc_row(4, 4, "GEM", 1, "262.2", "Inf.", "0.14", "     ", "324.0", "700") +
      mdc_row(4, 5, "GEM", 1, "262.2", "1.36", "0.14", "0.897", "324.0", "221") +
      mdc_row(5, 0, "SDA", 0, "125.0", "2.38", "0.065", "0.973", "153.9", "9");
  EXPECT_EQ(
      // AdNo 0 (N 221, e = 1 - q/a) before AdNo 5 (N 221 too, a higher AdNo)
      "skipped: 5 (line 3) skipped: 5 (line 4) skipped: 5 (line 5) "
      "skipped: 4 (line 7) line 1 skipped: 6 (line 2) skipped: 6 (line 6) ",
      mdc_choice(read_text(CatalogueFormat::Mdc, rows)));

  const Read read = read_text(CatalogueFormat::Mdc, rows);
  const ReadOutcome& gem = read.outcomes[4];
  // e = 1 - 0.1410/1.372 = 0.89723...
  EXPECT_EQ("004GEM 20001213 ", line_of(gem).substr(0, 16));
  EXPECT_EQ(" 113.2  32.5   - 34.6 1.37 0.897 0.141 324.4 261.5  24.0",
            line_of(gem).substr(22));
  EXPECT_EQ("19", gem.record.source_id);
}

TEST(MdcReader, ChoicesOfStatusAndSolution) {
  const std::string rows =
      mdc_row(4, 0, "GEM", 1, "262.1", "1.372", "0.1410", "     ", "324.42", "221") +
      mdc_row(4, 1, "GEM", 1, "261.6", "     ", "0.141", "0.898", "324.2", "") +
      mdc_row(1005, 0, "SDA", 0, "125.0", "2.38", "0.065", "0.973", "153.9", "9");
  MdcChoice all_statuses, all_solutions, adno_1, adno_7;
  all_statuses.all_statuses = true;
  all_solutions.all_solutions = true;
  adno_1.adno = 1;
  adno_7.adno = 7;
  const struct {
    MdcChoice choice;
    std::string lines;
  } cases[] = {
      {all_statuses, "line 1 line 3 skipped: 6 (line 2) "},
      {all_solutions, "skipped: 4 (line 3) line 1 line 2 "},
      {adno_1, "skipped: 4 (line 3) line 2 skipped: 6 (line 1) "},
      {adno_7, "skipped: 4 (line 3) skipped: 6 (line 1) skipped: 6 (line 2) "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.lines, mdc_choice(read_text(CatalogueFormat::Mdc, rows, c.choice)));
  // the IAU number's last three digits, and the year asked for
  MdcChoice in_2018 = all_statuses;
  in_2018.year = 2018;
  const Read all = read_text(CatalogueFormat::Mdc, rows, in_2018);
  EXPECT_EQ("005SDA 201807", line_of(all.outcomes[1]).substr(0, 13));
}

TEST(MdcReader, ReadsTheQuotedFormOfTheDistribution) {
  const std::string text =
      ":IAU Meteor Data Center. List of all meteor showers.\n"
      ":  LP    IAUNo   AdNo  Code\n"
      "+234567890123456789\n"
      "\"00019\"|\"00004\"|\"000\"|\"GEM\"|\"Geminids    \"|\" annual \"|\" 1\"|"
      "\"262.1  \"|\"113.2  \"|\"32.5   \"|\"1.02   \"|\"-0.15  \"|\"34.58  \"|"
      "\"1.372  \"|\"0.1410 \"|\"       \"|\"324.42 \"|\"261.49 \"|\"24.02  \"|"
      "\"00221\"|\"00000\"|\"00\"|\"3200 Phaethon\"|\"  \"|\"    \"|\"1) ref\"|"
      "\"LT\"|\"SD\"\n";
  const Read quoted = read_text(CatalogueFormat::Mdc, text);
  const Read plain = read_text(
      CatalogueFormat::Mdc,
      mdc_row(4, 0, "GEM", 1, "262.1", "1.372", "0.1410", "     ", "324.42", "221"));
  ASSERT_TRUE(quoted.recognised);
  ASSERT_EQ(1u, quoted.outcomes.size());
  EXPECT_EQ(line_of(plain.outcomes[0]), line_of(quoted.outcomes[0]));
  // 27 quoted fields, or 25 plain ones, are no rows of the list
  std::string short_row = text.substr(text.find("\"00019\""));
  short_row.erase(short_row.rfind("|\"SD\""));
  EXPECT_FALSE(read_text(CatalogueFormat::Mdc, short_row).recognised);
  std::string plain_short = mdc_row(4, 0, "GEM", 1, "1", "1", "1", "1", "1", "1");
  plain_short.erase(plain_short.rfind('|'));
  EXPECT_FALSE(read_text(CatalogueFormat::Mdc, plain_short).recognised);
}

// --- JPL

TEST(CometId, SixCharactersFromTheDesignation) {
  const struct {
    const char* designation;
    const char* id;
  } cases[] = {
      {"1P/Halley", "00001P"},
      {"109P/Swift-Tuttle", "00109P"},
      {"3D/Biela", "00003D"},
      {"73P/Schwassmann-Wachmann 3-B", "0073PB"},
      {"205P/Giacobini-A", "0205PA"},
      {"11P/Tempel-Swift-LINEAR", "00011P"},  // LINEAR is a name, no fragment
      {"C/1861 G1 (Thatcher)", "C61G01"},
      {"C/1882 R1-A (Great September comet)", "C82R1A"},
      {"P/2010 A2 (LINEAR)", "P10A02"},
      {"C/1942 EA (Vaisala)", "C42EA0"},
      {"C/2014 UN271 (Bernardinelli-Bernstein)", "C14UN2"},
      {"C/-146 P1", "C46P01"},
      {"C/240 V1", "C40V01"},
      {"3200 Phaethon", "3200Ph"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.id, comet_id(c.designation)) << c.designation;
}

TEST(NodePassage, TakesTheNodeNearerTheEarth) {
  // the Sun's longitude at the passage: Ω at the descending node, Ω + 180°
  // at the ascending one
  const struct {
    const char* comet;
    double q, e, arg_peri, node;
    double sun_longitude;
  } cases[] = {
      // descending node at 0.85 AU, ascending at 1.78 AU
      {"1P/Halley", 0.58597811, 0.96714291, 111.33249, 58.42008, 58.42008},
      // ascending node at 1.1 AU, descending at 4.9 AU
      {"26P/Grigg-Skjellerup", 1.11, 0.6336, 1.7, 211.6, 31.6},
      // e >= 1: with ω = 0 only the ascending node exists (1 - e cos ω < 0)
      {"hyperbolic", 1.0, 1.5, 0.0, 100.0, 280.0},
  };
  for (const auto& c : cases) {
    const double moment = node_passage(2000, c.q, c.e, c.arg_peri, c.node);
    EXPECT_NEAR(c.sun_longitude, sun_position(moment).longitude, 1e-6)
        << c.comet;
    EXPECT_EQ(2000, moment_of(moment).year) << c.comet;
  }
}

const std::string kJplHeader =
    "Num  Name                                     Epoch      q           e  "
    "      i         w        Node          Tp       Ref\n"
    "------------------------------------------- ------- ----------- "
    "---------- --------- --------- --------- -------------- ------------\n";

TEST(JplReader, ReadsTheSpansUnderTheDashes) {
  const Read read = read_text(
      CatalogueFormat::Jpl,
      kJplHeader +
          "  1P/Halley                                   49400  0.58597811 "
          "0.96714291 162.26269 111.33249  58.42008 19860205.89532 JPL J863/77\n"
          "  2P/Encke                                    57296  0.33594951  "
          "         11.78142 186.54728 334.56778 20170310.03668 JPL K204/19\n");
  ASSERT_TRUE(read.recognised);
  ASSERT_EQ(2u, read.outcomes.size());
  EXPECT_EQ(
      "00001P 20000519 021447     -     -   -    -    - 0.967 0.586 111.3  "
      "58.4 162.3",
      line_of(read.outcomes[0]));
  EXPECT_EQ("1P/Halley", read.outcomes[0].record.source_id);
  EXPECT_EQ(skipped(SkipReason::Missing), line_of(read.outcomes[1]));
  // names without the dashes under them are no JPL list
  EXPECT_FALSE(read_text(CatalogueFormat::Jpl,
                         kJplHeader.substr(0, kJplHeader.find('\n') + 1))
                   .recognised);
  std::string no_node = kJplHeader;
  no_node.replace(no_node.find("Node"), 4, "Knot");
  EXPECT_FALSE(read_text(CatalogueFormat::Jpl, no_node).recognised);
}

}  // namespace
