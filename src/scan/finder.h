#ifndef ZARNEX_SCAN_FINDER_H_
#define ZARNEX_SCAN_FINDER_H_

#include <vector>

#include "scan/gray_image.h"

namespace zarnex::scanning {

/// A finder pattern (one of the three nested squares in the corners of a QR
/// symbol) seen in an image: its centre and the width of one module, in
/// pixels.
struct FinderPattern {
  int x = 0;
  int y = 0;
  float module = 0;
};

/// The finder patterns of @a image, dark on light or light on dark: runs of
/// 1:1:3:1:1 modules across a row, confirmed down the column through their
/// centre, those of one pattern merged. Cheap (one look at each row), and
/// looser than the symbol reader's own search, so that an image where the
/// reader could find a symbol gives at least two patterns; a page of text
/// or a blank one gives none or a stray one. At most @a limit are returned.
std::vector<FinderPattern> find_finder_patterns(const GrayImage& image, std::size_t limit = 4096);

/// Whether @a patterns hold two of like module size, close enough to belong
/// to one symbol: what is worth the reader's harder passes.
bool symbol_likely(const std::vector<FinderPattern>& patterns);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_FINDER_H_
