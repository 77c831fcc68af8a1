// A quick reader of the element fields of an orbit line, for lists of a
// million lines: the common fields (an optional sign, up to six digits and
// a decimal point) read without the general number reader, to the very
// float that read_elements gives. Anything else is left to read_elements.
#ifndef DCR_TABLE_ELEMENT_READER_H_
#define DCR_TABLE_ELEMENT_READER_H_

#include "orbit_types.h"

// Reads e, q, ω, Ω and i as read_elements(line, rad, elements) does.
//   returns false, *elements untouched, when a field is not of the common
//   form; read_elements then decides (it may still read it, or fail)
// Notes:
//   1) The value of a field of d digits, k of them after the point, is
//      float(double(digits) / 10^k): the double quotient is correctly
//      rounded, and a decimal of at most six digits is either a float
//      itself or at least 2^-45 (relative) away from any point halfway
//      between two floats, so rounding the quotient to float rounds the
//      decimal correctly, as read_real_field does.
[[nodiscard]] bool read_common_elements(const LineBuffer& line, float rad,
                                        OrbitElements* elements);

#endif  // DCR_TABLE_ELEMENT_READER_H_
