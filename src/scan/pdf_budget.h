#ifndef ZARNEX_SCAN_PDF_BUDGET_H_
#define ZARNEX_SCAN_PDF_BUDGET_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zarnex::scanning {

/// The most graphics states a page's content may nest (q without its Q):
/// the renderer keeps a copy of each, so a page of a million costs
/// gigabytes. Files as programs write them nest a few dozen at most.
constexpr int kMaxNesting = 1000;

/// Looks over the pages of a PDF file for the work that rendering them
/// would take, before any page is rendered: each image (on a page or in its
/// form XObjects, at any depth) of at most @a max_pixels pixels, since the
/// renderer reads every pixel of an image however small it is drawn; each
/// page's content nesting at most kMaxNesting graphics states. Returns ""
/// when every page is within, otherwise the first fault with its page:
///   "Page 1 holds an image of 60000 x 60000 pixels, more than the 100000000 that are read."
///   "Page 1 nests graphics states more than 1000 deep."
/// A file that this reading cannot make out is left to the renderer ("").
std::string pdf_over_budget(std::string_view bytes, std::uint64_t max_pixels);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_PDF_BUDGET_H_
