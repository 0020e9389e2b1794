/*
 * Checks log_line against exact expected lines in both formats, built from one fixed entry whose
 * time the expected strings spell out. It also drives the time stamp cache through a new second,
 * the same second again and an earlier second, all in one thread.
 */
#include "serve/request_log.h"

#include <gtest/gtest.h>

namespace zarnex::serve {
namespace {

LogEntry entry() {
  LogEntry e;
  e.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1769860800123));
  e.client = "127.0.0.1";
  e.method = "POST";
  e.path = "/v1/encode";
  e.status = 200;
  e.bytes = 61;
  e.milliseconds = 0.2144;
  return e;
}

TEST(RequestLog, TextLine) {
  EXPECT_EQ(log_line(entry(), LogFormat::kText),
            "2026-01-31T12:00:00.123Z 127.0.0.1 POST /v1/encode 200 61 0.214 -\n");
  LogEntry failed = entry();
  failed.status = 0;
  failed.error = "ABORTED";
  failed.aborted = true;
  EXPECT_EQ(log_line(failed, LogFormat::kText),
            "2026-01-31T12:00:00.123Z 127.0.0.1 POST /v1/encode 0 61 0.214 ABORTED aborted\n");
  // Lines of other seconds and milliseconds, one after the other.
  LogEntry later = entry();
  // The order matters: the second pair reuses the first's cached second, and the third goes back a
  // second, so the cache must be rebuilt on any change, not only on an increase.
  for (const auto& [millis, time] :
       {std::pair{1769860801007LL, "2026-01-31T12:00:01.007Z"},
        std::pair{1769860801990LL, "2026-01-31T12:00:01.990Z"},
        std::pair{1769860799000LL, "2026-01-31T11:59:59.000Z"}}) {
    later.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
    later.milliseconds = 1234.5678;
    EXPECT_EQ(log_line(later, LogFormat::kText),
              std::string(time) + " 127.0.0.1 POST /v1/encode 200 61 1234.568 -\n");
  }
}

TEST(RequestLog, TextFieldsStayApartWhateverThePathHolds) {
  LogEntry odd = entry();
  // A blank, a line feed and an escape sequence in the path, and an empty client that must be
  // written as "-".
  odd.path = "/a b\n\x1b[31m";
  odd.client = "";
  EXPECT_EQ(log_line(odd, LogFormat::kText),
            "2026-01-31T12:00:00.123Z - POST /a%20b\\n\\u001b[31m 200 61 0.214 -\n");
}

TEST(RequestLog, JsonLine) {
  LogEntry e = entry();
  e.path = "/\"x\"";
  EXPECT_EQ(log_line(e, LogFormat::kJson),
            "{\"time\":\"2026-01-31T12:00:00.123Z\",\"client\":\"127.0.0.1\",\"method\":\"POST\","
            "\"path\":\"/\\\"x\\\"\",\"status\":200,\"bytes\":61,\"ms\":0.214,\"error\":null,"
            "\"aborted\":false}\n");
  e.error = "NOT_FOUND";
  EXPECT_NE(log_line(e, LogFormat::kJson).find("\"error\":\"NOT_FOUND\""), std::string::npos);
}

}  // namespace
}  // namespace zarnex::serve
