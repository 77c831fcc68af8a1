// The rules of records and fields written out plainly, with the C
// library's own converters: references that the tests and the fuzz targets
// hold the fast readers of the table format to.
#ifndef DCR_TESTS_SUPPORT_PLAIN_RULES_H_
#define DCR_TESTS_SUPPORT_PLAIN_RULES_H_

#include <string>
#include <string_view>
#include <vector>

// The records of a file: cut at the first Ctrl-Z, split at each LF, a CR
// before the LF dropped; a tail without LF is a record unless it is empty
// or a lone CR. Records are whole (not cut at 89 bytes).
std::vector<std::string> plain_records(std::string_view bytes);

// An integer field: blanks ignored; empty (0), or a sign and digits.
//   returns false for anything else
bool plain_integer_field(std::string_view field, int* value);

// A real field: blanks ignored; empty (0), or a sign, digits with at most
// one point, and an exponent (E, D or Q in either case and an optional
// sign, or a sign alone; then digits), read by strtof.
//   returns false for anything else
bool plain_real_field(std::string_view field, float* value);

// The four columns put_value writes for a value that is not negative: the
// exact decimal value of the float rounded half up to hundredths, "****"
// from 10.00 up and for infinities and NaN.
std::string plain_shown(float value);

#endif  // DCR_TESTS_SUPPORT_PLAIN_RULES_H_
