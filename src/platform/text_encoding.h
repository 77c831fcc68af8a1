// Text from code page 932 (Shift-JIS as Windows has it) to UTF-8, for what
// leaves the tool as Unicode text (the CSV export).
#ifndef DCR_PLATFORM_TEXT_ENCODING_H_
#define DCR_PLATFORM_TEXT_ENCODING_H_

#include <string>
#include <string_view>

// The UTF-8 text of code-page-932 bytes.
//   text      any bytes
//   returns   the same characters in UTF-8
// Notes:
//   1) ASCII (00-7F, the backslash included) and the half-width katakana
//      (A1-DF) convert here; the double-byte characters go through the
//      system's own table (double_byte_code_point).
//   2) A byte that starts no character, a lead byte without its trail byte
//      (a field cut after its last column may split one) and a pair the code
//      page does not assign each become U+FFFD, so that the result is the
//      same on every system.
std::string cp932_to_utf8(std::string_view text);

// The Unicode code point of one double-byte character of code page 932:
// iconv's "CP932" on POSIX systems, code page 932 of Windows on Windows
// (text_encoding_posix.cc, text_encoding_windows.cc).
//   lead      81-9F or E0-FC
//   trail     40-7E or 80-FC
//   returns   false when the code page assigns no character to the pair
[[nodiscard]] bool double_byte_code_point(unsigned char lead,
                                          unsigned char trail,
                                          char32_t* code_point);

#endif  // DCR_PLATFORM_TEXT_ENCODING_H_
