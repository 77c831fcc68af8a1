// The IAU Meteor Data Center's list of meteor showers, one row per solution
// (a set of parameters of a shower from one study), in either of its forms:
//
//   streamfulldata.csv: 26 fields separated by "|", blank-padded, no header
//     4|1|3|CAP|alpha Capricornids   | annual |1|129|308.4|-9.6|0.9|0.3|22.8|2.53|0.59|0.77|269|127.7|7|21|0|0|...
//   the MDC's own distribution: ":" comment lines, a ruler "+2345...", and
//   rows of 28 quoted fields (the same 26, then LT and SD)
//     "00004"|"00001"|"003"|"CAP"|"alpha Capricornids   "|" annual "|" 1"|"129    "|...
//
// Fields: LP, IAUNo, AdNo, Code, name, activity, status, LaSun, Ra, De, dRa,
// dDe, Vg, a, q, e, peri, node, inc, N, Group, CG, Parent, Remarks, OTe, Ref.
//
// One line per shower (IAUNo and Code), for the parents of a two-file run:
//   - of the established showers (status 1) unless all statuses are asked for
//   - the solution with complete elements that has the largest N (a blank N
//     counts 0; of equal N, the lowest AdNo), unless all solutions or one
//     AdNo are asked for. Complete: q, peri, node, inc, LaSun and e (or a and
//     q, giving e = 1 - q/a) all plain numbers; "(2.5)", "Inf." and blanks
//     are not
//   - ID: the IAU number's last three digits, zero-padded, and the code
//     (004GEM); RA, Dec and VG from Ra, De and Vg and a from a when they are
//     plain numbers; no SD
//   - date and UT: the first moment of the chosen year at which the Sun's
//     longitude (J2000) is LaSun (sun_position.h)
#ifndef DCR_CATALOGUE_MDC_READER_H_
#define DCR_CATALOGUE_MDC_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"

// Which solutions become lines.
struct MdcChoice {
  bool all_statuses = false;   // not only the established showers
  bool all_solutions = false;  // every complete solution of each shower
  std::optional<long long> adno;  // the complete solution with this AdNo
  int year = 2000;                // the year of the dates
};

class MdcReader {
 public:
  explicit MdcReader(const MdcChoice& choice) : choice_(choice) {}

  // Takes one line of the file (line endings removed).
  //   out   gets the outcome of a row that is Malformed, not established or
  //         incomplete; the other rows wait for finish()
  void feed(std::string_view line, long line_number,
            std::vector<ReadOutcome>* out);

  // The outcomes of the complete solutions read since the last finish(): the
  // lines chosen, shower by shower in the order of the list, then the
  // solutions not taken (NotTaken), in the order of the rows.
  void finish(std::vector<ReadOutcome>* out);

  // True once a row of either form has been read.
  bool recognised() const { return recognised_; }

 private:
  struct Solution {
    std::string shower;  // the ID: IAU number and code
    long long adno = 0;
    double members = 0;  // N
    ReadOutcome outcome;
  };

  void read_row(const std::vector<std::string_view>& fields,
                ReadOutcome* outcome);

  MdcChoice choice_;
  bool recognised_ = false;
  std::vector<Solution> solutions_;
};

#endif  // DCR_CATALOGUE_MDC_READER_H_
