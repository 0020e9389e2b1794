#include "scan/pdf_budget.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"

namespace zarnex::scanning {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The operator bound at its edge: an inline image runs three operators (BI,
// ID and EI), and a malformed number, which renderers take for an unknown
// operator, one.
TEST(PdfBudget, OperatorsCountedAtTheEdge) {
  const std::string over = "Page 1 runs more than 2000000 drawing operators.";
  const struct {
    const char* name;
    std::string content;
    std::string fault;
  } kCases[] = {
      {"666,666 inline images", repeated("BI ID\nEI ", 666'666) + "n n", ""},
      {"666,667 inline images", repeated("BI ID\nEI ", 666'667), over},
      {"2,000,000 malformed numbers", repeated("1e5 ", 2'000'000), ""},
      {"and one operator", repeated("1e5 ", 2'000'000) + "n", over},
  };
  for (const auto& c : kCases) {
    const PdfSurvey survey = survey_pdf(testing::pdf_file({c.content}), 100'000'000);
    EXPECT_EQ(survey.fault, c.fault) << c.name;
    EXPECT_EQ(survey.images.size(), c.fault.empty() ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace zarnex::scanning
