/*
 * Checks, through the text that render() returns, how Metrics counts requests. It counts them per
 * endpoint and status, keeps started() minus finished() as the in-flight gauge, counts error names
 * with unknown ones folded into OTHER, and keeps a cumulative latency histogram with its count and
 * sum. Each test calls started() before every finished(), as a request would.
 */
#include "serve/metrics.h"

#include <gtest/gtest.h>

namespace zarnex::serve {
namespace {

TEST(Metrics, CountsRequestsErrorsAndInFlight) {
  Metrics metrics;
  metrics.started();
  metrics.started();
  metrics.finished(Endpoint::kEncode, 200, "", 0.0003);
  EXPECT_EQ(metrics.in_flight(), 1);
  const std::string text = metrics.render();
  EXPECT_NE(text.find("zarnex_http_requests_total{endpoint=\"encode\",status=\"200\"} 1\n"),
            std::string::npos);
  EXPECT_NE(text.find("zarnex_http_requests_in_flight 1\n"), std::string::npos);
  // An empty error name adds no error series at all, not even one with an empty label.
  EXPECT_EQ(text.find("zarnex_http_errors_total{"), std::string::npos);
}

TEST(Metrics, ErrorNamesOfTheLibraryAndOfHttp) {
  Metrics metrics;
  // ERROR_CHECKSUM is counted twice and NOT_FOUND keeps its own name, while SOMETHING is expected
  // under OTHER.
  for (const char* name : {"ERROR_CHECKSUM", "ERROR_CHECKSUM", "NOT_FOUND", "SOMETHING"}) {
    metrics.started();
    metrics.finished(Endpoint::kDecode, 422, name, 0.001);
  }
  const std::string text = metrics.render();
  EXPECT_NE(text.find("zarnex_http_errors_total{endpoint=\"decode\",error=\"ERROR_CHECKSUM\"} 2\n"),
            std::string::npos);
  EXPECT_NE(text.find("{endpoint=\"decode\",error=\"NOT_FOUND\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("{endpoint=\"decode\",error=\"OTHER\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("{endpoint=\"decode\",status=\"422\"} 4\n"), std::string::npos);
}

TEST(Metrics, HistogramIsCumulative) {
  Metrics metrics;
  // The buckets are cumulative. 0.0001 counts from 0.0005 upward, the two 0.004 join from 0.005,
  // and 7.0 only in +Inf. The sum is 0.0001 + 0.004 + 0.004 + 7.0 = 7.0081.
  for (double seconds : {0.0001, 0.004, 0.004, 7.0}) {
    metrics.started();
    metrics.finished(Endpoint::kQr, 200, "", seconds);
  }
  const std::string text = metrics.render();
  const std::string prefix = "zarnex_http_request_duration_seconds_bucket{endpoint=\"qr\",le=\"";
  EXPECT_NE(text.find(prefix + "0.0005\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find(prefix + "0.0025\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find(prefix + "0.005\"} 3\n"), std::string::npos);
  EXPECT_NE(text.find(prefix + "2.5\"} 3\n"), std::string::npos);
  EXPECT_NE(text.find(prefix + "+Inf\"} 4\n"), std::string::npos);
  EXPECT_NE(text.find("zarnex_http_request_duration_seconds_count{endpoint=\"qr\"} 4\n"),
            std::string::npos);
  EXPECT_NE(text.find("zarnex_http_request_duration_seconds_sum{endpoint=\"qr\"} 7.0081\n"),
            std::string::npos);
}

}  // namespace
}  // namespace zarnex::serve
