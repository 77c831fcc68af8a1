// JPL's list of comet elements (Solar System Dynamics, ELEMENTS.COMET):
// fixed columns, whose spans the dashes of the second line mark.
//
//   Num  Name                                     Epoch      q           e        i         w        Node          Tp       Ref
//   ------------------------------------------- ------- ----------- ---------- --------- --------- --------- -------------- ------------
//     1P/Halley                                   49400  0.58597811 0.96714291 162.26269 111.33249  58.42008 19860205.89532 JPL J863/77
//
// The first span holds the designation and name; q, e, i, w (ω) and Node
// (Ω) are found by the names above their spans (J2000 ecliptic).
//
// One line per comet, for the parents of a two-file run:
//   - ID (six characters) from the designation:
//       numbered comets: the number, the type letter and the fragment
//       letters, zero-padded on the left: 1P/Halley -> 00001P,
//       109P/Swift-Tuttle -> 00109P, 73P/Schwassmann-Wachmann 3-B -> 0073PB;
//       the last six characters when longer
//     provisional designations: the type letter, the year's last two digits,
//       the half-month letters, the order number zero-padded to fill six
//       characters, and the fragment letters: C/1861 G1 (Thatcher) ->
//       C61G01, C/1882 R1-A -> C82R1A; the first six characters when longer
//       (C/2014 UN271 -> C14UN2)
//     anything else: the first six characters of the name without blanks
//   - date and UT: the moment in the chosen year at which the Earth passes
//     a node of the orbit: the Sun's longitude is Ω at the descending node
//     and Ω + 180° at the ascending node. Of the two, the node whose distance
//     from the Sun, q(1 + e)/(1 ± e cos ω) (+ ascending, - descending), lies
//     nearer the Earth's distance that day; a node that does not exist (e >=
//     1 and a denominator <= 0) is not taken
//   - no radiant, SD, VG or a
#ifndef DCR_CATALOGUE_JPL_READER_H_
#define DCR_CATALOGUE_JPL_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"

// The six-character ID of a comet designation (see above).
std::string comet_id(std::string_view designation);

// The moment at which the Earth passes the node of the orbit nearer to it,
// in `year`, as a Julian Day.
//   q (AU), e; arg_peri (ω) and node (Ω) in degrees, J2000 ecliptic
double node_passage(int year, double q, double e, double arg_peri,
                    double node);

class JplReader {
 public:
  explicit JplReader(int year) : year_(year) {}

  // Takes one line of the file.
  //   out   gets the outcome of a line after the two header lines
  // Notes:
  //   1) Every line is Malformed when the first two lines are not names over
  //      a line of dashes with the spans q, e, i, w and Node.
  void feed(std::string_view line, long line_number,
            std::vector<ReadOutcome>* out);

  // True once the two header lines have been read.
  bool recognised() const { return recognised_; }

 private:
  struct Span {
    std::size_t begin = 0, length = 0;
  };

  void read_header(std::string_view ruler);
  void read_row(std::string_view line, ReadOutcome* outcome) const;

  int year_;
  int header_lines_ = 0;  // of the two
  std::string names_;
  bool recognised_ = false;
  Span name_, q_, e_, incl_, arg_peri_, node_;
};

#endif  // DCR_CATALOGUE_JPL_READER_H_
