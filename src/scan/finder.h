#ifndef ZARNEX_SCAN_FINDER_H_
#define ZARNEX_SCAN_FINDER_H_

#include <vector>

#include "scan/gray_image.h"

namespace zarnex::scanning {

/// A finder pattern (one of the three nested squares in the corners of a QR
/// symbol) seen in an image: its centre and the width of one module, in
/// pixels.
struct FinderPattern {
  int x = 0, y = 0;   // the centre
  float module = 0;   // the width of one module
  int rows = 1;       // the rows it was seen in
};

/// The finder patterns of @a image, dark on light or light on dark: runs of
/// 1:1:3:1:1 modules across a row, confirmed down the column through their
/// centre, those of one pattern merged, kept when seen in two rows or more
/// (the centre square is three modules high). Cheap (one look at each row), and
/// looser than the symbol reader's own search, so that an image where the
/// reader could find a symbol gives its three patterns; a page of text or
/// a blank one gives none, or strays that symbol_likely() does not pair. At most @a limit are returned.
std::vector<FinderPattern> find_finder_patterns(const GrayImage& image, std::size_t limit = 4096);

/// Whether @a patterns hold three of like module size that stand as the
/// corners of one symbol: what is worth rendering finely and reading.
bool symbol_likely(const std::vector<FinderPattern>& patterns);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_FINDER_H_
