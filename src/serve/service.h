#ifndef ZARNEX_SERVE_SERVICE_H_
#define ZARNEX_SERVE_SERVICE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/metrics.h"

namespace zarnex::serve {

class BulkStream;

/// One HTTP request as the service sees it, independent of the server
/// library: the method, the path (without the query), the two headers that
/// choose the forms, the query's arguments (decoded) and the body (owned: a
/// bulk answer keeps it while it is read).
struct Request {
  std::string_view method;
  std::string_view path;
  std::string_view content_type;
  std::string_view accept;
  std::vector<std::pair<std::string, std::string>> query;
  std::string body;
};

/// One answer. A bulk answer carries a stream that writes its body as the
/// client reads it (then body is empty).
struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  /// The error name counted in the metrics and logged: the library's
  /// ("ERROR_CHECKSUM") or the HTTP layer's ("NOT_FOUND"); empty on success.
  std::string error_name;
  std::unique_ptr<BulkStream> stream;
};

/// The limits of the service (see zarnex-serve --help).
struct Limits {
  std::size_t max_body = std::size_t{1} << 20;
  std::size_t max_bulk_body = std::size_t{64} << 20;
};

/// The endpoints of the service: each request is answered from its
/// method, path, headers, query and body alone; nothing is kept from one
/// request to the next but the metrics.
class Service {
 public:
  Service(Limits limits, Metrics& metrics) : limits_(limits), metrics_(metrics) {}

  /// The endpoint a path names (Endpoint::kOther for none).
  static Endpoint endpoint(std::string_view path);

  /// The largest body the endpoint of @a path takes.
  std::size_t body_limit(Endpoint endpoint) const;

  /// The refusal of a request that its headers and query already decide,
  /// before its body is read: 404, 405, 415, 406, 400 for a query argument
  /// and 413 for a @a content_length beyond the limit; nullopt when the
  /// body is to be read.
  std::optional<Response> refuse(const Request& request,
                                 std::optional<std::size_t> content_length) const;

  /// The answer to a whole request (including the refusals of refuse()).
  Response handle(Request request) const;

  /// The problem+json answer of an HTTP-level refusal: @a status, its
  /// error name ("PAYLOAD_TOO_LARGE") and a sentence for people.
  static Response problem(int status, std::string_view error_name,
                          std::string_view detail);

 private:
  Response answer(Endpoint endpoint, Request& request) const;

  Limits limits_;
  Metrics& metrics_;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_SERVICE_H_
