#ifndef ZARNEX_SERVE_MULTIPART_H_
#define ZARNEX_SERVE_MULTIPART_H_

#include <string>
#include <string_view>
#include <vector>

namespace zarnex::serve {

/// One part of a multipart/form-data body: the name its Content-Disposition
/// gives it, its media type (serve/negotiation.h's media_type(); empty when
/// the part has no Content-Type) and its bytes, a view into the body.
struct FormPart {
  std::string name;
  std::string type;
  std::string_view data;
};

/// The most parts a body may hold.
inline constexpr std::size_t kMaxFormParts = 16;

/// Splits @a body, a multipart/form-data body whose boundary the
/// Content-Type header value @a content_type gives, into its parts, in
/// their order. Returns an empty string on success, otherwise a sentence
/// for the client: no boundary, a body that does not begin with it or ends
/// before its closing delimiter, a part without a name or with headers
/// that cannot be read, more than kMaxFormParts parts.
std::string read_form(std::string_view content_type, std::string_view body,
                      std::vector<FormPart>& parts);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_MULTIPART_H_
