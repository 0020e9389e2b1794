/*
 * Checks the error text for every code and for the codes just outside the table, the
 * blank-separator rule, that an owned detail survives repeated reads, and that a new record
 * replaces it. Each fixture test calls reset_error first, so no earlier test's thread-local state
 * leaks in.
 */
#include "error/error.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace zarnex {
namespace {

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_error(); }
};

// Code 0 has an empty name and no colon, and subject and detail are empty, so only the separator
// blank is left.
TEST_F(ErrorTest, FreshStateIsOneBlank) { EXPECT_EQ(error_text(), " "); }

TEST_F(ErrorTest, NamesOfEveryCode) {
  const struct {
    int code;
    const char* name;
  } kNames[] = {
      {-5, "ZARNEX_ERROR_UNKNOWN"},
      {-4, "ERROR_NO_MEMORY: "},
      {-3, "ERROR_IO: "},
      {-2, "ERROR_NULL_POINTER: "},
      {-1, "ERROR_ILLEGAL_ARGUMENT: "},
      {0, ""},
      {1, "ERROR_BASE32HEX: "},
      {2, "ERROR_CHECKSUM: "},
      {3, "ERROR_COMPRESSION: "},
      {4, "ERROR_INVALID_VALUE: "},
      {5, "ERROR_BAD_FORMAT: "},
      {6, "ERROR_MAX_PRIORITY_REACHED: "},
      {7, "ERROR_SEQUENCE_LIMIT_EXCEEDED: "},
      {8, "ERROR_UNKNOWN_DOCUMENT: "},
      {9, "ERROR_XML: "},
      {10, "ERROR_MISSING_LOGO: "},
      {11, "ERROR_QR"},
      {12, "ERROR_STREAM: "},
      {13, "ERROR_JSON: "},
      {14, "ERROR_SCAN: "},
      {15, "ERROR_PDF: "},
      {16, "ZARNEX_ERROR_UNKNOWN"},
  };
  // Each code is recorded with subject "S" and no detail, so the expected text is the name, then
  // "S", then the blank that an empty detail still gets.
  for (const auto& entry : kNames) {
    EXPECT_EQ(set_error(entry.code, "S"), entry.code);
    EXPECT_EQ(error_text(), std::string(entry.name) + "S ") << entry.code;
  }
  // Past the highest code of the table, as this list was written.
  int highest = 0;
// Takes the largest value listed by ZARNEX_ERROR_TABLE and checks below that the code one above it
// still has the unknown name.
#define ZARNEX_HIGHEST_(value, NAME, Name) highest = std::max(highest, (value));
  ZARNEX_ERROR_TABLE(ZARNEX_HIGHEST_)
#undef ZARNEX_HIGHEST_
  EXPECT_EQ(std::string(code_name(highest + 1)), "ZARNEX_ERROR_UNKNOWN");
}

TEST_F(ErrorTest, SeparatorDependsOnDetail) {
  // A subject that ends in a blank gets a second trailing blank, because the separator depends
  // only on the detail.
  set_error(ErrorCode::kChecksum, "Checksum mismatch. ");
  EXPECT_EQ(error_text(), "ERROR_CHECKSUM: Checksum mismatch.  ");
  set_error_detail(ErrorCode::kInvalidValue, "IBAN", " cannot be NULL. ");
  EXPECT_EQ(error_text(), "ERROR_INVALID_VALUE: IBAN cannot be NULL. ");
  set_error_detail(ErrorCode::kInvalidValue, "VariableSymbol",
                   "SEPA direct debit scheme selected");
  EXPECT_EQ(error_text(),
            "ERROR_INVALID_VALUE: VariableSymbol SEPA direct debit scheme selected");
  // ERROR_QR takes no colon, so the subject follows its name directly.
  set_error(ErrorCode::kQr, "no symbol");
  EXPECT_EQ(error_text(), "ERROR_QRno symbol ");
}

// Reading the text is a pure read: an owned detail stays until another
// error replaces it.
TEST_F(ErrorTest, OwnedDetailIsKeptWhenRead) {
  set_error_detail_owned(ErrorCode::kXml, "Getting root element error\n",
                         std::string("bad line:1,\n"));
  // A second read gives the same text, which shows that reading leaves the owned detail in place.
  EXPECT_EQ(error_text(), "ERROR_XML: Getting root element error\n bad line:1,\n");
  EXPECT_EQ(error_text(), "ERROR_XML: Getting root element error\n bad line:1,\n");
  EXPECT_EQ(error_code(), 9);
  EXPECT_EQ(error_subject(), "Getting root element error\n");
}

// The one rule, as the public formatter gives it for texts of a caller's own.
TEST(ComposeErrorText, NameSeparatorSubjectDetail) {
  EXPECT_EQ(compose_error_text(12, "Cannot read", " standard input: Is a directory. "),
            "ERROR_STREAM: Cannot read standard input: Is a directory. ");
  // A detail that does not begin with a blank gets one.
  EXPECT_EQ(compose_error_text(4, "Day", "is out of range. "),
            "ERROR_INVALID_VALUE: Day is out of range. ");
  EXPECT_EQ(compose_error_text(2, "Checksum mismatch.", ""),
            "ERROR_CHECKSUM: Checksum mismatch. ");
  // No ": " after ERROR_QR, nor after an unknown code's name.
  EXPECT_EQ(compose_error_text(11, ": Invalid QR quiet zone", " '65': x. "),
            "ERROR_QR: Invalid QR quiet zone '65': x. ");
  // The unknown name runs straight on into "x", and "y" gets the separator blank.
  EXPECT_EQ(compose_error_text(99, "x", "y"), "ZARNEX_ERROR_UNKNOWNx y");
  EXPECT_EQ(compose_error_text(0, "", ""), " ");
}

TEST_F(ErrorTest, RecordingReplacesOwnedDetail) {
  set_error_detail_owned(ErrorCode::kXml, "X", std::string("owned"));
  // Recording a borrowed detail drops the earlier owned one, so only the new detail appears.
  set_error_detail(ErrorCode::kInvalidValue, "Day", " is out of range. ");
  EXPECT_EQ(error_text(), "ERROR_INVALID_VALUE: Day is out of range. ");
}

}  // namespace
}  // namespace zarnex
