#ifndef ZARNEX_SERVE_ENDPOINT_H_
#define ZARNEX_SERVE_ENDPOINT_H_

#include <string_view>

namespace zarnex::serve {

/// What a request asked for: the label "endpoint" of the metrics and the
/// request log.
enum class Endpoint {
  kPage, kEncode, kDecode, kQr, kCheck, kScan, kStamp, kBulkEncode, kBulkDecode,
  kHealth, kMetrics, kOpenApi, kOther,
};
inline constexpr int kEndpointCount = static_cast<int>(Endpoint::kOther) + 1;

/// The label of @a endpoint: "encode", "bulk_encode", "other" (an unknown
/// path).
std::string_view endpoint_name(Endpoint endpoint);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_ENDPOINT_H_
