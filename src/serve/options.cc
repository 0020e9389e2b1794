/*
 * Builds ServeOptions from the command line and from configuration files. parse_serve_options
 * applies every --config file first, in order, turning each name = value line into --name=value
 * for apply_serve_option. It then applies the remaining arguments, so the command line overrides
 * the files. apply_serve_option checks each value against its range and writes the field. Its
 * error sentences begin with the program name, which configuration errors replace with the file
 * and line.
 */
#include "serve/options.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace zarnex::serve {
namespace {

// Used here with int and std::size_t. The whole text must be a number within [low, high], and out
// is written only on success, so a refused value leaves the field as it was.
template <typename Number>
bool parse_number(std::string_view text, Number low, Number high, Number& out) {
  Number n{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no leading '+' or blank, and end must reach the last character, so 80x or a
  // leading space is refused.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < low ||
      n > high)
    return false;
  out = n;
  return true;
}

// A size in bytes, with an optional suffix k, M or G (powers of 1024).
bool parse_size(std::string_view text, std::size_t& out) {
  std::size_t scale = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': scale = std::size_t{1} << 10; break;
      case 'm': case 'M': scale = std::size_t{1} << 20; break;
      case 'g': case 'G': scale = std::size_t{1} << 30; break;
      default: break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  std::size_t n = 0;
  // The bound 2^40 / scale keeps n * scale at most 2^40 bytes, and the low bound 1 refuses zero.
  // Example: 64M gives scale 2^20 and n = 64, so out = 67108864. A suffix alone leaves empty text,
  // which is refused.
  if (!parse_number<std::size_t>(text, 1, (std::size_t{1} << 40) / scale, n)) return false;
  out = n * scale;
  return true;
}

// The options of the scanning workers (serve/worker_pool.h): true when
// @a name is one of them, with @a ok whether its value was read.
bool parse_worker_option(std::string_view name, std::string_view value, WorkerLimits& workers,
                         bool& ok, std::string& expected) {
  // Each entry ties an option name to a pointer to an int member of WorkerLimits with its range
  // and message, so one loop reads every entry.
  struct Number {
    std::string_view name;
    int WorkerLimits::*field;
    int low;
    int high;
    const char* expected;
  };
  static constexpr Number kNumbers[] = {
      {"--scan_workers", &WorkerLimits::workers, 1, 256, "a number of workers from 1 to 256"},
      {"--scan_queue", &WorkerLimits::queue, 0, 65536, "a number from 0 to 65536"},
      {"--scan_cpu", &WorkerLimits::cpu_seconds, 1, 3600, "seconds from 1 to 3600"},
      {"--scan_timeout", &WorkerLimits::wall_seconds, 1, 3600, "seconds from 1 to 3600"},
  };
  for (const Number& number : kNumbers) {
    if (name != number.name) continue;
    // workers.*number.field is the member that the entry points to, and parse_number writes it
    // only when the value is in range.
    ok = parse_number(value, number.low, number.high, workers.*number.field);
    expected = number.expected;
    return true;
  }
  // --scan_memory is a std::size_t, not an int, so it is handled apart from the table, with a
  // floor of 256 MiB on top of parse_size's range.
  if (name != "--scan_memory") return false;
  ok = parse_size(value, workers.memory) && workers.memory >= (std::size_t{256} << 20);
  expected = "a size of at least 256M";
  return true;
}

// The prefix of every error message. apply_serve_config cuts exactly this many characters from the
// errors of apply_serve_option, whose messages begin with the same text.
constexpr std::string_view kProgram = "zarnex-serve: ";
constexpr std::string_view kConfig = "--config";

// --config=FILE (or --config alone, refused for its missing value).
bool is_config(std::string_view arg) {
  // The character after --config must be '=' or absent, so --configure is not taken for it.
  return arg.starts_with(kConfig) && (arg.size() == kConfig.size() || arg[kConfig.size()] == '=');
}

// A configuration file is a few lines: more is not one.
constexpr std::size_t kMaxConfigSize = std::size_t{1} << 20;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool read_config_file(const std::string& path, std::string& text, std::string& error) {
  // unique_ptr calls FileClose only for a non-null pointer, so a failed fopen is never closed and
  // is caught by the check below.
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  char buffer[16 * 1024];
  std::size_t n = 0;
  // The size is checked before each read, so reading stops once the text passes 1 MiB, at most one
  // 16 KiB buffer beyond it, and the test below refuses it.
  while (file && text.size() <= kMaxConfigSize &&
         (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    text.append(buffer, n);
  // Both a failed fopen and a read error report strerror(errno), the reason the C library left.
  if (!file || std::ferror(file.get())) {
    error = std::string(kProgram) + "cannot read the configuration file " + path + ": " +
            std::strerror(errno);
    return false;
  }
  if (text.size() > kMaxConfigSize) {
    error = std::string(kProgram) + "the configuration file " + path +
            " is larger than 1 MiB";
    return false;
  }
  return true;
}

// Applies one option of the command line, or says in @a error why it
// cannot.
bool apply_serve_option(ServeOptions& options, const std::string& arg, std::string& error) {
  // Everything after the first '=' is the value, so --address=a=b gives the value a=b.
  const std::size_t equals = arg.find('=');
  const std::string_view name = std::string_view(arg).substr(0, equals);
  const std::string_view value =
      equals == std::string::npos ? std::string_view() : std::string_view(arg).substr(equals + 1);
  const bool has_value = equals != std::string::npos;
  bool ok = true;
  std::string expected;
  if (name == "--help" || name == "-h") {
    options.help = true;
  } else if (name == "--version" || name == "-v") {
    options.version = true;
  } else if (name == "--address") {
    options.address = std::string(value);
    // Only emptiness is checked here; the address text itself is not.
    ok = !value.empty();
    expected = "an IPv4 or IPv6 address";
  } else if (name == "--port") {
    ok = parse_number(value, 0, 65535, options.port);
    expected = "a port from 0 to 65535";
  } else if (name == "--threads") {
    ok = parse_number(value, 0, 1024, options.threads);
    expected = "a number of threads from 0 to 1024";
  } else if (name == "--max_body") {
    ok = parse_size(value, options.limits.max_body);
    expected = "a size in bytes, such as 1M";
  } else if (name == "--max_bulk_body") {
    ok = parse_size(value, options.limits.max_bulk_body);
    expected = "a size in bytes, such as 64M";
  } else if (name == "--max_bulk_requests") {
    ok = parse_number(value, 0, 65536, options.max_bulk_requests);
    expected = "a number from 0 to 65536";
  } else if (name == "--max_connections") {
    ok = parse_number(value, 1, 1 << 20, options.max_connections);
    expected = "a number from 1 to 1048576";
  } else if (name == "--max_per_address") {
    ok = parse_number(value, 0, 1 << 20, options.max_per_address);
    expected = "a number from 0 (no limit) to 1048576";
  } else if (name == "--timeout") {
    ok = parse_number(value, 1, 3600, options.timeout);
    expected = "seconds from 1 to 3600";
  } else if (name == "--request_timeout") {
    ok = parse_number(value, 1, 86400, options.request_timeout);
    expected = "seconds from 1 to 86400";
  } else if (name == "--grace") {
    ok = parse_number(value, 0, 3600, options.grace);
    expected = "seconds from 0 to 3600";
  } else if (name == "--connection_memory") {
    ok = parse_size(value, options.connection_memory) &&
         options.connection_memory >= 8192;
    expected = "a size of at least 8k";
  } else if (name == "--log") {
    if (value == "text") options.log = LogFormat::kText;
    else if (value == "json") options.log = LogFormat::kJson;
    else if (value == "off") options.log = LogFormat::kOff;
    else ok = false;
    expected = "text, json or off";
  } else if (parse_worker_option(name, value, options.workers, ok, expected)) {
  } else if (name == kConfig) {
    // Read before the rest of the command line (parse_serve_options).
    ok = !value.empty();
    expected = "a file name";
  } else {
    // Unknown names return here, before the value check, with the whole argument quoted.
    error = "zarnex-serve: unknown option '" + arg + "' (zarnex-serve --help lists them)";
    return false;
  }
  // Every option other than the two flags needs '=', so --port alone fails here with an empty
  // value and the expected form.
  if (!ok || (!has_value && !options.help && !options.version)) {
    error = "zarnex-serve: invalid value '" + std::string(value) + "' of " +
            std::string(name) + ": expected " + expected;
    return false;
  }
  return true;
}

}  // namespace

bool apply_serve_config(std::string_view text, const std::string& file, ServeOptions& options,
                        std::string& error) {
  // '\r' counts as a blank, so files with CRLF line ends read the same.
  constexpr std::string_view kBlanks = " \t\r";
  const auto trim = [&](std::string_view part) {
    const std::size_t first = part.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::string_view();
    return part.substr(first, part.find_last_not_of(kBlanks) - first + 1);
  };
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The count includes blank and comment lines, so errors name the file's own line number.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    const std::string_view name = trim(line.substr(0, equals));
    // The line as the option it stands for; a name without '=' is a flag,
    // as on the command line (where every setting takes a value).
    std::string arg = "--" + std::string(name);
    // Example: port = 8080 becomes --port=8080, and port alone becomes --port, which
    // apply_serve_option refuses for its missing value.
    if (equals != std::string_view::npos) arg.append("=").append(trim(line.substr(equals + 1)));
    const std::string where = std::string(kProgram) + file + ":" + std::to_string(number) + ": ";
    // help, version and config are refused in a file; kConfig.substr(2) is config, so a file
    // cannot name another file.
    if (name == "help" || name == "version" || name == kConfig.substr(2)) {
      error = where + "--" + std::string(name) + " is an option of the command line only";
      return false;
    }
    if (!apply_serve_option(options, arg, error)) {
      error = where + error.substr(kProgram.size());
      return false;
    }
  }
  return true;
}

ServeOptions parse_serve_options(const std::vector<std::string>& args, std::string& error) {
  // error is written only when an option fails, and options then hold whatever was applied before
  // the failing argument.
  ServeOptions options;
  // The configuration files first, in their order: the command line's
  // other options win over them wherever they stand.
  for (const std::string& arg : args) {
    if (!is_config(arg)) continue;
    // A bare --config fails here for its missing value, so the substr below always starts after
    // the '='.
    if (!apply_serve_option(options, arg, error)) return options;
    const std::string path = arg.substr(kConfig.size() + 1);
    std::string text;
    // Each file is applied on top of the previous ones, so when two files set the same option the
    // later file wins.
    if (!read_config_file(path, text, error) || !apply_serve_config(text, path, options, error))
      return options;
  }
  for (const std::string& arg : args) {
    // The first pass has already handled --config arguments, so they are skipped here.
    if (!is_config(arg) && !apply_serve_option(options, arg, error)) return options;
  }
  return options;
}

// A raw string literal has static storage, so the pointer stays valid for the program's life and
// needs no freeing.
const char* serve_usage() {
  return R"(zarnex-serve: Zarnex codes over HTTP, and a web page for people.

Usage: zarnex-serve [options]

  --address=ADDR           address to listen on (default 127.0.0.1; :: or
                           0.0.0.0 for every interface)
  --port=N                 port (default 8080; 0 picks a free one)
  --threads=N              worker threads, 0 for one per processor (default 0)
  --max_body=SIZE          largest body of a single request (default 1M)
  --max_bulk_body=SIZE     largest body of a bulk or scan request (default 64M)
  --max_bulk_requests=N    bulk requests served at once, and scan requests,
                           more get 429 (default 0: the number of threads)
  --max_connections=N      connections open at once (default 1024)
  --max_per_address=N      connections from one client address, 0 for no
                           limit (default 256)
  --timeout=SECONDS        a connection silent this long is closed (default 10)
  --request_timeout=SECONDS
                           a request (headers and body) not whole this long
                           after its connection was ready for it has its
                           connection closed (default 120)
  --grace=SECONDS          at SIGTERM, SIGINT or SIGHUP, how long requests in
                           progress may take to finish (default 10)
  --connection_memory=SIZE memory of a connection for its request line,
                           headers and buffers (default 40k)
  --log=text|json|off      the request log on standard error (default text)
  --config=FILE            read options from FILE first, one a line as
                           name = value (port = 8080); '#' starts a comment
                           line; options on the command line win

Scanning runs in worker processes, each under its limits; a file that
makes its worker outgrow one is answered 422, and the worker replaced:
  --scan_workers=N         scans run at once, one worker process each
                           (default 2)
  --scan_queue=N           scans waiting for a worker, more get 429
                           (default 16)
  --scan_memory=SIZE       address space of a worker (default 1G)
  --scan_cpu=SECONDS       processor time of one scan (default 20)
  --scan_timeout=SECONDS   time of one scan, and longest wait for a worker
                           (default 30)
Stamping (POST /v1/stamp) runs in the same workers, under the same limits,
and takes bodies as large as scanning does.

  --help, --version
  --probe=URL              alone: GET URL of a running service (its
                           /health) and exit 0 when it answers 200, else 1
                           (a container's health check)

Under systemd, a listening socket passed to it (LISTEN_FDS, socket
activation) is used instead of --address and --port, and READY=1 and
STOPPING=1 are sent to NOTIFY_SOCKET (Type=notify).

Endpoints (GET /v1/openapi.json describes them in full):
  GET  /                   the web page
  POST /v1/encode          XML or JSON document -> code
  POST /v1/decode          code -> XML or JSON document
  POST /v1/qr              document or code -> PNG or SVG QR symbol
  POST /v1/check           document -> findings
  POST /v1/scan            PNG, JPEG or PDF -> the codes it shows, decoded
  POST /v1/stamp           PDF and document or code -> the stamped PDF
  POST /v1/bulk/encode     one document per line -> JSON lines
  POST /v1/bulk/decode     one code per line -> JSON lines
  GET  /health, GET /metrics, GET /v1/openapi.json

Log line (text): time client method path status bytes milliseconds error
  2026-01-31T12:00:00.123Z 127.0.0.1 POST /v1/encode 200 61 0.214 -
SIZE takes a suffix k, M or G (powers of 1024).
)";
}

}  // namespace zarnex::serve
