#include "scan/pdf_budget.h"

// qpdf's headers ask which of its smart pointers a program uses: none.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <vector>

namespace zarnex::scanning {
namespace {

// Counts the nesting of q and Q in a content stream; stops at the bound.
class Nesting : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) return;
    const std::string& op = object.getOperatorValue();
    if (op == "q") {
      if (++depth_ > kMaxNesting) {
        over_ = true;
        terminateParsing();
      }
    } else if (op == "Q" && depth_ > 0) {
      --depth_;
    }
  }
  void handleEOF() override {}
  bool over() const { return over_; }

 private:
  int depth_ = 0;
  bool over_ = false;
};

std::string page_over_budget(QPDFPageObjectHelper& page, int number, std::uint64_t max_pixels) {
  std::string fault;
  page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
    if (!fault.empty()) return;
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle width = dict.getKey("/Width"), height = dict.getKey("/Height");
    long long w = 0, h = 0;
    if (!width.getValueAsInt(w) || !height.getValueAsInt(h) || w <= 0 || h <= 0) return;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels) {
      fault = "Page " + std::to_string(number) + " holds an image of " + std::to_string(w) +
              " x " + std::to_string(h) + " pixels, more than the " +
              std::to_string(max_pixels) + " that are read.";
    }
  });
  if (!fault.empty()) return fault;
  Nesting nesting;
  page.parseContents(&nesting);
  if (nesting.over()) {
    return "Page " + std::to_string(number) + " nests graphics states more than " +
           std::to_string(kMaxNesting) + " deep.";
  }
  return {};
}

}  // namespace

std::string pdf_over_budget(std::string_view bytes, std::uint64_t max_pixels) {
  try {
    QPDF pdf;
    // Its warnings (a damaged file it repairs) would go to standard error.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("scan", bytes.data(), bytes.size());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::string fault = page_over_budget(pages[i], static_cast<int>(i) + 1, max_pixels);
      if (!fault.empty()) return fault;
    }
  } catch (const std::exception&) {
    // Not made out here; the renderer reads what it can.
  }
  return {};
}

}  // namespace zarnex::scanning
