#include "serve/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "serve/bulk.h"
#include "serve/json_text.h"
#include "serve/request_log.h"

namespace zarnex::serve {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The request lines gathered before they are written at once.
constexpr std::size_t kLogBatch = 64 * 1024;

// The part of a bulk answer that libmicrohttpd holds: the stream and the
// count of bytes sent, which the request's log line reads.
struct StreamBody {
  std::unique_ptr<BulkStream> stream;
  std::shared_ptr<std::size_t> sent;
};

struct ResponseFree {
  void operator()(MHD_Response* response) const { MHD_destroy_response(response); }
};
using ResponsePtr = std::unique_ptr<MHD_Response, ResponseFree>;

std::string client_address(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return std::string();
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
              sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  return text;
}

std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value == nullptr ? std::string() : std::string(value);
}

MHD_Result add_query_argument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& query = *static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  query.emplace_back(key == nullptr ? "" : key, value == nullptr ? "" : value);
  return MHD_YES;
}

}  // namespace

// One request, from its headers to the end of its answer. libmicrohttpd
// holds it between the calls of the access handler; the completion
// callback takes it back and destroys it.
struct Exchange {
  Server* server = nullptr;
  std::chrono::system_clock::time_point time;
  SteadyClock::time_point start;
  std::string client;
  std::string method;
  std::string path;
  std::string content_type;
  std::string accept;
  std::vector<std::pair<std::string, std::string>> query;
  Endpoint endpoint = Endpoint::kOther;
  std::string body;
  std::size_t limit = 0;
  std::optional<Response> refusal;  // answered once the body has been read
  bool overflow = false;  // the body outgrew the limit; the rest is dropped
  std::size_t dropped = 0;
  bool bulk_slot = false;
  bool answered = false;
  int status = 0;
  std::string error_name;
  std::size_t bytes = 0;
  std::shared_ptr<std::size_t> streamed;  // the bytes of a streamed answer
  std::shared_ptr<PendingAnswer> pending;  // a worker's answer, awaited suspended
};

struct Server::Callbacks {
  static MHD_Result access(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char* /*version*/,
                           const char* upload_data, std::size_t* upload_data_size,
                           void** req_cls);
  static void completed(void* cls, MHD_Connection* connection, void** req_cls,
                        MHD_RequestTerminationCode code);
  static void log(void* cls, const char* format, va_list arguments);
  static ssize_t read_stream(void* cls, std::uint64_t position, char* buffer,
                             std::size_t max);
  static void free_stream(void* cls);
  static void free_body(void* cls);
  static MHD_Result answer(Exchange& exchange, MHD_Connection* connection, Response response);
};

MHD_Result Server::Callbacks::answer(Exchange& exchange, MHD_Connection* connection,
                                     Response response) {
  ResponsePtr mhd;
  if (response.stream) {
    auto body = std::make_unique<StreamBody>();
    body->stream = std::move(response.stream);
    body->sent = std::make_shared<std::size_t>(0);
    exchange.streamed = body->sent;
    mhd.reset(MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 64 * 1024, read_stream,
                                                body.get(), free_stream));
    if (mhd) body.release();  // freed by free_stream with the response
  } else {
    // The answer's text is handed over rather than copied; libmicrohttpd
    // frees it with the response.
    exchange.bytes = response.body.size();
    auto body = std::make_unique<std::string>(std::move(response.body));
    mhd.reset(MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), free_body, body.get()));
    if (mhd) body.release();
  }
  if (!mhd) return MHD_NO;
  MHD_add_response_header(mhd.get(), MHD_HTTP_HEADER_CONTENT_TYPE,
                          response.content_type.c_str());
  for (const auto& [name, value] : response.headers)
    MHD_add_response_header(mhd.get(), name.c_str(), value.c_str());
  if (response.content_type.find("html") == std::string::npos)
    MHD_add_response_header(mhd.get(), "X-Content-Type-Options", "nosniff");
  if (exchange.server->stopping_.load(std::memory_order_relaxed))
    MHD_add_response_header(mhd.get(), MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(response.status), mhd.get());
  if (queued == MHD_YES) {
    exchange.answered = true;
    exchange.status = response.status;
    exchange.error_name = std::move(response.error_name);
  }
  return queued;
}

MHD_Result Server::Callbacks::access(void* cls, MHD_Connection* connection, const char* url,
                                     const char* method, const char*,
                                     const char* upload_data, std::size_t* upload_data_size,
                                     void** req_cls) {
  Server& server = *static_cast<Server*>(cls);
  auto* exchange = static_cast<Exchange*>(*req_cls);
  try {
    if (exchange == nullptr) {
      // The first call: the headers have arrived. Whatever they already
      // decide is answered before the body is read.
      auto owned = std::make_unique<Exchange>();
      owned->server = &server;
      owned->time = std::chrono::system_clock::now();
      owned->start = SteadyClock::now();
      owned->client = client_address(connection);
      owned->method = method;
      owned->path = url;
      owned->content_type = header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
      owned->accept = header(connection, MHD_HTTP_HEADER_ACCEPT);
      MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, add_query_argument,
                                &owned->query);
      owned->endpoint = Service::endpoint(owned->path);
      exchange = owned.release();  // taken back in completed()
      *req_cls = exchange;
      server.metrics_.started();

      std::optional<std::size_t> length;
      const std::string length_text = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
      std::size_t n = 0;
      if (!length_text.empty() &&
          std::from_chars(length_text.data(), length_text.data() + length_text.size(), n).ec ==
              std::errc())
        length = n;
      const Request request{exchange->method, exchange->path, exchange->content_type,
                            exchange->accept, exchange->query, {}};
      exchange->limit = server.service_.body_limit(exchange->endpoint);
      if (auto refusal = server.service_.refuse(request, length)) {
        // A body too large is not read: the answer goes at once and the
        // connection closes after it. Other refusals wait for the end of
        // the (dropped) body, so that the connection can serve the next
        // request.
        if (refusal->status == 413) return answer(*exchange, connection, std::move(*refusal));
        exchange->refusal = std::move(refusal);
        return MHD_YES;
      }
      if (exchange->endpoint == Endpoint::kBulkEncode ||
          exchange->endpoint == Endpoint::kBulkDecode) {
        if (!server.try_bulk_slot()) {
          Response busy = Service::problem(
              429, "TOO_MANY_REQUESTS",
              "Every bulk slot is taken (" + std::to_string(server.max_bulk_) +
                  " at once); try again shortly.");
          busy.headers.emplace_back("Retry-After", "1");
          return answer(*exchange, connection, std::move(busy));
        }
        exchange->bulk_slot = true;
      }
      // Room for the announced body, but not more than a block ahead of
      // what has come: a client that announces a large body and sends
      // nothing holds no memory for it.
      if (length) exchange->body.reserve(std::min<std::size_t>(*length, 64 * 1024));
      return MHD_YES;
    }

    if (*upload_data_size != 0) {
      // A part of the body.
      const std::size_t size = *upload_data_size;
      *upload_data_size = 0;
      if (exchange->answered) return MHD_YES;
      // A body that trickles in, each part just within the silence
      // allowed, is cut off once it has taken too long as a whole. No
      // answer can be sent while a body is still coming, so the
      // connection is closed.
      if (SteadyClock::now() - exchange->start >
          std::chrono::seconds(server.options_.request_timeout)) {
        exchange->body = std::string();
        exchange->error_name = "REQUEST_TIMEOUT";
        return MHD_NO;
      }
      if (exchange->refusal || exchange->overflow ||
          exchange->body.size() + size > exchange->limit) {
        // The body of a refused request, or one without a length that
        // outgrows the limit: it is read and dropped, up to the limit and
        // a mebibyte more, then the connection is closed.
        if (!exchange->overflow) {
          exchange->overflow = true;
          exchange->body = std::string();
        }
        exchange->dropped += size;
        return exchange->dropped > exchange->limit + (std::size_t{1} << 20) ? MHD_NO
                                                                             : MHD_YES;
      }
      exchange->body.append(upload_data, size);
      return MHD_YES;
    }

    // The whole request has arrived.
    if (exchange->pending) {
      // Resumed: the worker's answer is in (status 0: the client has gone).
      Response response = std::exchange(exchange->pending, nullptr)->take();
      if (response.status == 0) {
        exchange->error_name = std::move(response.error_name);
        return MHD_NO;
      }
      return answer(*exchange, connection, std::move(response));
    }
    if (exchange->answered) return MHD_YES;
    if (exchange->refusal) return answer(*exchange, connection, std::move(*exchange->refusal));
    if (exchange->overflow)
      return answer(*exchange, connection,
                    Service::problem(413, "PAYLOAD_TOO_LARGE",
                                     "The body is more than the " +
                                         std::to_string(exchange->limit) +
                                         " bytes this endpoint takes."));
    Request request{exchange->method, exchange->path, exchange->content_type,
                    exchange->accept, std::move(exchange->query), std::move(exchange->body)};
    const MHD_ConnectionInfo* socket =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (socket != nullptr) request.connection = socket->connect_fd;
    Response response = server.service_.handle(std::move(request));
    if (response.pending) {
      // A worker makes the answer: the connection waits, suspended, and
      // this thread serves the others.
      exchange->pending = std::move(response.pending);
      MHD_suspend_connection(connection);
      exchange->pending->on_ready([connection] { MHD_resume_connection(connection); });
      return MHD_YES;
    }
    return answer(*exchange, connection, std::move(response));
  } catch (const std::bad_alloc&) {
    if (exchange == nullptr || exchange->answered) return MHD_NO;
    exchange->body = std::string();
    return answer(*exchange, connection,
                  Service::problem(503, "INTERNAL_ERROR", "The server ran out of memory."));
  }
}

void Server::Callbacks::completed(void* cls, MHD_Connection*, void** req_cls,
                                  MHD_RequestTerminationCode code) {
  Server& server = *static_cast<Server*>(cls);
  std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*req_cls));
  *req_cls = nullptr;
  if (!exchange) return;
  if (exchange->bulk_slot) server.release_bulk_slot();
  const double seconds =
      std::chrono::duration<double>(SteadyClock::now() - exchange->start).count();
  if (exchange->streamed) exchange->bytes = *exchange->streamed;
  std::string_view error = exchange->error_name;
  if (!exchange->answered) error = error.empty() ? "ABORTED" : error;
  server.metrics_.finished(exchange->endpoint, exchange->answered ? exchange->status : 0,
                           error, seconds);
  if (server.options_.log == LogFormat::kOff) return;
  LogEntry entry;
  entry.time = exchange->time;
  entry.client = exchange->client;
  entry.method = exchange->method;
  entry.path = exchange->path;
  entry.status = exchange->answered ? exchange->status : 0;
  entry.bytes = exchange->bytes;
  entry.milliseconds = seconds * 1e3;
  entry.error = error;
  entry.aborted = code != MHD_REQUEST_TERMINATED_COMPLETED_OK;
  server.log(log_line(entry, server.options_.log));
}

ssize_t Server::Callbacks::read_stream(void* cls, std::uint64_t, char* buffer,
                                       std::size_t max) {
  auto& body = *static_cast<StreamBody*>(cls);
  try {
    const std::size_t n = body.stream->read(buffer, max);
    if (n == 0) return MHD_CONTENT_READER_END_OF_STREAM;
    *body.sent += n;
    return static_cast<ssize_t>(n);
  } catch (const std::bad_alloc&) {
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
}

void Server::Callbacks::free_body(void* cls) {
  std::unique_ptr<std::string> body(static_cast<std::string*>(cls));
}

void Server::Callbacks::free_stream(void* cls) {
  std::unique_ptr<StreamBody> body(static_cast<StreamBody*>(cls));
}

void Server::Callbacks::log(void* cls, const char* format, va_list arguments) {
  Server& server = *static_cast<Server*>(cls);
  if (server.options_.log == LogFormat::kOff) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string_view message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
    message.remove_suffix(1);
  std::string line;
  if (server.options_.log == LogFormat::kJson) {
    line = "{\"event\":\"server\",\"message\":";
    append_json_string(line, message);
    line.append("}\n");
  } else {
    line = "zarnex-serve: ";
    line.append(escaped_text(message)).push_back('\n');
  }
  server.log(line);
}

void Server::DaemonStop::operator()(MHD_Daemon* daemon) const { MHD_stop_daemon(daemon); }

Server::Server(const ServeOptions& options, const Service& service, Metrics& metrics)
    : options_(options), service_(service), metrics_(metrics) {
  threads_ = options.threads > 0 ? options.threads
                                 : static_cast<int>(std::thread::hardware_concurrency());
  if (threads_ < 1) threads_ = 1;
  max_bulk_ = options.max_bulk_requests > 0 ? options.max_bulk_requests : threads_;
}

Server::~Server() {
  stop_accepting();
  // No worker resumes a connection of a stopped daemon.
  service_.stop_work();
  daemon_.reset();  // its last callbacks still log
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_closing_ = true;
  }
  log_wake_.notify_one();
  if (log_thread_.joinable()) log_thread_.join();
  write_log();
}

bool Server::try_bulk_slot() {
  if (bulk_active_.fetch_add(1, std::memory_order_relaxed) < max_bulk_) return true;
  bulk_active_.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void Server::log(std::string_view line, bool now) {
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_pending_.append(line);
    full = log_pending_.size() >= kLogBatch;
  }
  // Without the writer thread (before start) every line goes at once.
  if (now || full || !log_thread_.joinable()) write_log();
}

void Server::write_log() {
  std::lock_guard<std::mutex> write_lock(log_write_mutex_);
  std::string batch;
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    batch.swap(log_pending_);
  }
  if (!batch.empty()) {
    std::fwrite(batch.data(), 1, batch.size(), stderr);
    std::fflush(stderr);
  }
}

void Server::log_writer() {
  std::unique_lock<std::mutex> lock(log_mutex_);
  while (!log_closing_) {
    log_wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (log_pending_.empty()) continue;
    lock.unlock();
    write_log();
    lock.lock();
  }
}

bool Server::listen_socket(std::string& error) {
  sockaddr_storage address{};
  socklen_t size = 0;
  const bool six = options_.address.find(':') != std::string::npos;
  if (six) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<std::uint16_t>(options_.port));
    size = sizeof *in6;
    if (inet_pton(AF_INET6, options_.address.c_str(), &in6->sin6_addr) != 1) {
      error = "zarnex-serve: '" + options_.address + "' is not an IPv6 address";
      return false;
    }
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(static_cast<std::uint16_t>(options_.port));
    size = sizeof *in4;
    if (inet_pton(AF_INET, options_.address.c_str(), &in4->sin_addr) != 1) {
      error = "zarnex-serve: '" + options_.address + "' is not an IPv4 address";
      return false;
    }
  }
  const auto fail = [&] {
    error = "zarnex-serve: cannot listen on " + options_.address + " port " +
            std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  };
  listener_.reset(::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener_.valid()) return fail();
  const int on = 1;
  ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (six) ::setsockopt(listener_.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
      ::listen(listener_.get(), SOMAXCONN) != 0)
    return fail();
  socklen_t bound_size = sizeof address;
  if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &bound_size) != 0)
    return fail();
  port_ = ntohs(six ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  accept_wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!accept_wake_.valid()) return fail();
  return true;
}

// Takes every waiting connection at once and gives it to libmicrohttpd,
// which spreads the connections over its threads and applies the limits on
// connections (refused ones are closed at once).
void Server::accept_connections() {
  pollfd waits[2] = {{listener_.get(), POLLIN, 0}, {accept_wake_.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    for (;;) {
      sockaddr_storage peer{};
      socklen_t size = sizeof peer;
      const int client = ::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &size,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) {
        // Out of descriptors (or memory): wait a little rather than spin
        // on a connection that cannot be taken yet.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      // The socket is libmicrohttpd's from here on, closed by it even
      // when it cannot take the connection.
      MHD_add_connection(daemon_.get(), client, reinterpret_cast<const sockaddr*>(&peer),
                         size);
    }
  }
}

void Server::stop_accepting() {
  if (accept_thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(accept_wake_.get(), &one, sizeof one);
    accept_thread_.join();
  }
  listener_.reset();
  accept_wake_.reset();
}

bool Server::start(std::string& error) {
  // The writer runs before the first callback can log.
  if (options_.log != LogFormat::kOff && !log_thread_.joinable())
    log_thread_ = std::thread([this] { log_writer(); });
  if (!listen_socket(error)) {
    stop_accepting();
    return false;
  }
  // A pool of threads, each polling its own connections with poll():
  // libmicrohttpd's epoll loop (0.9.75) stalls now and then once a thread
  // holds more than about a hundred busy connections (a hundred requests a
  // second and timeouts at 256 connections, bench/serve_load.sh), where
  // poll() serves tens of thousands.
  const unsigned flags = MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG |
                         MHD_USE_NO_LISTEN_SOCKET | MHD_ALLOW_SUSPEND_RESUME;
  using LoggerFunction = void (*)(void*, const char*, va_list);
  using CompletedFunction = void (*)(void*, MHD_Connection*, void**, MHD_RequestTerminationCode);
  const auto number = [](auto n) { return static_cast<std::intptr_t>(n); };
  // The logger comes first, so that it takes the messages about the other
  // options too.
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_EXTERNAL_LOGGER,
       reinterpret_cast<std::intptr_t>(static_cast<LoggerFunction>(&Callbacks::log)), this},
      {MHD_OPTION_CONNECTION_LIMIT, number(options_.max_connections), nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, number(options_.max_per_address), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, number(options_.timeout), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, number(options_.connection_memory), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED,
       reinterpret_cast<std::intptr_t>(static_cast<CompletedFunction>(&Callbacks::completed)),
       this},
  };
  // One thread is the daemon's own; a pool needs two or more.
  if (threads_ > 1) items.push_back({MHD_OPTION_THREAD_POOL_SIZE, number(threads_), nullptr});
  items.push_back({MHD_OPTION_END, 0, nullptr});
  daemon_.reset(MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::access, this,
                                 MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END));
  if (!daemon_) {
    error = "zarnex-serve: cannot start the server on " + options_.address + " port " +
            std::to_string(options_.port) + ": " + std::strerror(errno);
    stop_accepting();
    return false;
  }
  accept_thread_ = std::thread([this] { accept_connections(); });
  return true;
}

std::int64_t Server::stop(std::chrono::milliseconds grace) {
  if (!daemon_) return 0;
  stopping_.store(true, std::memory_order_relaxed);
  stop_accepting();
  const auto deadline = SteadyClock::now() + grace;
  while (metrics_.in_flight() > 0 && SteadyClock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::int64_t left = metrics_.in_flight();
  // Scans still running are stopped: their workers are killed.
  service_.stop_work();
  daemon_.reset();
  return left;
}

}  // namespace zarnex::serve
