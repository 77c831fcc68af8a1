// Code page 932 and UTF-8, both ways, for the console of a UTF-8 terminal
// (Linux). The conversions go through iconv under the name "CP932", whose
// table is Windows' own: 0x5C is "\" and 0x81 0x60 is "～" (U+FF5E), where
// "SHIFT_JIS" would give "¥" and "〜" (U+301C). Code page 932 to UTF-8 is
// platform/text_encoding.h's cp932_to_utf8, for the console as for the CSV.
#ifndef DCR_PLATFORM_UTF8_CONSOLE_H_
#define DCR_PLATFORM_UTF8_CONSOLE_H_

#include <cstdio>
#include <string>
#include <string_view>

// True when iconv converts both ways. iconv loads its converters at run
// time, so a system without them (a stripped container) has none.
bool cp932_conversion_available();

// The UTF-8 form of a code page 932 name, exactly.
//   returns false, leaving *utf8 unspecified, when a byte is no character:
//   such a name has no UTF-8 spelling
[[nodiscard]] bool utf8_name_from_cp932(std::string_view cp932,
                                        std::string* utf8);

// The code page 932 form of typed UTF-8 text. Every character becomes the
// code page 932 character that stands for it, with two exceptions, each
// written as "〓" (U+3013, bytes 0x81 0xAC, the mark Japanese print puts for
// a character it lacks):
//   1) a character that code page 932 cannot hold (€, 𠮷, most of Unicode),
//      or holds only as another one, so that it would come back as that
//      other character: 〜 U+301C as ～ U+FF5E, ¥ as \, ‾ as ~, − U+2212 as
//      － U+FF0D, and the like. A name with such a character would open
//      another file than the one typed.
//   2) each byte that is not part of a UTF-8 character: a stray
//      continuation byte, a lead byte cut short, an overlong form, a
//      surrogate.
// "〓" begins with 0x81, so a first character that is replaced never reads
// as "?", "1" or a blank: it names a file (which usually does not exist).
// ASCII, control bytes included, passes unchanged.
std::string cp932_from_utf8(std::string_view utf8);

// True when the bytes are UTF-8 throughout: no stray continuation byte, no
// character cut short, no overlong form, no surrogate, nothing beyond
// U+10FFFF. ASCII is.
bool is_utf8(std::string_view bytes);

// A stream that takes code page 932 text and writes it to `terminal` in
// UTF-8, as cp932_to_utf8 would convert the whole, though it comes in
// pieces: a lead byte that ends one write waits for the next, and only at
// fclose becomes U+FFFD. Every write of the stream ends in a flush of
// `terminal`. fclose leaves `terminal` open.
//   returns nullptr when iconv or the stream cannot be set up
std::FILE* open_utf8_writer(std::FILE* terminal);

// A stream that reads UTF-8 lines from `terminal` and gives each, LF
// included, in code page 932 as cp932_from_utf8 converts it. fclose leaves
// `terminal` open.
//   returns nullptr when iconv or the stream cannot be set up
std::FILE* open_utf8_reader(std::FILE* terminal);

// True for a stream made by open_utf8_reader and not yet closed.
bool is_utf8_reader(std::FILE* stream);

#endif  // DCR_PLATFORM_UTF8_CONSOLE_H_
