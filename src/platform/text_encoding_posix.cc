// POSIX: the double-byte characters through iconv's table "CP932", the one
// that follows Windows (0x815F is U+FF3C, 0x8160 is U+FF5E).
#include <iconv.h>

#include <cstdint>

#include "platform/text_encoding.h"

namespace {

// One conversion descriptor per thread, opened at first use: iconv keeps
// state in it, so threads cannot share one.
class Cp932Converter {
 public:
  Cp932Converter() : descriptor_(iconv_open("UTF-32LE", "CP932")) {}
  ~Cp932Converter() {
    if (ok()) iconv_close(descriptor_);
  }
  Cp932Converter(const Cp932Converter&) = delete;
  Cp932Converter& operator=(const Cp932Converter&) = delete;

  // iconv_open fails with (iconv_t) -1
  bool ok() const { return reinterpret_cast<std::intptr_t>(descriptor_) != -1; }
  iconv_t descriptor() const { return descriptor_; }

 private:
  iconv_t descriptor_;
};

}  // namespace

bool double_byte_code_point(unsigned char lead, unsigned char trail,
                            char32_t* code_point) {
  thread_local Cp932Converter converter;
  if (!converter.ok()) return false;
  char in[2] = {char(lead), char(trail)};
  unsigned char utf32[8] = {};
  char* in_next = in;
  char* out_next = reinterpret_cast<char*>(utf32);
  std::size_t in_left = sizeof in, out_left = sizeof utf32;
  iconv(converter.descriptor(), nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter.descriptor(), &in_next, &in_left, &out_next,
            &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 || sizeof utf32 - out_left != 4)
    return false;
  *code_point = char32_t(utf32[0]) | char32_t(utf32[1]) << 8 |
                char32_t(utf32[2]) << 16 | char32_t(utf32[3]) << 24;
  return true;
}
