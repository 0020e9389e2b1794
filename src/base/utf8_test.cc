#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zarnex {
namespace {

TEST(DecodeUtf8, TakesEachFormAtTheEdgesOfItsRange) {
  struct Case {
    std::string_view text;
    std::size_t length;
    std::uint32_t point;
  };
  const Case cases[] = {
      {std::string_view("\0", 1), 1, 0},  {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},              {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},         {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},        {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},   {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
  };
  for (const Case& c : cases) {
    const Utf8Char character = decode_utf8(c.text, 0);
    EXPECT_EQ(character.length, c.length) << c.point;
    EXPECT_EQ(character.point, c.point) << c.point;
  }
}

TEST(DecodeUtf8, RefusesWhatIsNotOneCharacter) {
  for (std::string_view bad : {
           "\x80",              // a continuation byte
           "\xC0\xAF",          // overlong forms
           "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
           "\xED\xA0\x80",      // surrogates
           "\xED\xBF\xBF",
           "\xF4\x90\x80\x80",  // beyond U+10FFFF
           "\xF5\x80\x80\x80", "\xFF",
           "\xC3",              // cut short by the end
           "\xE2\x82", "\xF0\x9F\x98",
           "\xC3" "A",          // cut short by a byte that does not continue it
           "\xE2\x82" "A",
       }) {
    EXPECT_EQ(decode_utf8(bad, 0).length, 0u) << ::testing::PrintToString(bad);
  }
  // A position inside a longer text.
  EXPECT_EQ(decode_utf8("ab\xC5\xBD", 2).length, 2u);
  EXPECT_EQ(decode_utf8("ab\xC5", 2).length, 0u);
}

}  // namespace
}  // namespace zarnex
