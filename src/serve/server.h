#ifndef ZARNEX_SERVE_SERVER_H_
#define ZARNEX_SERVE_SERVER_H_

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "serve/descriptor.h"
#include "serve/metrics.h"
#include "serve/options.h"
#include "serve/service.h"

struct MHD_Daemon;

namespace zarnex::serve {

/// The HTTP server around a Service: libmicrohttpd's worker threads, each
/// polling its own connections, the limits on connections (counted here,
/// never left to libmicrohttpd), the deadline of a whole request, the
/// checks of the request's framing, the request log and the graceful stop.
/// Destroying a started server stops it at once.
class Server {
 public:
  Server(const ServeOptions& options, const Service& service, Metrics& metrics);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  /// Listens on @a socket, a listening socket passed by a service manager,
  /// rather than on one of its own (--address and --port are then unused).
  /// Called before start().
  void listen_on(Descriptor socket);

  /// Binds the address and starts the threads; false with the reason in
  /// @a error when it cannot.
  bool start(std::string& error);

  /// The address listened on: --address, or that of a passed socket.
  const std::string& address() const { return address_; }
  /// The port listened on (the one picked for --port=0).
  int port() const { return port_; }
  int threads() const { return threads_; }

  /// Stops accepting connections, lets the requests in progress finish
  /// for at most @a grace (answers made meanwhile close their connection),
  /// then stops the threads. Returns how many requests were still in
  /// progress when the grace ran out.
  std::int64_t stop(std::chrono::milliseconds grace);

  /// Writes one line to standard error, whole. Request lines are gathered
  /// and written in batches, at most a tenth of a second after they were
  /// made (a write per request costs a busy server a tenth of its
  /// requests); @a now writes the line, and all before it, at once.
  void log(std::string_view line, bool now = false);

  // The callbacks of libmicrohttpd reach the server through these.
  struct Callbacks;
  // A connection as the server counts it, from its accept to its close.
  struct Connection;

 private:
  struct DaemonStop {
    void operator()(MHD_Daemon* daemon) const;
  };

  void log_message(std::string_view message);
  bool try_slot(std::atomic<int>& active);
  bool listen_socket(std::string& error);
  bool passed_address(std::string& error);
  bool admit(int client, const sockaddr_storage& peer, socklen_t size);
  // Counts a connection out; with @a record, only if it is still that one.
  void forget(int client, const Connection* record = nullptr);
  void reap_slow_requests();
  void accept_connections();
  void stop_accepting();
  void write_log();
  void log_writer();

  ServeOptions options_;
  const Service& service_;
  Metrics& metrics_;
  int threads_ = 1;
  std::string address_;
  int port_ = 0;
  bool passed_socket_ = false;  // listener_ came from a service manager
  int max_bulk_ = 1;
  std::atomic<int> bulk_active_{0};
  std::atomic<int> scan_active_{0};
  std::atomic<bool> stopping_{false};
  // The lines not yet written, and the thread that writes them.
  std::mutex log_mutex_;
  std::string log_pending_;
  std::mutex log_write_mutex_;  // keeps batches in order
  std::condition_variable log_wake_;
  bool log_closing_ = false;
  std::thread log_thread_;
  // The listening socket is the server's own: its thread accepts every
  // waiting connection as soon as it comes and hands it to libmicrohttpd,
  // whose loop would take one a round (with a few hundred busy
  // connections, a new one waited seconds for its first answer).
  Descriptor listener_;
  Descriptor accept_wake_;  // an eventfd that stops the accepting thread
  std::thread accept_thread_;
  // The open connections by descriptor, and how many each client address
  // holds. A connection stays here until libmicrohttpd has closed it, so
  // the counts never let it reach its own limits (0.9.75 deadlocks a
  // worker thread that refuses a connection handed to it).
  std::mutex connections_mutex_;
  std::unordered_map<int, std::shared_ptr<Connection>> connections_;
  std::unordered_map<std::string, int> per_address_;
  // Cuts off a request not whole within --request_timeout of its
  // connection's being ready for it, headers included.
  std::mutex reaper_mutex_;
  std::condition_variable reaper_wake_;
  bool reaper_closing_ = false;
  std::thread reaper_thread_;
  std::unique_ptr<MHD_Daemon, DaemonStop> daemon_;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_SERVER_H_
