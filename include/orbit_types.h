// Types shared by the dialogue, the table processing and the criteria.
#ifndef DCR_ORBIT_TYPES_H_
#define DCR_ORBIT_TYPES_H_

#include <array>
#include <cfloat>

// Every real value is stored as float with each expression evaluated in
// double; x87 extended evaluation would round twice and change the tables.
static_assert(FLT_EVAL_METHOD == 0, "build for SSE floating point");

// One record of an orbit table: 89 bytes of code-page-932 text, padded with
// blanks. Columns are 1-based byte positions (see table/line_format.h).
inline constexpr int kLineLength = 89;
using LineBuffer = std::array<char, kLineLength>;

// One console answer: 20 bytes, padded with blanks. It holds the answer, the
// input file name and then the derived output name.
inline constexpr int kAnswerLength = 20;
using AnswerBuffer = std::array<char, kAnswerLength>;

// The five orbital elements of one orbit line.
//   e         eccentricity
//   q         perihelion distance (AU)
//   arg_peri  argument of perihelion ω (radians)
//   node      longitude of the ascending node Ω (radians)
//   incl      inclination i (radians)
struct OrbitElements {
  float e = 0;
  float q = 0;
  float arg_peri = 0;
  float node = 0;
  float incl = 0;
};

// The kinds of line in an orbit table (table/line_format.h, classify_line).
enum class LineKind { Directive, Header, Orbit, Other };

// Angle constants, computed once at start and read-only afterwards.
//   pi      acos(-1) rounded to float
//   two_pi  pi*2 as float
//   rad     pi/180 as float: the degree-to-radian factor
struct AngleConstants {
  float pi = 0;
  float two_pi = 0;
  float rad = 0;
};

// Computes the angle constants from acos(-1).
AngleConstants make_angle_constants();

#endif  // DCR_ORBIT_TYPES_H_
