#ifndef ZARNEX_XML_XML_WRITER_SIMD_H_
#define ZARNEX_XML_XML_WRITER_SIMD_H_

// The scans of the XML writer, each as the build runs it (sixteen bytes at a
// time where ZARNEX_SIMD_SSE2 of base/simd.h is on) and as its portable
// twin, byte by byte through a table, which other targets run. Used by
// tests, to check both against each other on one machine; where the switch
// is off the two run the same code. The writer calls its own inlined copies.
// Internal to xml/.
//
// Special bytes are those that character data cannot hold as they are
// (& < > CR LF); bytes to look at (suspect) are those, every other control
// byte but TAB and every byte from 0x80 on.

#include <cstddef>
#include <string_view>

namespace zarnex::xml::scans {

/// One bit per byte of the sixteen at @a p (bit k for p[k]), set for a
/// special byte. Reads all sixteen.
unsigned special_mask(const char* p);
unsigned special_mask_portable(const char* p);

/// As special_mask(), for a byte to look at.
unsigned suspect_mask(const char* p);
unsigned suspect_mask_portable(const char* p);

/// The position of the first special byte of @a text from @a from on, or
/// the text's size. Reads only the text.
std::size_t next_special(std::string_view text, std::size_t from);
std::size_t next_special_portable(std::string_view text, std::size_t from);

/// As next_special(), for a byte to look at.
std::size_t next_suspect(std::string_view text, std::size_t from);
std::size_t next_suspect_portable(std::string_view text, std::size_t from);

/// Looks at every byte of @a text from @a from on that suspect_mask() marks
/// (@a from is one of them, or the text's end): each must start a character
/// that XML carries (base/xml_text.h's character_length()). Returns false at the
/// first that does not. Otherwise returns true and sets @a first_special to
/// the first special byte, or to the text's size when there is none.
bool check_marked(std::string_view text, std::size_t from,
                  std::size_t* first_special);
bool check_marked_portable(std::string_view text, std::size_t from,
                           std::size_t* first_special);

}  // namespace zarnex::xml::scans

#endif  // ZARNEX_XML_XML_WRITER_SIMD_H_
