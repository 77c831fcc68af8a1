// CAMS orbit lists (Cameras for Allsky Meteor Surveillance) as CSV with one
// header row:
//
//   CAMS v1.3,Date,Time (UT),Max Mv (mag),F-skew,Sol long,q,1/a,a,e,i,w,Node
//   6184,4/11/2011,10:36:20.82,1.6,0.38,21.04976,0.88770,0.051,19.649,0.95482,80.00,219.97,21.049
//
// CAMS exports differ in which columns they have, in what order, and in how
// they space the names ("Max Mv (mag)", "MaxMv (mag)"): the reader finds its
// columns by name, with case and blanks ignored and a unit in parentheses
// allowed after the name ("Vg (km/s)"). The header row is the first line
// that is not blank; its first name starts with "CAMS" and it names Date,
// Time, q, e, i, w and Node. a, the radiant (RAgeo, RAg or RA; DECgeo, DECg
// or Dec, each with its sigma when the next column is "+/-") and the velocity
// (Vgeo or Vg) are taken when there.
//
// Line of a row: ID "C" and the CAMS number's last five digits, zero-padded
// (6184 -> C06184); date M/D/YYYY and time h:mm:ss.ss; a = 999, which marks a
// hyperbolic orbit, is written "-".
#ifndef DCR_CATALOGUE_CAMS_READER_H_
#define DCR_CATALOGUE_CAMS_READER_H_

#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"
#include "catalogue/orbit_columns.h"

class CamsReader {
 public:
  // Takes one line of the file (line endings removed).
  //   out   gets the outcome of a row; the header row and blank lines give
  //         none
  // Notes:
  //   1) Every row is Malformed when the first line is no CAMS header, and
  //      so is a row with too few fields or a quote that does not close.
  void feed(std::string_view line, long line_number,
            std::vector<ReadOutcome>* out);

  // True once the header row has been read.
  bool recognised() const { return recognised_; }

 private:
  void read_header(std::string_view line);
  void read_row(std::string_view line, ReadOutcome* outcome) const;

  bool header_seen_ = false;  // the first line that is not blank was read
  bool recognised_ = false;
  // Column indices; the optional ones are -1 when absent.
  int number_ = 0, date_ = -1, time_ = -1;
  int shower_ = -1;  // the shower number, when there
  OrbitColumns columns_;
  std::size_t fields_needed_ = 0;
};

#endif  // DCR_CATALOGUE_CAMS_READER_H_
