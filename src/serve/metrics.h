#ifndef ZARNEX_SERVE_METRICS_H_
#define ZARNEX_SERVE_METRICS_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "serve/endpoint.h"

namespace zarnex::serve {

/// The counters of the service, in the Prometheus text format: requests by
/// endpoint and status, errors by endpoint and error name, a latency
/// histogram by endpoint and the requests in flight. Every member may be
/// used from any thread; counting takes no lock.
class Metrics {
 public:
  /// The upper bounds of the latency buckets, in seconds (+Inf follows).
  static constexpr std::array<double, 12> kBuckets = {
      0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};

  void started() { in_flight_.fetch_add(1, std::memory_order_relaxed); }

  /// Counts a request that has ended: its HTTP status, its error name (empty
  /// for a success; a library error name such as "ERROR_CHECKSUM" or an
  /// HTTP one such as "NOT_FOUND") and how long it took.
  void finished(Endpoint endpoint, int status, std::string_view error_name,
                double seconds);

  std::int64_t in_flight() const { return in_flight_.load(std::memory_order_relaxed); }

  /// Every counter in the Prometheus text exposition format 0.0.4.
  std::string render() const;

 private:
  static constexpr std::array<int, 14> kStatuses = {
      200, 400, 404, 405, 406, 408, 411, 413, 415, 422, 429, 431, 500, 503};
  static constexpr int kStatusSlots = kStatuses.size() + 1;  // + other
  static constexpr int kErrorSlots = 40;

  using Counter = std::atomic<std::uint64_t>;
  std::atomic<std::int64_t> in_flight_{0};
  std::array<std::array<Counter, kStatusSlots>, kEndpointCount> requests_{};
  std::array<std::array<Counter, kErrorSlots>, kEndpointCount> errors_{};
  std::array<std::array<Counter, kBuckets.size() + 1>, kEndpointCount> buckets_{};
  std::array<Counter, kEndpointCount> micros_{};  // the sum of durations
};

/// The error names counted by Metrics besides the library's: those of the
/// refusals of the HTTP layer.
inline constexpr std::array<std::string_view, 11> kHttpErrorNames = {
    "BAD_REQUEST", "NOT_FOUND", "METHOD_NOT_ALLOWED", "NOT_ACCEPTABLE",
    "REQUEST_TIMEOUT", "LENGTH_REQUIRED", "PAYLOAD_TOO_LARGE",
    "UNSUPPORTED_MEDIA_TYPE", "TOO_MANY_REQUESTS", "INTERNAL_ERROR", "ABORTED"};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_METRICS_H_
