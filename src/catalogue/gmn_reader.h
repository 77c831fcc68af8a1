// The trajectory summaries of the Global Meteor Network
// (traj_summary_*.txt): "#" header lines, then one ";"-separated row per
// meteor.
//
//   # Summary generated on 2022-03-17 05:57:45.815994 UTC
//   #  Unique trajectory;      Beginning      ;        Beginning          ; ... ;   RAgeo  ;   +/-  ; ...
//   #      identifier   ;     Julian date     ;         UTC Time          ; ... ;    deg   ;  sigma ; ...
//   # ------------------; --------------------; --------------------------; ... ; ---------; -------; ...
//   20181210010656_eBlUM; 2458462.546488288790; 2018-12-10 01:06:56.588151; ... ; 321.76912;  0.7213; ...
//
// Each field is named over the two lines above the dashes: "RAgeo" / "deg",
// "Beginning" / "UTC Time". The reader finds the fields it needs by these
// names, wherever they stand, and takes the field right after RAgeo and
// DECgeo as their sigma when it is named "+/-".
//
// Line of a row: ID "G" and the last five characters of the identifier (its
// random part: 20181210030753_Pprt1 -> GPprt1); date and UT from "Beginning
// UTC Time"; RA and Dec from RAgeo and DECgeo; SD = sqrt((sigma_RA cos Dec)^2
// + sigma_Dec^2); VG from Vgeo; a, e, q, i, peri (ω) and node (Ω).
#ifndef DCR_CATALOGUE_GMN_READER_H_
#define DCR_CATALOGUE_GMN_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"
#include "catalogue/orbit_columns.h"

class GmnReader {
 public:
  // Takes one line of the file (line endings removed).
  //   out   gets the outcome of a row; header, comment and blank lines give
  //         none
  // Notes:
  //   1) A row before the header is Malformed, as is one with too few fields.
  //   2) "None", "nan", "..." and blank values are missing: RA, Dec, SD, VG
  //      and a are then "-"; a missing element or date skips the row.
  void feed(std::string_view line, long line_number,
            std::vector<ReadOutcome>* out);

  // True once the header with every field the lines need has been read.
  bool recognised() const { return recognised_; }

 private:
  void read_header(std::string_view ruler);
  void read_row(std::string_view line, ReadOutcome* outcome) const;

  bool recognised_ = false;
  std::string names_[2];  // the last two "#" lines before a ruler
  // field indices
  int id_ = -1, time_ = -1;
  int shower_ = -1;  // "IAU code", when there
  OrbitColumns columns_;
  std::size_t fields_needed_ = 0;
};

#endif  // DCR_CATALOGUE_GMN_READER_H_
