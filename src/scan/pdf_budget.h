#ifndef ZARNEX_SCAN_PDF_BUDGET_H_
#define ZARNEX_SCAN_PDF_BUDGET_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnex::scanning {

/// The most graphics states a page's content may nest (q without its Q):
/// the renderer keeps a copy of each, so a page of a million costs
/// gigabytes. Files as programs write them nest a few dozen at most.
constexpr int kMaxNesting = 1000;

/// The most drawing operators a page may run, those of its form XObjects
/// counted each time a form is drawn. A page of dense print runs a few
/// thousand, a detailed drawing some hundred thousand; the renderer cannot
/// be stopped once it runs, so a page beyond this is not rendered at all.
constexpr std::uint64_t kMaxOperators = 2'000'000;

/// The most bytes of content a page may decode to (its streams and those of
/// the forms it draws, each time drawn): a compressed stream of a few
/// kilobytes can expand to gigabytes.
constexpr std::uint64_t kMaxContentBytes = 64u << 20;

/// The deepest form XObjects may be drawn within one another.
constexpr int kMaxFormDepth = 16;

/// Where an image drawn on a page lands: the image's unit square (u right,
/// v up, as PDF places images) mapped to points from the top-left corner of
/// the page as a reader shows it (within its CropBox, turned by its
/// rotation): x = a u + c v + e, y = b u + d v + f.
struct Placement {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

/// An image XObject drawn on a page: its object number and generation, its
/// size in pixels and where it lands.
struct PlacedImage {
  int object = 0;
  int generation = 0;
  int width = 0;
  int height = 0;
  Placement placement;
};

/// What looking over a PDF file's pages found: the first page beyond the
/// budget, or the images each page draws (by page, from 0).
struct PdfSurvey {
  std::string fault;
  std::vector<std::vector<PlacedImage>> images;
};

/// Looks over the pages of a PDF file for the work that rendering them
/// would take, before any page is rendered, and notes the images each draws.
/// A page is within the budget when each image it draws (on the page or in
/// its form XObjects, at any depth) is of at most @a max_pixels pixels and
/// all it draws together too, since the renderer reads every pixel of an
/// image however small it is drawn, each time it is drawn; when its content
/// nests at most kMaxNesting graphics states, runs at most kMaxOperators
/// operators and decodes to at most kMaxContentBytes. Otherwise the fault
/// names the first such page:
///   "Page 1 holds an image of 60000 x 60000 pixels, more than the 100000000 that are read."
///   "Page 1 draws images of more than the 100000000 pixels that are read."
///   "Page 1 nests graphics states more than 1000 deep."
///   "Page 1 runs more than 2000000 drawing operators."
///   "Page 1 has more than 67108864 bytes of content."
///   "Page 1 draws form XObjects more than 16 deep."
/// A file (or a page) that this reading cannot make out is left to the
/// renderer, with no images noted.
PdfSurvey survey_pdf(std::string_view bytes, std::uint64_t max_pixels);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_PDF_BUDGET_H_
