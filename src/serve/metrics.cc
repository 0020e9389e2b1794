/*
 * Counts finished requests and renders them as Prometheus text. finished puts each request into a
 * status slot, an error-name slot, a latency bucket and a microsecond sum, all per endpoint, and
 * lowers the in-flight gauge that started raised, so the two calls go in pairs. render reads every
 * counter with relaxed loads and prints only the non-zero series. An error name is stored only as
 * its slot number, and error_slot_name turns that number back into the name.
 */
#include "serve/metrics.h"

#include <cstdio>

#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

constexpr std::array<std::string_view, kEndpointCount> kEndpointNames = {
    "page", "encode", "decode", "qr", "check", "scan", "bulk_encode",
    "bulk_decode", "health", "metrics", "openapi", "other"};

// The library's error codes run from -4 to 15; their slots come first,
// then the HTTP names, then one slot for any other name.
constexpr int kLowestStatus = -4;
constexpr int kHighestStatus = 15;
// Twenty slots, one per library code from -4 to 15; slot 0 stands for -4.
constexpr int kLibrarySlots = kHighestStatus - kLowestStatus + 1;

// Slots 0 to 19 name library codes, the next eleven name HTTP errors in kHttpErrorNames order, and
// any higher slot is OTHER; for example, slot 21 is NOT_FOUND.
std::string error_slot_name(int slot) {
  if (slot < kLibrarySlots) return error_name(slot + kLowestStatus);
  slot -= kLibrarySlots;
  if (slot < static_cast<int>(kHttpErrorNames.size()))
    return std::string(kHttpErrorNames[slot]);
  return "OTHER";
}

// Searches every slot but the last, comparing rendered names; a name that matches none goes to the
// last slot, OTHER.
int error_slot(std::string_view name, int slots) {
  for (int s = 0; s < slots - 1; ++s) {
    if (s + kLowestStatus == 0) continue;  // success has no error name
    if (error_slot_name(s) == name) return s;
  }
  return slots - 1;
}

void append_double(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  out.append(text);
}

}  // namespace

std::string_view endpoint_name(Endpoint endpoint) {
  return kEndpointNames[static_cast<int>(endpoint)];
}

void Metrics::finished(Endpoint endpoint, int status, std::string_view error_name,
                       double seconds) {
  // Twenty library slots, eleven HTTP slots and OTHER use 32 of the 40 error slots.
  static_assert(kLibrarySlots + kHttpErrorNames.size() < kErrorSlots);
  const int e = static_cast<int>(endpoint);
  // A status not in kStatuses, such as 302, stays in the last slot and renders as "other".
  int slot = kStatusSlots - 1;
  for (std::size_t i = 0; i < kStatuses.size(); ++i)
    if (kStatuses[i] == status) slot = static_cast<int>(i);
  requests_[e][slot].fetch_add(1, std::memory_order_relaxed);
  if (!error_name.empty())
    errors_[e][error_slot(error_name, kLibrarySlots + kHttpErrorNames.size() + 1)]
        .fetch_add(1, std::memory_order_relaxed);
  // Finds the first bucket whose bound is not below the duration: 0.003 s passes 0.0005, 0.001 and
  // 0.0025 and stops at 0.005; anything above 2.5 s reaches the extra +Inf slot.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  buckets_[e][bucket].fetch_add(1, std::memory_order_relaxed);
  // Rounds to whole microseconds, so 0.0031234 s adds 3123.
  micros_[e].fetch_add(static_cast<std::uint64_t>(seconds * 1e6 + 0.5),
                       std::memory_order_relaxed);
  // Lowers the gauge that started raised; calling finished without started drives it below zero.
  in_flight_.fetch_sub(1, std::memory_order_relaxed);
}

std::string Metrics::render() const {
  const int error_slots = kLibrarySlots + kHttpErrorNames.size() + 1;
  std::string out;
  out.reserve(8192);
  out.append(
      "# HELP zarnex_http_requests_total Requests answered, by endpoint and "
      "HTTP status.\n# TYPE zarnex_http_requests_total counter\n");
  for (int e = 0; e < kEndpointCount; ++e) {
    for (int s = 0; s < kStatusSlots; ++s) {
      const std::uint64_t n = requests_[e][s].load(std::memory_order_relaxed);
      if (n == 0) continue;
      out.append("zarnex_http_requests_total{endpoint=\"")
          .append(kEndpointNames[e])
          .append("\",status=\"")
          .append(s < static_cast<int>(kStatuses.size()) ? std::to_string(kStatuses[s])
                                                         : std::string("other"))
          .append("\"} ")
          .append(std::to_string(n))
          .push_back('\n');
    }
  }
  out.append(
      "# HELP zarnex_http_errors_total Requests that failed, by endpoint and "
      "error name.\n# TYPE zarnex_http_errors_total counter\n");
  for (int e = 0; e < kEndpointCount; ++e) {
    for (int s = 0; s < error_slots; ++s) {
      const std::uint64_t n = errors_[e][s].load(std::memory_order_relaxed);
      if (n == 0) continue;
      out.append("zarnex_http_errors_total{endpoint=\"")
          .append(kEndpointNames[e])
          .append("\",error=\"")
          .append(error_slot_name(s))
          .append("\"} ")
          .append(std::to_string(n))
          .push_back('\n');
    }
  }
  out.append(
      "# HELP zarnex_http_request_duration_seconds Time from the request's "
      "headers to the end of its answer.\n"
      "# TYPE zarnex_http_request_duration_seconds histogram\n");
  for (int e = 0; e < kEndpointCount; ++e) {
    std::uint64_t total = 0;
    for (const Counter& c : buckets_[e]) total += c.load(std::memory_order_relaxed);
    // An endpoint with no recorded request is left out of the histogram.
    if (total == 0) continue;
    const std::string label = std::string("endpoint=\"").append(kEndpointNames[e]) + "\"";
    std::uint64_t cumulative = 0;
    // Prints the buckets cumulatively, ending with +Inf; that last count covers every request and
    // is repeated as _count.
    for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += buckets_[e][b].load(std::memory_order_relaxed);
      out.append("zarnex_http_request_duration_seconds_bucket{").append(label);
      out.append(",le=\"");
      if (b < kBuckets.size()) append_double(out, kBuckets[b]);
      else out.append("+Inf");
      out.append("\"} ").append(std::to_string(cumulative)).push_back('\n');
    }
    out.append("zarnex_http_request_duration_seconds_sum{").append(label).append("} ");
    // The sum is kept in integer microseconds and turned back into seconds here.
    append_double(out, static_cast<double>(micros_[e].load(std::memory_order_relaxed)) / 1e6);
    out.append("\nzarnex_http_request_duration_seconds_count{").append(label).append("} ");
    out.append(std::to_string(cumulative)).push_back('\n');
  }
  out.append(
      "# HELP zarnex_http_requests_in_flight Requests received and not yet "
      "answered.\n# TYPE zarnex_http_requests_in_flight gauge\n"
      "zarnex_http_requests_in_flight ");
  out.append(std::to_string(in_flight())).push_back('\n');
  return out;
}

}  // namespace zarnex::serve
