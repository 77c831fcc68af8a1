// What the catalogue readers (gmn, cams, mdc, jpl) deliver for one record
// of a source file: either an orbit to write as a table line, or the reason
// it cannot be.
#ifndef DCR_CATALOGUE_CATALOGUE_RECORD_H_
#define DCR_CATALOGUE_CATALOGUE_RECORD_H_

#include <optional>
#include <string>

// A moment in UT, to the second; seconds are truncated, never rounded.
struct Moment {
  int year = 0, month = 0, day = 0;     // year 0-9999, month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;  // 0-23, 0-59, 0-60
};

// One orbit as a source gives it. Every number is the double nearest to the
// source's decimal text (or computed from such doubles); an absent optional
// value is written "-".
struct CatalogueRecord {
  std::string id;         // 6 bytes, the format's rule (commands/import_command.h)
  std::string source_id;  // what names the record in its source, for the
                          // map file: GMN identifier, CAMS number, MDC LP,
                          // JPL designation
  std::string source_shower;  // the shower the source gives the record:
                              // GMN's IAU code, CAMS's shower number;
                              // empty when it gives none
  std::string source_file;    // the file it was read from, as named
  Moment when;
  std::optional<double> ra, dec;  // geocentric radiant, J2000, degrees
  std::optional<double> sd;       // radiant uncertainty, degrees
  std::optional<double> vg;       // geocentric velocity, km/s
  std::optional<double> a;        // semi-major axis, AU
  double e = 0;                   // eccentricity
  double q = 0;                   // perihelion distance, AU
  double arg_peri = 0;            // ω, degrees
  double node = 0;                // Ω, degrees
  double incl = 0;                // i, degrees
};

// The uncertainty of a radiant as one angle: sqrt((sigma_RA cos Dec)^2 +
// sigma_Dec^2), degrees, where a sigma of RA shrinks by cos Dec on the sky.
//   returns no value unless all three are given
std::optional<double> radiant_sd(const std::optional<double>& sigma_ra,
                                 const std::optional<double>& sigma_dec,
                                 const std::optional<double>& dec);

// Why a record of a source gives no table line.
enum class SkipReason {
  Malformed,       // a row not of the format: too few fields, a bad quote
  Missing,         // a value the line needs is absent (blank, None, nan, ...)
  NotANumber,      // a value is not a number (or not a date, a time)
  OutOfRange,      // a value does not fit its columns: e or q >= 10 ...
  NotEstablished,  // mdc: a shower whose status is not 1 (established)
  Incomplete,      // mdc: a solution without complete elements and LaSun
  NotTaken,        // mdc: another solution of the shower was taken
};
inline constexpr int kSkipReasonCount = 7;

// One record read: a line to write, or the reason there is none.
struct ReadOutcome {
  long line = 0;  // 1-based line number in its file
  bool ok = false;
  SkipReason reason = SkipReason::Malformed;  // when !ok
  CatalogueRecord record;                      // when ok
};

// The outcome of a data row at line_number: Malformed while the header of
// its file has not been read, else what read_row(&outcome) makes of it.
template <typename ReadRow>
ReadOutcome row_outcome(long line_number, bool header_read, ReadRow read_row) {
  ReadOutcome outcome;
  outcome.line = line_number;
  if (header_read) read_row(&outcome);
  return outcome;
}

#endif  // DCR_CATALOGUE_CATALOGUE_RECORD_H_
