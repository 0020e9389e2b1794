#ifndef ZARNEX_BASE_COPY_BYTES_H_
#define ZARNEX_BASE_COPY_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarnex {

/// Copies @a n bytes that do not overlap. Short copies (the element names and
/// most values of a document) are done with a few fixed-size moves instead of
/// a call to memcpy, which costs more than the copy itself at these sizes.
/// Reads and writes only the @a n bytes.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    // Two (or four) eight-byte moves that overlap in the middle.
    std::uint64_t a, b;
    if (n > 16) {
      std::uint64_t c, d;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + 8, 8);
      std::memcpy(&c, from + n - 16, 8);
      std::memcpy(&d, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + 8, &b, 8);
      std::memcpy(to + n - 16, &c, 8);
      std::memcpy(to + n - 8, &d, 8);
      return;
    }
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n != 0) {
    // One to three bytes: the first, the middle and the last.
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

}  // namespace zarnex

#endif  // ZARNEX_BASE_COPY_BYTES_H_
