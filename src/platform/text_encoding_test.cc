#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp932ToUtf8, ConvertsEveryKindOfCharacter) {
  const struct {
    const char* cp932;
    const char* utf8;
  } cases[] = {
      {"QZNI11 ID", "QZNI11 ID"},
      {"\x83\xd6\x83\xb6", "\xcf\x89\xce\xa9"},              // ωΩ
      {"\x8b\x4f\x93\xb9", "\xe8\xbb\x8c\xe9\x81\x93"},      // 軌道
      {"\xcc\xa7\xb2\xd9", "\xef\xbe\x8c\xef\xbd\xa7\xef\xbd\xb2\xef\xbe\x99"},  // ﾌｧｲﾙ
      {"\x95\x5c", "\xe8\xa1\xa8"},  // 表: the trail byte is ASCII's backslash
      {"\\", "\\"},
      // where code page 932 differs from plain Shift-JIS
      {"\x81\x5f", "\xef\xbc\xbc"},  // ＼ U+FF3C
      {"\x81\x60", "\xef\xbd\x9e"},  // ～ U+FF5E
      {"\x87\x40", "\xe2\x91\xa0"},  // ① (NEC special characters)
  };
  for (const auto& c : cases) EXPECT_EQ(c.utf8, cp932_to_utf8(c.cp932)) << c.cp932;
}

TEST(Cp932ToUtf8, WhatIsNoCharacterBecomesTheReplacement) {
  const std::string replacement = "\xef\xbf\xbd";
  const struct {
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"ab\x83", "ab" + replacement},            // a lead byte cut off
      {"\x83 ", replacement + " "},              // a lead byte, no trail byte
      {"\x80", replacement},                     // starts no character
      {"\xa0\xfd", replacement + replacement},
      {"\x85\x40", replacement},                 // a pair without a character
      {std::string("\x83\x00", 2), replacement + std::string(1, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(c.utf8, cp932_to_utf8(c.cp932));
}

}  // namespace
