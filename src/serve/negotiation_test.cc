/*
 * Tests that media_type lowers the type and strips parameters, and that choose_media_type picks
 * correctly between text/plain and application/json, offered in that order.
 */
#include "serve/negotiation.h"

#include <gtest/gtest.h>

#include <array>

namespace zarnex::serve {
namespace {

constexpr std::array<std::string_view, 2> kTextOrJson = {"text/plain", "application/json"};

TEST(MediaType, LowerCaseWithoutParameters) {
  EXPECT_EQ(media_type("Application/JSON; charset=utf-8"), "application/json");
  EXPECT_EQ(media_type("  text/xml  "), "text/xml");
  EXPECT_EQ(media_type(""), "");
}

TEST(ChooseMediaType, EmptyOrWildcardTakesTheFirst) {
  EXPECT_EQ(choose_media_type("", kTextOrJson), 0);
  EXPECT_EQ(choose_media_type("*/*", kTextOrJson), 0);
  EXPECT_EQ(choose_media_type("application/*", kTextOrJson), 1);
}

TEST(ChooseMediaType, QualityDecidesAndTheMostSpecificRangeCounts) {
  // application/json keeps the implicit quality 1000 and beats text/plain's 500.
  EXPECT_EQ(choose_media_type("text/plain;q=0.5, application/json", kTextOrJson), 1);
  EXPECT_EQ(choose_media_type("text/html, application/json;q=0.9, */*;q=0.1", kTextOrJson), 1);
  // text/plain is refused by its own range although */* would take it.
  EXPECT_EQ(choose_media_type("text/plain;q=0, */*", kTextOrJson), 1);
  // Ranges are lowered before matching, so upper case still selects text/plain.
  EXPECT_EQ(choose_media_type("TEXT/PLAIN", kTextOrJson), 0);
}

TEST(ChooseMediaType, NothingAcceptableOrUnreadable) {
  EXPECT_EQ(choose_media_type("image/gif", kTextOrJson), -1);
  EXPECT_EQ(choose_media_type("text/plain;q=0, application/json;q=0.000", kTextOrJson), -1);
  // Unreadable ranges are skipped, not taken as */*.
  EXPECT_EQ(choose_media_type("garbage, text/plain;q=2", kTextOrJson), -1);
  EXPECT_EQ(choose_media_type("*/json", kTextOrJson), -1);
}

}  // namespace
}  // namespace zarnex::serve
