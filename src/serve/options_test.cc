/*
 * Tests the option parser, the configuration reader and the help text through parse_serve_options,
 * apply_serve_config and serve_usage. Most checks compare whole error lines, so rewording a
 * message or its "zarnex-serve: " prefix breaks them. One test writes and removes a temporary
 * file, and the last reads the shipped configuration file from the source tree.
 */
#include "serve/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace zarnex::serve {
namespace {

// The tests reuse one error string, so it is cleared first to keep an earlier case's message out
// of this call's check.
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
  // Size suffixes are binary: 16k is 16 × 1024 bytes and 2M is 2 << 20.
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
  // Each of these must fail on its own with "invalid value": a port above 65535, an empty value,
  // no '=' at all, negative threads, sizes the parser refuses, an unknown log format and zero
  // timeouts. Only that phrase is checked.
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
  // A queue of 0 is accepted, although 0 workers is refused below.
  options = parse({"--scan_workers=3", "--scan_queue=0", "--scan_memory=2G", "--scan_cpu=5",
                   "--scan_timeout=7"},
                  error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.workers.workers, 3);
  EXPECT_EQ(options.workers.queue, 0);
  EXPECT_EQ(options.workers.memory, std::size_t{2} << 30);
  EXPECT_EQ(options.workers.cpu_seconds, 5);
  EXPECT_EQ(options.workers.wall_seconds, 7);
  // Each is just outside its bound: 257 workers, 255M of memory, 3601 seconds, a negative queue,
  // no size at all and zero CPU seconds.
  for (const char* arg : {"--scan_workers=0", "--scan_workers=257", "--scan_queue=-1",
                          "--scan_memory=255M", "--scan_memory=", "--scan_cpu=0",
                          "--scan_timeout=3601"}) {
    parse({arg}, error);
    EXPECT_NE(error.find("invalid value"), std::string::npos) << arg;
  }
  EXPECT_NE(std::string(serve_usage()).find("--scan_timeout=SECONDS"), std::string::npos);
}

// A configuration file's lines against the options they set, or the error
// line of the first that is wrong (its number counts blank and comment
// lines, and the value is read as the command line reads it).
TEST(ServeOptions, ConfigurationLines) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The cases cover, in order: blanks and carriage returns around name and value are trimmed; line
  // numbers count blank and comment lines; a name without '=', or with nothing after it, gets an
  // empty value; a '#' after a value belongs to the value; spaces inside a value stay; "--" is
  // prepended to the name as written, giving "----port"; help, version and config are refused
  // whatever follows them.
  const Case cases[] = {
      {"# every line a setting\n\nport = 9000\nlog=json\n  max_connections =  512  \r\n"
       "scan_memory = 2G\naddress = ::1\n",
       ""},
      {"port = 9000\ncolour = red\n",
       "zarnex-serve: serve.conf:2: unknown option '--colour=red' (zarnex-serve --help lists "
       "them)"},
      {"\n# port\n\nport = 70000\n",
       "zarnex-serve: serve.conf:4: invalid value '70000' of --port: expected a port from 0 to "
       "65535"},
      {"port\n", "zarnex-serve: serve.conf:1: invalid value '' of --port: expected a port from "
                 "0 to 65535"},
      {"port =\n", "zarnex-serve: serve.conf:1: invalid value '' of --port: expected a port "
                   "from 0 to 65535"},
      {"log = json # the request log\n",
       "zarnex-serve: serve.conf:1: invalid value 'json # the request log' of --log: expected "
       "text, json or off"},
      {"max_body = 1 M\n",
       "zarnex-serve: serve.conf:1: invalid value '1 M' of --max_body: expected a size in "
       "bytes, such as 1M"},
      {"--port = 9000\n",
       "zarnex-serve: serve.conf:1: unknown option '----port=9000' (zarnex-serve --help lists "
       "them)"},
      {"help\n", "zarnex-serve: serve.conf:1: --help is an option of the command line only"},
      {"version = yes\n",
       "zarnex-serve: serve.conf:1: --version is an option of the command line only"},
      {"config = other.conf\n",
       "zarnex-serve: serve.conf:1: --config is an option of the command line only"},
  };
  for (const Case& c : cases) {
    ServeOptions options;
    std::string error;
    const bool applied = apply_serve_config(c.text, "serve.conf", options, error);
    EXPECT_EQ(error, c.error) << c.text;
    // True exactly when no error line is expected.
    EXPECT_EQ(applied, *c.error == '\0') << c.text;
  }
  ServeOptions options;
  std::string error;
  // The first case again, now checking the values it set.
  ASSERT_TRUE(apply_serve_config(cases[0].text, "serve.conf", options, error));
  EXPECT_EQ(options.port, 9000);
  EXPECT_EQ(options.log, LogFormat::kJson);
  EXPECT_EQ(options.max_connections, 512);
  EXPECT_EQ(options.workers.memory, std::size_t{2} << 30);
  EXPECT_EQ(options.address, "::1");
}

// --config=FILE is read before the other options wherever it stands, so
// the command line wins; a file that cannot be read is an error line.
TEST(ServeOptions, ConfigurationFile) {
  const std::string path = testing::TempDir() + "zarnex_serve_options.conf";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is parsed.
  std::ofstream(path) << "port = 9000\nlog = json\ntimeout = 30\n";
  std::string error;
  // --config comes last here, yet the command line's 9001 still beats the file's 9000, while log
  // and timeout come from the file.
  ServeOptions options = parse({"--port=9001", "--config=" + path}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.port, 9001);
  EXPECT_EQ(options.log, LogFormat::kJson);
  EXPECT_EQ(options.timeout, 30);
  options = parse({"--config=" + path, "--log=off"}, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(options.port, 9000);
  EXPECT_EQ(options.log, LogFormat::kOff);
  // A wrong line stops the start even when the command line sets its
  // option.
  std::ofstream(path) << "port = 9000\nthreads = many\n";
  parse({"--threads=2", "--config=" + path}, error);
  EXPECT_EQ(error, "zarnex-serve: " + path +
                       ":2: invalid value 'many' of --threads: expected a number of threads "
                       "from 0 to 1024");
  // For a missing file and for a directory, the error line ends with the system's text for the
  // failure.
  std::remove(path.c_str());
  parse({"--config=" + path}, error);
  EXPECT_EQ(error, "zarnex-serve: cannot read the configuration file " + path +
                       ": No such file or directory");
  parse({"--config=" + testing::TempDir()}, error);
  EXPECT_EQ(error, "zarnex-serve: cannot read the configuration file " + testing::TempDir() +
                       ": Is a directory");
  parse({"--config"}, error);
  EXPECT_EQ(error, "zarnex-serve: invalid value '' of --config: expected a file name");
  EXPECT_NE(std::string(serve_usage()).find("--config=FILE"), std::string::npos);
}

// The configuration file installed with the service shows every setting of
// --help (not --config and --probe, which only the command line takes),
// each line (uncommented) setting the option's default.
TEST(ServeOptions, ShippedConfigurationShowsTheDefaults) {
  std::ifstream in(ZARNEX_SOURCE_DIR "/packaging/serve.conf");
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  // A shown setting is a line "#name = value" with no blank after the '#'; other comment lines are
  // skipped, and each match is kept with its '#' removed.
  const std::regex setting(R"(^#([a-z_]+) = .*$)");
  std::string uncommented;
  std::set<std::string> shown;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, setting)) continue;
    shown.insert(match[1]);
    uncommented += line.substr(1) + "\n";
  }
  const std::string usage = serve_usage();
  // Each "--name=" in the help text must be shown in the file; options written without '=' are not
  // matched, and config and probe are exempt.
  const std::regex option(R"(--([a-z_]+)=)");
  for (auto at = std::sregex_iterator(usage.begin(), usage.end(), option);
       at != std::sregex_iterator(); ++at) {
    const std::string name = (*at)[1];
    EXPECT_TRUE(name == "config" || name == "probe" || shown.count(name) == 1) << name;
  }

  const ServeOptions defaults;
  ServeOptions options;
  // A non-default address makes the comparison fail unless the file sets it; the other fields
  // start at their defaults, so any line setting a different value fails the comparison as well.
  options.address = "set by the file";
  std::string error;
  ASSERT_TRUE(apply_serve_config(uncommented, "serve.conf", options, error)) << error;
  // Every setting the file can make, as one value.
  const auto settings = [](const ServeOptions& o) {
    return std::tuple(o.address, o.port, o.threads, o.limits.max_body, o.limits.max_bulk_body,
                      o.max_bulk_requests, o.max_connections, o.max_per_address, o.timeout,
                      o.request_timeout, o.grace, o.connection_memory, o.log, o.workers.workers,
                      o.workers.queue, o.workers.memory, o.workers.cpu_seconds,
                      o.workers.wall_seconds);
  };
  EXPECT_TRUE(settings(options) == settings(defaults));
}

}  // namespace
}  // namespace zarnex::serve
