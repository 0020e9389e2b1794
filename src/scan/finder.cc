#include "scan/finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zarnex::scanning {
namespace {

// The threshold between dark and light is taken per block of 8 x 8 pixels
// from the darkest and lightest pixel of the 5 x 5 blocks around it (where
// they differ enough), otherwise from the whole image: a module up to a
// block's width keeps its contrast, a large dark area its colour. Less
// contrast than a quarter of the range is noise or shading, never a symbol
// that a page shows: all light.
constexpr int kBlock = 8;
constexpr int kReach = 2;
constexpr int kMinContrast = 64;

// The most patterns symbol_likely() pairs up (it looks at every three).
constexpr std::size_t kMostToPair = 200;

class Thresholds {
 public:
  explicit Thresholds(const GrayImage& image)
      : columns_((image.width + kBlock - 1) / kBlock), rows_((image.height + kBlock - 1) / kBlock) {
    std::vector<std::uint8_t> low(cells(), 255), high(cells(), 0);
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
      const std::size_t base = static_cast<std::size_t>(y / kBlock) * columns_;
      for (int x = 0; x < image.width; ++x) {
        const std::size_t cell = base + static_cast<std::size_t>(x / kBlock);
        low[cell] = std::min(low[cell], row[x]);
        high[cell] = std::max(high[cell], row[x]);
      }
    }
    const int darkest = *std::min_element(low.begin(), low.end());
    const int lightest = *std::max_element(high.begin(), high.end());
    const auto global = static_cast<std::uint8_t>(
        lightest - darkest >= kMinContrast ? (darkest + lightest + 1) / 2 : 0);
    levels_.resize(cells());
    for (int by = 0; by < rows_; ++by) {
      for (int bx = 0; bx < columns_; ++bx) {
        int lo = 255, hi = 0;
        for (int y = std::max(0, by - kReach); y <= std::min(rows_ - 1, by + kReach); ++y) {
          for (int x = std::max(0, bx - kReach); x <= std::min(columns_ - 1, bx + kReach); ++x) {
            const std::size_t cell = static_cast<std::size_t>(y) * columns_ + x;
            lo = std::min<int>(lo, low[cell]);
            hi = std::max<int>(hi, high[cell]);
          }
        }
        levels_[static_cast<std::size_t>(by) * columns_ + bx] =
            hi - lo >= kMinContrast ? static_cast<std::uint8_t>((lo + hi + 1) / 2) : global;
      }
    }
  }

  bool dark(const GrayImage& image, int x, int y) const {
    return image.pixels[static_cast<std::size_t>(y) * image.width + x] <
           levels_[static_cast<std::size_t>(y / kBlock) * columns_ + x / kBlock];
  }

 private:
  std::size_t cells() const { return static_cast<std::size_t>(columns_) * rows_; }

  int columns_;
  int rows_;
  std::vector<std::uint8_t> levels_;
};

// Whether five runs stand as 1:1:3:1:1, with room for blur, rotation and
// perspective; @a module receives the width of one module.
bool finder_ratios(const std::array<int, 5>& runs, float& module) {
  int total = 0;
  for (int run : runs) {
    if (run == 0) return false;
    total += run;
  }
  if (total < 7) return false;
  module = static_cast<float>(total) / 7.0f;
  const float slack = module * 0.6f;
  for (int i : {0, 1, 3, 4})
    if (std::abs(static_cast<float>(runs[i]) - module) > slack) return false;
  return std::abs(static_cast<float>(runs[2]) - 3 * module) <= 1.5f * module;
}

// The runs down (or up, @a step -1) column @a x from row @a y, the centre's
// colour @a dark first: the centre's part on this side, then the ring, the
// outer square. At most @a most pixels each.
std::array<int, 3> column_runs(const GrayImage& image, const Thresholds& levels, int x, int y,
                               int step, bool dark, int most) {
  std::array<int, 3> runs{};
  int at = y;
  for (int part = 0; part < 3; ++part) {
    const bool want = part == 1 ? !dark : dark;
    while (at >= 0 && at < image.height && levels.dark(image, x, at) == want &&
           runs[part] <= most) {
      ++runs[part];
      at += step;
    }
    if (runs[part] == 0 || runs[part] > most) return {};
  }
  return runs;
}

// Confirms a row's pattern centred at (x, y) down its column; the vertical
// centre goes to @a centre_y.
bool column_confirms(const GrayImage& image, const Thresholds& levels, int x, int y, bool dark,
                     float module, int& centre_y) {
  const int most = static_cast<int>(std::ceil(module * 4));
  const std::array<int, 3> up = column_runs(image, levels, x, y, -1, dark, most);
  const std::array<int, 3> down = column_runs(image, levels, x, y, 1, dark, most);
  if (up[0] == 0 || down[0] == 0) return false;
  const std::array<int, 5> runs{up[2], up[1], up[0] + down[0] - 1, down[1], down[2]};
  float vertical = 0;
  if (!finder_ratios(runs, vertical)) return false;
  if (vertical > module * 1.6f || module > vertical * 1.6f) return false;
  centre_y = y - up[0] + 1 + runs[2] / 2;
  return true;
}

}  // namespace

std::vector<FinderPattern> find_finder_patterns(const GrayImage& image, std::size_t limit) {
  std::vector<FinderPattern> found;
  if (image.width < 7 || image.height < 7) return found;
  const Thresholds levels(image);
  std::vector<int> runs;
  for (int y = 0; y < image.height && found.size() < limit; ++y) {
    runs.clear();
    bool first_dark = levels.dark(image, 0, y);
    bool colour = first_dark;
    int length = 0;
    for (int x = 0; x < image.width; ++x) {
      const bool dark = levels.dark(image, x, y);
      if (dark != colour) {
        runs.push_back(length);
        colour = dark;
        length = 0;
      }
      ++length;
    }
    runs.push_back(length);
    int start = 0;  // the column where run i begins
    for (std::size_t i = 0; i + 5 <= runs.size(); start += runs[i], ++i) {
      const std::array<int, 5> five{runs[i], runs[i + 1], runs[i + 2], runs[i + 3], runs[i + 4]};
      float module = 0;
      if (!finder_ratios(five, module)) continue;
      // Run i is dark when it has the colour of the first run of the row.
      const bool dark = (i % 2 == 0) == first_dark;
      const int x = start + five[0] + five[1] + five[2] / 2;
      int centre_y = y;
      if (!column_confirms(image, levels, x, y, dark, module, centre_y)) continue;
      const auto same = [&](const FinderPattern& p) {
        return std::abs(p.x - x) <= 2 * module && std::abs(p.y - centre_y) <= 2 * module;
      };
      // Patterns of nearby rows are the latest found: looked for from the end.
      const auto seen = std::find_if(found.rbegin(), found.rend(), same);
      if (seen != found.rend())
        ++seen->rows;
      else
        found.push_back(FinderPattern{x, centre_y, module, 1});
    }
  }
  std::erase_if(found, [](const FinderPattern& p) { return p.rows < 2; });
  return found;
}

bool symbol_likely(const std::vector<FinderPattern>& patterns) {
  // So many that looking costs more than reading: the reader decides.
  if (patterns.size() > kMostToPair) return true;
  const auto like = [](const FinderPattern& a, const FinderPattern& b) {
    return a.module <= 2 * b.module && b.module <= 2 * a.module;
  };
  // Three of like size standing as the corners of a symbol: two at about
  // the same distance from the third, at about a right angle seen from it
  // (slant and perspective allowed for), 10 (a version 1 symbol at a
  // slant) to 250 modules apart. Letters such as @ look like one pattern,
  // and lines of them like patterns in a column, but not like this.
  for (const FinderPattern& corner : patterns) {
    for (const FinderPattern& b : patterns) {
      if (&b == &corner || !like(b, corner)) continue;
      const float bx = static_cast<float>(b.x - corner.x), by = static_cast<float>(b.y - corner.y);
      const float to_b = std::hypot(bx, by);
      const float module = (b.module + corner.module) / 2;
      if (to_b < 10 * module || to_b > 250 * module) continue;
      for (const FinderPattern& c : patterns) {
        if (&c <= &b || &c == &corner || !like(c, corner)) continue;
        const float cx = static_cast<float>(c.x - corner.x), cy = static_cast<float>(c.y - corner.y);
        const float to_c = std::hypot(cx, cy);
        if (to_c < 0.7f * to_b || to_c > to_b / 0.7f) continue;
        const float cosine = (bx * cx + by * cy) / (to_b * to_c);
        if (std::abs(cosine) <= 0.4f) return true;
      }
    }
  }
  return false;
}

}  // namespace zarnex::scanning
