#ifndef ZARNEX_CODE_FIELD_SEQUENCE_SIMD_H_
#define ZARNEX_CODE_FIELD_SEQUENCE_SIMD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarnex::code::scans {

// The scans of a field sequence's text, each as the build runs it (sixteen
// bytes at a time where ZARNEX_SIMD_SSE2 of base/simd.h is on) and as its
// portable twin, byte by byte, which other targets run. Used by tests, to
// check both against each other on one machine; where the switch is off the
// two run the same code. The sequence code calls its own inlined copies.

/// The position of the first TAB in [@a from, @a size) of @a text, or
/// @a size. Reads only those bytes.
std::size_t find_tab(const char* text, std::size_t from, std::size_t size);
std::size_t find_tab_portable(const char* text, std::size_t from,
                              std::size_t size);

/// The end of a field sequence's text, the first NUL byte or the end of the
/// text, and the number of TABs before it.
struct TextScan {
  std::size_t length;
  std::uint32_t tabs;
};

/// The TextScan of @a text. Reads only its bytes.
TextScan scan_text(std::string_view text);
TextScan scan_text_portable(std::string_view text);

}  // namespace zarnex::code::scans

#endif  // ZARNEX_CODE_FIELD_SEQUENCE_SIMD_H_
