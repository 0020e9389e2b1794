#ifndef ZARNEX_SERVE_OPTIONS_H_
#define ZARNEX_SERVE_OPTIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "serve/service.h"

namespace zarnex::serve {

enum class LogFormat { kText, kJson, kOff };

/// The settings of zarnex-serve, from its command line and its
/// configuration file.
struct ServeOptions {
  std::string address = "127.0.0.1";
  int port = 8080;                 // 0: any free port (printed at start)
  int threads = 0;                 // 0: one per processor
  Limits limits;
  int max_bulk_requests = 0;       // bulk requests at once; 0: the threads
  int max_connections = 1024;
  int max_per_address = 256;       // connections from one client address
  int timeout = 10;                // seconds a connection may stay silent
  int request_timeout = 120;       // seconds a body may take to arrive whole
  int grace = 10;                  // seconds requests may take to finish at a stop
  // Per connection: its request line, headers and buffers, zeroed between
  // requests. Above 32 KiB libmicrohttpd maps it on its own and gives it back
  // when the connection closes; a smaller one comes from malloc and stays
  // with the process after a burst of connections.
  std::size_t connection_memory = 40 * 1024;
  LogFormat log = LogFormat::kText;
  WorkerLimits workers;            // the scanning workers (--scan_*)
  bool help = false;
  bool version = false;
};

/// The options parsed from @a args (without the program name), or the
/// error line of the first one that cannot be read in @a error. The files
/// of --config=FILE are read first, so the other options win over them.
ServeOptions parse_serve_options(const std::vector<std::string>& args, std::string& error);

/// Applies the lines of a configuration file, @a text read from @a file:
/// `name = value` with the names of the command line's options (without
/// their "--"), blank lines and lines starting with '#'. False, with an
/// error line naming the file and the line in @a error, at the first line
/// that is not an option or has a bad value.
bool apply_serve_config(std::string_view text, const std::string& file, ServeOptions& options,
                        std::string& error);

/// The text of --help.
const char* serve_usage();

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_OPTIONS_H_
