/*
 * Parses media types and Accept headers for content negotiation. parse_accept turns an Accept
 * value into ranges with a quality in thousandths, dropping any range it cannot read.
 * choose_media_type scores each offered type by the most specific range that matches it and keeps
 * the first type with the highest quality above zero. Ranges are lowered before comparison, so
 * offered types must already be lower case.
 */
#include "serve/negotiation.h"

#include <vector>

namespace zarnex::serve {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A quality value "0", "0.5", "1", "1.000": in thousandths, or -1.
int parse_quality(std::string_view text) {
  // Only 0 or 1 may lead, with at most three decimals. "0.25" gives 0 + 200 + 50 = 250, "1.5"
  // gives 1500 and fails the final check, and "0.1234" fails the length check.
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return -1;
  int value = (text[0] - '0') * 1000;
  if (text.size() == 1) return value;
  if (text[1] != '.' || text.size() > 5) return -1;
  int scale = 100;
  for (std::size_t i = 2; i < text.size(); ++i, scale /= 10) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value += (text[i] - '0') * scale;
  }
  return value > 1000 ? -1 : value;
}

struct Range {
  std::string type;     // "text", or "*"
  std::string subtype;  // "plain", or "*"
  int quality = 1000;
};

std::vector<Range> parse_accept(std::string_view accept) {
  std::vector<Range> ranges;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    std::string_view item = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view()
                                             : accept.substr(comma + 1);
    std::string_view params;
    if (const std::size_t semi = item.find(';'); semi != std::string_view::npos) {
      params = item.substr(semi + 1);
      item = item.substr(0, semi);
    }
    item = trim(item);
    const std::size_t slash = item.find('/');
    // Items such as garbage, /x or text/ are skipped.
    if (item.empty() || slash == std::string_view::npos || slash == 0 ||
        slash + 1 == item.size())
      continue;
    Range range{lower(item.substr(0, slash)), lower(item.substr(slash + 1))};
    if (range.type == "*" && range.subtype != "*") continue;
    bool readable = true;
    while (!params.empty()) {
      const std::size_t semi = params.find(';');
      const std::string_view param = trim(params.substr(0, semi));
      params = semi == std::string_view::npos ? std::string_view()
                                              : params.substr(semi + 1);
      // Only q is read, and only when '=' follows it directly; other parameters are ignored. A
      // range with an unreadable q is dropped whole rather than given quality 1000.
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        range.quality = parse_quality(trim(param.substr(2)));
        if (range.quality < 0) readable = false;
      }
    }
    if (readable) ranges.push_back(std::move(range));
  }
  return ranges;
}

}  // namespace

std::string media_type(std::string_view content_type) {
  return lower(trim(content_type.substr(0, content_type.find(';'))));
}

int choose_media_type(std::string_view accept,
                      std::span<const std::string_view> offered) {
  // A blank header accepts the first offered type; with nothing offered there is nothing to pick.
  if (trim(accept).empty()) return offered.size() == 0 ? -1 : 0;
  const std::vector<Range> ranges = parse_accept(accept);
  int best = -1;
  int best_quality = 0;
  int index = 0;
  for (std::string_view type : offered) {
    const std::size_t slash = type.find('/');
    const std::string_view main = type.substr(0, slash);
    const std::string_view sub = type.substr(slash + 1);
    int specificity = 0;
    int quality = 0;
    for (const Range& range : ranges) {
      int s = 0;
      if (range.type == main && range.subtype == sub) s = 3;
      else if (range.type == main && range.subtype == "*") s = 2;
      else if (range.type == "*") s = 1;
      if (s > specificity) {
        specificity = s;
        quality = range.quality;
      }
    }
    // best_quality starts at 0 and must be exceeded, so a type of quality 0, or one no range
    // matches, is never chosen, and an earlier type keeps its place against equal quality.
    if (quality > best_quality) {
      best = index;
      best_quality = quality;
    }
    ++index;
  }
  return best;
}

}  // namespace zarnex::serve
