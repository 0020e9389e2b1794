#include "scan/pdf_budget.h"

// qpdf's headers ask which of its smart pointers a program uses: none.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "content/tokens.h"
#include "content/bounded_pipeline.h"

namespace zarnex::scanning {
namespace {

// a then b, as PDF concatenates matrices (row vectors).
Placement then(const Placement& a, const Placement& b) {
  return {a.a * b.a + a.b * b.c,       a.a * b.b + a.b * b.d,
          a.c * b.a + a.d * b.c,       a.c * b.b + a.d * b.d,
          a.e * b.a + a.f * b.c + b.e, a.e * b.b + a.f * b.d + b.f};
}

// Six finite numbers as a matrix.
bool matrix_of(const double (&v)[6], Placement& out) {
  for (double x : v) {
    if (!std::isfinite(x)) return false;
  }
  out = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

bool matrix_of(std::vector<QPDFObjectHandle> numbers, Placement& out) {
  if (numbers.size() != 6) return false;
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    if (!numbers[i].isNumber()) return false;
    v[i] = numbers[i].getNumericValue();
  }
  return matrix_of(v, out);
}

bool matrix_of(const std::vector<content::Operand>& operands, Placement& out) {
  if (operands.size() != 6) return false;
  double v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    if (operands[i].kind != content::Operand::Kind::kNumber) return false;
    v[i] = operands[i].number;
  }
  return matrix_of(v, out);
}

// Default user space to points from the top-left corner of the page as it
// is shown: within its CropBox, turned clockwise by its /Rotate.
Placement shown(QPDFPageObjectHelper& page) {
  QPDFObjectHandle::Rectangle box = page.getCropBox().getArrayAsRectangle();
  const double left = std::min(box.llx, box.urx), right = std::max(box.llx, box.urx);
  const double bottom = std::min(box.lly, box.ury), top = std::max(box.lly, box.ury);
  const double w = right - left, h = top - bottom;
  // (x, y) to (u, v) = (x - left, top - y), v down.
  const Placement flip{1, 0, 0, -1, -left, top};
  long long rotate = 0;
  page.getAttribute("/Rotate", false).getValueAsInt(rotate);
  switch (((rotate % 360) + 360) % 360) {
    case 90:  // (h - v, u)
      return then(flip, {0, 1, -1, 0, h, 0});
    case 180:  // (w - u, h - v)
      return then(flip, {-1, 0, 0, -1, w, h});
    case 270:  // (v, w - u)
      return then(flip, {0, -1, 1, 0, 0, w});
    default:
      return flip;
  }
}

// Runs through a page's content and the forms it draws as the renderer
// would, keeping count of the work, and notes each image drawn.
class Walk {
 public:
  Walk(int number, std::uint64_t max_pixels, std::vector<PlacedImage>& images)
      : number_(number), max_pixels_(max_pixels), images_(images) {}

  // Walks @a content (a page's streams, or a form) with @a resources from
  // @a ctm; false once a bound is passed (fault() says which).
  bool run(QPDFObjectHandle content, QPDFObjectHandle resources, const Placement& ctm,
           bool page) {
    content::BoundedPipeline decoded(kMaxContentBytes - content_bytes_);
    try {
      if (page) {
        QPDFPageObjectHelper(content).pipeContents(&decoded);
      } else {
        content.pipeStreamData(&decoded, 0, qpdf_dl_generalized, true);
      }
    } catch (const std::exception&) {
      // Past the bound (below), or data that cannot be decoded.
      if (!decoded.over()) throw;
    }
    if (decoded.over()) {
      return fail("has more than " + std::to_string(kMaxContentBytes) + " bytes of content.");
    }
    content_bytes_ += decoded.data().size();
    // The frame of this stream: its resources and the graphics states
    // pushed within it.
    const Frame outer = frame_;
    const int depth = depth_;
    frame_ = {resources, {ctm}};
    content::Reader reader(decoded.data());
    content::Operation operation;
    std::size_t malformed = 0;
    bool going = true;
    while (going && reader.next(operation)) {
      going = count(operation.op == "BI" ? 3 : 1, reader.malformed() - malformed) &&
              handle(operation);
      malformed = reader.malformed();
    }
    if (going) count(0, reader.malformed() - malformed);
    frame_ = outer;
    depth_ = depth;
    return fault_.empty();
  }

  const std::string& fault() const { return fault_; }

 private:
  struct Frame {
    QPDFObjectHandle resources;
    std::vector<Placement> states;
  };

  // Counts @a operators run and @a words read that a renderer takes for
  // unknown operators; false past the bound. An inline image runs three
  // (BI, ID and EI).
  bool count(std::uint64_t operators, std::uint64_t words) {
    operators_ += operators + words;
    if (operators_ > kMaxOperators) {
      return fail("runs more than " + std::to_string(kMaxOperators) + " drawing operators.");
    }
    return true;
  }

  // Follows one operation; false once a bound is passed.
  bool handle(const content::Operation& operation) {
    const std::string_view op = operation.op;
    const std::vector<content::Operand>& operands = operation.operands;
    if (op == "q") {
      if (++depth_ > kMaxNesting) {
        return fail("nests graphics states more than " + std::to_string(kMaxNesting) +
                    " deep.");
      }
      frame_.states.push_back(frame_.states.back());
    } else if (op == "Q") {
      if (frame_.states.size() > 1) {
        frame_.states.pop_back();
        --depth_;
      }
    } else if (op == "cm") {
      Placement m;
      if (matrix_of(operands, m)) frame_.states.back() = then(m, frame_.states.back());
    } else if (op == "Do" && operands.size() == 1 &&
               operands[0].kind == content::Operand::Kind::kName) {
      return draw("/" + operands[0].text);
    }
    return true;
  }

  bool fail(const std::string& what) {
    if (fault_.empty()) fault_ = "Page " + std::to_string(number_) + " " + what;
    return false;
  }

  bool draw(const std::string& name) {
    if (!frame_.resources.isDictionary()) return true;
    QPDFObjectHandle xobjects = frame_.resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return true;
    QPDFObjectHandle xobject = xobjects.getKey(name);
    if (!xobject.isStream()) return true;
    QPDFObjectHandle dict = xobject.getDict();
    const Placement& ctm = frame_.states.back();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
      long long w = 0, h = 0;
      if (!dict.getKey("/Width").getValueAsInt(w) || !dict.getKey("/Height").getValueAsInt(h) ||
          w <= 0 || h <= 0) {
        return true;
      }
      const auto pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
      if (pixels > max_pixels_ - std::min(max_pixels_, pixels_)) {
        return fail("draws images of more than the " + std::to_string(max_pixels_) +
                    " pixels that are read.");
      }
      pixels_ += pixels;
      const QPDFObjGen id = xobject.getObjGen();
      if (id.getObj() != 0) {
        images_.push_back({id.getObj(), id.getGen(), static_cast<int>(w), static_cast<int>(h),
                           ctm});
      }
      return true;
    }
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) return true;
    if (forms_ >= kMaxFormDepth) {
      return fail("draws form XObjects more than " + std::to_string(kMaxFormDepth) + " deep.");
    }
    Placement matrix;
    QPDFObjectHandle numbers = dict.getKey("/Matrix");
    if (!numbers.isArray() || !matrix_of(numbers.getArrayAsVector(), matrix)) matrix = {};
    QPDFObjectHandle resources = dict.getKey("/Resources");
    if (!resources.isDictionary()) resources = frame_.resources;
    ++forms_;
    const bool within = run(xobject, resources, then(matrix, ctm), false);
    --forms_;
    return within;
  }

  int number_;
  std::uint64_t max_pixels_;
  std::vector<PlacedImage>& images_;
  Frame frame_;
  int depth_ = 0;
  int forms_ = 0;
  std::uint64_t operators_ = 0;
  std::uint64_t content_bytes_ = 0;
  std::uint64_t pixels_ = 0;
  std::string fault_;
};

std::string any_image_over(QPDFPageObjectHelper& page, int number, std::uint64_t max_pixels) {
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
  return fault;
}

}  // namespace

PdfSurvey survey_pdf(std::string_view bytes, std::uint64_t max_pixels) {
  PdfSurvey survey;
  try {
    QPDF pdf;
    // Its warnings (a damaged file it repairs) would go to standard error.
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("scan", bytes.data(), bytes.size());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    survey.images.resize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int number = static_cast<int>(i) + 1;
      std::string fault = any_image_over(pages[i], number, max_pixels);
      std::vector<PlacedImage>& images = survey.images[i];
      if (fault.empty()) {
        try {
          Walk walk(number, max_pixels, images);
          QPDFObjectHandle page = pages[i].getObjectHandle();
          walk.run(page, pages[i].getAttribute("/Resources", false), shown(pages[i]), true);
          fault = walk.fault();
        } catch (const std::exception&) {
          // This page is not made out here; the renderer reads what it can.
          images.clear();
        }
      }
      if (!fault.empty()) {
        survey.fault = std::move(fault);
        survey.images.clear();
        return survey;
      }
    }
  } catch (const std::exception&) {
    // Not made out here; the renderer reads what it can.
    survey.images.clear();
  }
  return survey;
}

}  // namespace zarnex::scanning
