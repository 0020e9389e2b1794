/*
 * Checks that JSON strings escape quotes, backslashes and control bytes, keep valid UTF-8 as it
 * is, and replace each invalid byte with U+FFFD.
 */
#include "serve/json_text.h"

#include <gtest/gtest.h>

namespace zarnex::serve {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(json_string("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(json_string("\n\t\r\x01\x7f"), R"("\n\t\r\u0001\u007f")");
  EXPECT_EQ(json_string(""), R"("")");
}

TEST(JsonString, KeepsUtf8AndReplacesBytesThatAreNot) {
  EXPECT_EQ(json_string("Hlavn\xC3\xA1 \xE2\x80\x93"), "\"Hlavn\xC3\xA1 \xE2\x80\x93\"");
  // A lone continuation byte, a truncated sequence, an overlong form.
  EXPECT_EQ(json_string("a\x80z"), R"("a\ufffdz")");
  // A sequence cut short gives one replacement per byte, not one for the whole sequence.
  EXPECT_EQ(json_string("\xE2\x80"), R"("\ufffd\ufffd")");
  EXPECT_EQ(json_string("\xC0\xAF"), R"("\ufffd\ufffd")");
}

}  // namespace
}  // namespace zarnex::serve
