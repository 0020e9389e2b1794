/*
 * Gives each Endpoint its metrics and log label.
 */
#include "serve/endpoint.h"

#include <array>

namespace zarnex::serve {

std::string_view endpoint_name(Endpoint endpoint) {
  static constexpr std::array<std::string_view, kEndpointCount> kNames = {
      "page", "encode", "decode", "qr", "check", "scan", "stamp", "bulk_encode",
      "bulk_decode", "health", "metrics", "openapi", "other"};
  // Indexes by the enum's value, so the labels must stay in enum order.
  return kNames[static_cast<int>(endpoint)];
}

}  // namespace zarnex::serve
