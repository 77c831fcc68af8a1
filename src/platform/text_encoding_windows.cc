// Windows: the double-byte characters through the system's code page 932.
#include <windows.h>

#include "platform/text_encoding.h"

bool double_byte_code_point(unsigned char lead, unsigned char trail,
                            char32_t* code_point) {
  const char in[2] = {char(lead), char(trail)};
  wchar_t wide[2] = {};
  // MB_ERR_INVALID_CHARS: an unassigned pair fails instead of becoming the
  // code page's default character.
  const int length =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, wide, 2);
  // Code page 932 maps into the Basic Multilingual Plane only.
  if (length != 1) return false;
  *code_point = char32_t(wide[0]);
  return true;
}
