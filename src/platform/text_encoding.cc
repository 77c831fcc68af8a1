#include "platform/text_encoding.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_trail_byte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Appends a code point of the Basic Multilingual Plane or beyond in UTF-8.
void append_utf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(char(code_point));
  } else if (code_point < 0x800) {
    out->push_back(char(0xC0 | (code_point >> 6)));
    out->push_back(char(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(char(0xE0 | (code_point >> 12)));
    out->push_back(char(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(char(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (code_point >> 18)));
    out->push_back(char(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(char(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

std::string cp932_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(char(byte));
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      // half-width katakana: U+FF61 ... U+FF9F in the order of the bytes
      append_utf8(char32_t(0xFF61 + (byte - 0xA1)), &out);
    } else if (is_lead_byte(byte) && i + 1 < text.size() &&
               is_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
      char32_t code_point = kReplacement;
      if (!double_byte_code_point(byte, static_cast<unsigned char>(text[i + 1]),
                                  &code_point))
        code_point = kReplacement;
      append_utf8(code_point, &out);
      ++i;
    } else {
      append_utf8(kReplacement, &out);
    }
  }
  return out;
}
