/*
 * Splits a multipart/form-data body into named parts without copying their bytes. read_form takes
 * the boundary from the Content-Type value through parameter(), then walks the body with one
 * offset through delimiter, header lines and data, in turn. Each part's data is a string_view into
 * the body, so the body must outlive the parts vector. An error stops the walk and comes back as a
 * sentence for the client, and parts read before it stay in the vector.
 */
#include "serve/multipart.h"

#include <cctype>

#include "serve/negotiation.h"

namespace zarnex::serve {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The value of parameter @a name of a header value such as
// `form-data; name="pdf"; filename="a.pdf"` (quotes removed, a backslash
// taking the next character as it is); nullopt-like false when absent.
bool parameter(std::string_view header, std::string_view name, std::string& value) {
  // The first segment, the media type itself, is skipped: only text after a ';' is read as
  // name=value, so a value of just boundary=b yields nothing.
  std::size_t at = header.find(';');
  while (at != std::string_view::npos) {
    header.remove_prefix(at + 1);
    const std::size_t equals = header.find('=');
    if (equals == std::string_view::npos) return false;
    const bool wanted = same_word(trim(header.substr(0, equals)), name);
    header = trim(header.substr(equals + 1));
    value.clear();
    if (!header.empty() && header.front() == '"') {
      std::size_t i = 1;
      for (; i < header.size() && header[i] != '"'; ++i) {
        // A backslash is dropped and the character after it kept, so an escaped quote does not end
        // the value.
        if (header[i] == '\\' && i + 1 < header.size()) ++i;
        value.push_back(header[i]);
      }
      if (i == header.size()) return false;  // no closing quote
      header.remove_prefix(i + 1);
      at = header.find(';');
    } else {
      at = header.find(';');
      value = trim(header.substr(0, at));
    }
    // Other parameters are parsed in full rather than skipped, so a quoted one may hold ';'
    // without breaking the walk; value is overwritten by each.
    if (wanted) return true;
  }
  return false;
}

}  // namespace

std::string read_form(std::string_view content_type, std::string_view body,
                      std::vector<FormPart>& parts) {
  parts.clear();
  std::string boundary;
  // 70 is the longest boundary the multipart standard allows; a longer one is refused as if it
  // were absent.
  if (!parameter(content_type, "boundary", boundary) || boundary.empty() ||
      boundary.size() > 70)
    return "The Content-Type multipart/form-data needs its boundary, as in "
           "multipart/form-data; boundary=x.";
  // The delimiter carries the line end before it, so the CRLF that ends a part's data belongs to
  // the delimiter and not to the data.
  const std::string delimiter = "\r\n--" + boundary;
  // The first delimiter may open the body (without its line end).
  std::size_t at = body.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2)
                       ? 0
                       : body.find(delimiter);
  if (at == std::string_view::npos) return "The body holds no part: its boundary is missing.";
  // Example with boundary b: a body starting with --b and CRLF matches at 0 without a line end, so
  // the offset moves 3 bytes onto the CRLF; a delimiter found later moves the full 5.
  at += at == 0 && body.substr(0, 2) != "\r\n" ? delimiter.size() - 2 : delimiter.size();
  for (;;) {
    // Two dashes straight after a delimiter close the body; nothing after them is read.
    if (body.substr(at, 2) == "--") return parts.empty() ? "The body holds no part." : "";
    // Blanks may follow a delimiter before its line end.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != "\r\n") return "The body's parts are not separated as its boundary says.";
    at += 2;
    // This is checked before the part is read, so with 16 parts already taken a seventeenth is
    // refused.
    if (parts.size() == kMaxFormParts)
      return "The body holds more than " + std::to_string(kMaxFormParts) + " parts.";
    FormPart part;
    bool named = false;
    // The part's header lines, up to an empty line.
    for (;;) {
      const std::size_t end = body.find("\r\n", at);
      if (end == std::string_view::npos) return "The body ends within the headers of a part.";
      const std::string_view line = body.substr(at, end - at);
      at = end + 2;
      if (line.empty()) break;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return "A part has a header line without a colon.";
      const std::string_view name = trim(line.substr(0, colon));
      const std::string_view value = trim(line.substr(colon + 1));
      if (same_word(name, "Content-Disposition")) {
        // A later Content-Disposition line replaces the verdict of an earlier one; parameter()
        // writes the name straight into part.name.
        named = same_word(trim(value.substr(0, value.find(';'))), "form-data") &&
                parameter(value, "name", part.name);
      } else if (same_word(name, "Content-Type")) {
        part.type = media_type(value);
      }
    }
    if (!named) return "A part has no Content-Disposition: form-data with its name.";
    const std::size_t end = body.find(delimiter, at);
    if (end == std::string_view::npos)
      return "The body ends before the closing boundary of its part '" + part.name + "'.";
    part.data = body.substr(at, end - at);
    parts.push_back(std::move(part));
    at = end + delimiter.size();
  }
}

}  // namespace zarnex::serve
