#ifndef ZARNEX_SERVE_PROBE_H_
#define ZARNEX_SERVE_PROBE_H_

#include <string>
#include <string_view>

namespace zarnex::serve {

/// The argument that makes zarnex-serve a health probe of a running one
/// (`zarnex-serve --probe=http://127.0.0.1:8080/health`): a container's
/// health check, in an image that has no HTTP client of its own.
inline constexpr std::string_view kProbeArgument = "--probe=";

/// Sends GET to @a url (http://HOST[:PORT]/PATH, HOST a name or an address,
/// [IPv6] in brackets) and waits at most @a seconds for the status line:
/// 0 when it is 200, otherwise 1 with the reason in @a why.
int probe(const std::string& url, int seconds, std::string& why);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_PROBE_H_
