#ifndef ZARNEX_SERVE_NEGOTIATION_H_
#define ZARNEX_SERVE_NEGOTIATION_H_

#include <span>
#include <string>
#include <string_view>

namespace zarnex::serve {

/// The media type of a Content-Type header value: "type/subtype" in lower
/// case, without parameters or blanks; empty for an empty value.
std::string media_type(std::string_view content_type);

/// Which of @a offered (media types in lower case, in the server's order of
/// preference) an Accept header value asks for: the index of the one with
/// the highest quality, the first of equals; -1 when the header refuses
/// them all. Each offered type takes the quality of the most specific range
/// that matches it ("text/plain" before "text/*" before "*/*"); a type no
/// range matches, or one of quality 0, is refused. An empty header accepts
/// everything (index 0). Ranges that cannot be read are skipped.
int choose_media_type(std::string_view accept,
                      std::span<const std::string_view> offered);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_NEGOTIATION_H_
