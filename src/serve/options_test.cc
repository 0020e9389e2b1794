#include "serve/options.h"

#include <gtest/gtest.h>

namespace zarnex::serve {
namespace {

ServeOptions parse(std::vector<std::string> args, std::string& error) {
  error.clear();
  return parse_serve_options(args, error);
}

TEST(ServeOptions, DefaultsAndValues) {
  std::string error;
  ServeOptions options = parse({}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.address, "127.0.0.1");
  EXPECT_EQ(options.port, 8080);
  EXPECT_EQ(options.limits.max_body, std::size_t{1} << 20);
  options = parse({"--address=::1", "--port=0", "--threads=3", "--max_body=16k",
                   "--max_bulk_body=2M", "--log=json", "--timeout=30", "--request_timeout=5"},
                  error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.address, "::1");
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.threads, 3);
  EXPECT_EQ(options.limits.max_body, 16u * 1024);
  EXPECT_EQ(options.limits.max_bulk_body, 2u << 20);
  EXPECT_EQ(options.log, LogFormat::kJson);
  EXPECT_EQ(options.timeout, 30);
  EXPECT_EQ(options.request_timeout, 5);
}

TEST(ServeOptions, RefusesWhatCannotBeRead) {
  std::string error;
  for (const char* arg : {"--port=65536", "--port=", "--port", "--threads=-1", "--max_body=0",
                          "--max_body=1T", "--log=xml", "--timeout=0", "--request_timeout=0",
                          "--connection_memory=1k"}) {
    parse({arg}, error);
    EXPECT_NE(error.find("invalid value"), std::string::npos) << arg;
  }
  parse({"--colour=red"}, error);
  EXPECT_EQ(error, "zarnex-serve: unknown option '--colour=red' (zarnex-serve --help lists them)");
}

TEST(ServeOptions, ScanWorkers) {
  std::string error;
  ServeOptions options = parse({}, error);
  EXPECT_EQ(options.workers.workers, 2);
  EXPECT_EQ(options.workers.queue, 16);
  EXPECT_EQ(options.workers.memory, std::size_t{1} << 30);
  EXPECT_EQ(options.workers.cpu_seconds, 20);
  EXPECT_EQ(options.workers.wall_seconds, 30);
  options = parse({"--scan_workers=3", "--scan_queue=0", "--scan_memory=2G", "--scan_cpu=5",
                   "--scan_timeout=7"},
                  error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.workers.workers, 3);
  EXPECT_EQ(options.workers.queue, 0);
  EXPECT_EQ(options.workers.memory, std::size_t{2} << 30);
  EXPECT_EQ(options.workers.cpu_seconds, 5);
  EXPECT_EQ(options.workers.wall_seconds, 7);
  for (const char* arg : {"--scan_workers=0", "--scan_workers=257", "--scan_queue=-1",
                          "--scan_memory=255M", "--scan_memory=", "--scan_cpu=0",
                          "--scan_timeout=3601"}) {
    parse({arg}, error);
    EXPECT_NE(error.find("invalid value"), std::string::npos) << arg;
  }
  EXPECT_NE(std::string(serve_usage()).find("--scan_timeout=SECONDS"), std::string::npos);
}

}  // namespace
}  // namespace zarnex::serve
