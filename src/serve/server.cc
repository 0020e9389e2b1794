#include "serve/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

std::int64_t steady_now() { return SteadyClock::now().time_since_epoch().count(); }

// The client's address as bytes, the key of the count per address.
std::string address_key(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    return std::string(reinterpret_cast<const char*>(&in4), sizeof in4);
  }
  if (peer.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    return std::string(reinterpret_cast<const char*>(&in6), sizeof in6);
  }
  return std::string();
}

// A byte allowed in a header's name (a token).
bool token_byte(unsigned char c) {
  return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The request target as it came, before its escapes were undone: a
// control byte, or an escaped one in the path (%00 anywhere), is refused,
// as a decoded NUL would cut the path short.
bool target_acceptable(std::string_view target) {
  const auto nibble = [](char c) {
    return c <= '9' ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
  };
  const std::size_t query = target.find('?');
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c != '%' || i + 2 >= target.size() ||
        std::isxdigit(static_cast<unsigned char>(target[i + 1])) == 0 ||
        std::isxdigit(static_cast<unsigned char>(target[i + 2])) == 0)
      continue;
    const int byte = nibble(target[i + 1]) * 16 + nibble(target[i + 2]);
    if (byte == 0 || ((byte < 0x20 || byte == 0x7f) && i < query)) return false;
  }
  return true;
}

// What the headers say about the framing of the body, gathered so that
// every ambiguity can be refused before a byte of the body is read.
struct Framing {
  int content_lengths = 0;
  int transfer_encodings = 0;
  bool chunked = true;  // every Transfer-Encoding is exactly "chunked"
  int hosts = 0;
  bool bad_name = false;
  bool bad_value = false;
  bool folded = false;
};

MHD_Result look_at_header(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& framing = *static_cast<Framing*>(cls);
  const std::string_view name = key == nullptr ? "" : key;
  const std::string_view text = value == nullptr ? "" : value;
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
        return token_byte(static_cast<unsigned char>(c));
      }))
    framing.bad_name = true;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) framing.bad_value = true;
  // libmicrohttpd (0.9.75) cuts the head into names and values where it
  // lies, a value after its name; an obsolete folded line is glued to the
  // name elsewhere (`Content-Type: application/\r\n json` becomes a header
  // "Content-Typejson"), so its value no longer follows it.
  if (!text.empty() && !name.empty() && text.data() <= name.data() + name.size())
    framing.folded = true;
  const auto is = [&](std::string_view wanted) {
    return name.size() == wanted.size() && strncasecmp(key, wanted.data(), wanted.size()) == 0;
  };
  if (is(MHD_HTTP_HEADER_CONTENT_LENGTH)) ++framing.content_lengths;
  if (is(MHD_HTTP_HEADER_HOST)) ++framing.hosts;
  if (is(MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    ++framing.transfer_encodings;
    framing.chunked = framing.chunked && strcasecmp(text.data(), "chunked") == 0;
  }
  return MHD_YES;
}

// Why the request's head cannot be read one way only (a proxy in front
// might read it another), or an empty text.
std::string framing_fault(MHD_Connection* connection, std::string_view version) {
  Framing framing;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, look_at_header, &framing);
  if (framing.bad_name) return "A header's name is not a token (a space before its colon?).";
  if (framing.bad_value) return "A header's value holds a control character.";
  if (framing.folded) return "A header is folded over two lines.";
  if (framing.content_lengths > 1) return "The request has more than one Content-Length.";
  if (framing.transfer_encodings > 0 && framing.content_lengths > 0)
    return "The request has both Content-Length and Transfer-Encoding.";
  if (framing.transfer_encodings > 1 || !framing.chunked)
    return "The only Transfer-Encoding read here is a single 'chunked'.";
  if (framing.hosts > 1) return "The request has more than one Host.";
  if (framing.hosts == 0 && version == MHD_HTTP_VERSION_1_1)
    return "An HTTP/1.1 request needs a Host header.";
  return std::string();
}

MHD_Result add_query_argument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& query = *static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  query.emplace_back(key == nullptr ? "" : key, value == nullptr ? "" : value);
  return MHD_YES;
}

}  // namespace

// A connection as the server counts it. Its descriptor is valid for as
// long as it is in the server's table (libmicrohttpd closes it only after
// telling the server).
struct Server::Connection : std::enable_shared_from_this<Server::Connection> {
  int fd = -1;
  std::string address;
  // Since when (steady clock ticks) the connection waits for a request, or
  // the rest of one; 0 while a request is being answered.
  std::atomic<std::int64_t> waiting_since{0};
  std::atomic<bool> cut{false};  // shut down by the reaper
  // The target of the current request as it came (for its log line), when
  // it was refused.
  bool bad_target = false;
  std::string raw_target;
  // Where the target's text ends in libmicrohttpd's buffer; the version
  // follows it at once unless a NUL cut the target short.
  const char* target_end = nullptr;
};

// One request, from its headers to the end of its answer. libmicrohttpd
// holds it between the calls of the access handler; the completion
// callback takes it back and destroys it.
struct Exchange {
  Server* server = nullptr;
  std::shared_ptr<Server::Connection> connection;  // kept until the request's end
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
  std::atomic<int>* slot = nullptr;  // the bulk or scan slot held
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
  static void* uri_logged(void* cls, const char* uri, MHD_Connection* connection);
  static void connection_event(void* cls, MHD_Connection* connection, void** socket_context,
                               MHD_ConnectionNotificationCode code);
  static Server::Connection* record(MHD_Connection* connection);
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
  // Decoded documents and the metrics are nobody's to keep, and the page
  // links to nothing that should learn where its visitor came from.
  MHD_add_response_header(mhd.get(), MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(mhd.get(), "Referrer-Policy", "no-referrer");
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
                                     const char* method, const char* version,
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
      if (Server::Connection* found = record(connection))
        owned->connection = found->shared_from_this();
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

      // A head that could be read two ways is refused before its body, and
      // the connection closed after the answer: what follows the head is
      // never read as a request.
      Server::Connection* record = exchange->connection.get();
      std::string fault;
      // libmicrohttpd cuts the request line where it lies: the version's
      // text starts right after the target's, unless a NUL ended the
      // target early.
      if (record != nullptr && !record->bad_target && version != nullptr && *version != 0 &&
          version != record->target_end + 1) {
        record->bad_target = true;
        record->raw_target = exchange->path;
      }
      if (record != nullptr && record->bad_target) {
        exchange->path = std::move(record->raw_target);
        fault = "The request target holds a control character.";
      } else {
        fault = framing_fault(connection, version);
      }
      if (!fault.empty()) {
        if (record != nullptr) record->waiting_since.store(0, std::memory_order_relaxed);
        Response refused = Service::problem(400, "BAD_REQUEST", fault);
        refused.headers.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
        return answer(*exchange, connection, std::move(refused));
      }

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
        if (refusal->status == 413) {
          if (record != nullptr) record->waiting_since.store(0, std::memory_order_relaxed);
          return answer(*exchange, connection, std::move(*refusal));
        }
        exchange->refusal = std::move(refusal);
        return MHD_YES;
      }
      // Bulk bodies and those for the workers (scan, stamp) may take
      // --max_bulk_body each: at most --max_bulk_requests of each kind
      // are held at once.
      const Route* route = Service::route(exchange->path);
      const BodySlot slot = route != nullptr ? route->slot : BodySlot::kNone;
      if (slot != BodySlot::kNone) {
        const bool worker = slot == BodySlot::kWorker;
        std::atomic<int>& slots = worker ? server.scan_active_ : server.bulk_active_;
        if (!server.try_slot(slots)) {
          if (record != nullptr) record->waiting_since.store(0, std::memory_order_relaxed);
          Response busy = Service::problem(
              429, "TOO_MANY_REQUESTS",
              "Every " + std::string(worker ? route->work : "bulk") + " slot is taken (" +
                  std::to_string(server.max_bulk_) + " at once); try again shortly.");
          busy.headers.emplace_back("Retry-After", "1");
          return answer(*exchange, connection, std::move(busy));
        }
        exchange->slot = &slots;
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
    if (exchange->connection != nullptr)
      exchange->connection->waiting_since.store(0, std::memory_order_relaxed);
    if (exchange->refusal) return answer(*exchange, connection, std::move(*exchange->refusal));
    if (exchange->overflow)
      return answer(*exchange, connection,
                    Service::problem(413, "PAYLOAD_TOO_LARGE",
                                     "The body is more than the " +
                                         std::to_string(exchange->limit) +
                                         " bytes this endpoint takes."));
    Request request{exchange->method, exchange->path, exchange->content_type,
                    exchange->accept, std::move(exchange->query), std::move(exchange->body)};
    if (exchange->connection != nullptr) request.connection = exchange->connection->fd;
    Response response = server.service_.handle(std::move(request));
    // A scan's body has gone to its worker, or been refused, once handle()
    // returns: its slot is free again (jobs waiting for a worker are the
    // pool's to bound). A bulk body lives on in the answer's stream to its
    // end.
    if (exchange->slot == &server.scan_active_) {
      exchange->slot->fetch_sub(1, std::memory_order_relaxed);
      exchange->slot = nullptr;
    }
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
  if (exchange->slot != nullptr) exchange->slot->fetch_sub(1, std::memory_order_relaxed);
  if (Server::Connection* record = exchange->connection.get()) {
    if (record->cut.load(std::memory_order_relaxed) && !exchange->answered)
      exchange->error_name = "REQUEST_TIMEOUT";
    // The connection waits for its next request from now.
    record->waiting_since.store(steady_now(), std::memory_order_relaxed);
  }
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

Server::Connection* Server::Callbacks::record(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info == nullptr ? nullptr : static_cast<Server::Connection*>(info->socket_context);
}

// Sees the request target before its escapes are undone; the verdict
// waits in the connection's record for the access handler.
void* Server::Callbacks::uri_logged(void*, const char* uri, MHD_Connection* connection) {
  if (Server::Connection* record = Callbacks::record(connection)) {
    const std::string_view target = uri == nullptr ? "" : uri;
    record->bad_target = !target_acceptable(target);
    record->raw_target = record->bad_target ? std::string(target) : std::string();
    record->target_end = target.data() + target.size();
  }
  return nullptr;
}

void Server::Callbacks::connection_event(void* cls, MHD_Connection* connection,
                                         void** socket_context,
                                         MHD_ConnectionNotificationCode code) {
  Server& server = *static_cast<Server*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) return;
    std::lock_guard<std::mutex> lock(server.connections_mutex_);
    const auto found = server.connections_.find(info->connect_fd);
    if (found != server.connections_.end()) *socket_context = found->second.get();
  } else if (*socket_context != nullptr) {
    auto* record = static_cast<Server::Connection*>(*socket_context);
    server.forget(record->fd, record);
    *socket_context = nullptr;
  }
}

void Server::Callbacks::log(void* cls, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  static_cast<Server*>(cls)->log_message(text);
}

void Server::log_message(std::string_view message) {
  if (options_.log == LogFormat::kOff) return;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
    message.remove_suffix(1);
  std::string line;
  if (options_.log == LogFormat::kJson) {
    line = "{\"event\":\"server\",\"message\":";
    append_json_string(line, message);
    line.append("}\n");
  } else {
    line = "zarnex-serve: ";
    line.append(escaped_text(message)).push_back('\n');
  }
  log(line);
}

void Server::DaemonStop::operator()(MHD_Daemon* daemon) const { MHD_stop_daemon(daemon); }

Server::Server(const ServeOptions& options, const Service& service, Metrics& metrics)
    : options_(options), service_(service), metrics_(metrics), address_(options.address) {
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
    std::lock_guard<std::mutex> lock(reaper_mutex_);
    reaper_closing_ = true;
  }
  reaper_wake_.notify_one();
  if (reaper_thread_.joinable()) reaper_thread_.join();
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_closing_ = true;
  }
  log_wake_.notify_one();
  if (log_thread_.joinable()) log_thread_.join();
  write_log();
}

bool Server::try_slot(std::atomic<int>& active) {
  if (active.fetch_add(1, std::memory_order_relaxed) < max_bulk_) return true;
  active.fetch_sub(1, std::memory_order_relaxed);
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

void Server::listen_on(Descriptor socket) {
  listener_ = std::move(socket);
  passed_socket_ = listener_.valid();
}

// The address and port of the passed socket, as bound by whoever made it.
bool Server::passed_address(std::string& error) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  char text[INET6_ADDRSTRLEN] = "";
  const void* host = nullptr;
  if (::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    if (address.ss_family == AF_INET6) {
      host = &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
      port_ = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    } else if (address.ss_family == AF_INET) {
      host = &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr;
      port_ = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
  }
  if (host == nullptr || inet_ntop(address.ss_family, host, text, sizeof text) == nullptr) {
    error = "zarnex-serve: cannot read the address of the socket from the service manager: " +
            std::string(std::strerror(errno));
    return false;
  }
  address_ = text;
  accept_wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!accept_wake_.valid()) {
    error = "zarnex-serve: cannot listen on the socket from the service manager: " +
            std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool Server::listen_socket(std::string& error) {
  if (passed_socket_) return passed_address(error);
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

// Counts a new connection in, or says it is one too many (for the server
// or for its client's address).
bool Server::admit(int client, const sockaddr_storage& peer, socklen_t) {
  auto connection = std::make_shared<Connection>();
  connection->fd = client;
  connection->address = address_key(peer);
  connection->waiting_since.store(steady_now(), std::memory_order_relaxed);
  const char* refused = nullptr;
  {
    std::lock_guard<std::mutex> lock(connections_mutex_);
    int& from_address = per_address_[connection->address];
    if (connections_.size() >= static_cast<std::size_t>(options_.max_connections))
      refused = "Server reached connection limit. Closing inbound connection.";
    else if (options_.max_per_address > 0 && from_address >= options_.max_per_address)
      refused = "Client address reached its connection limit. Closing inbound connection.";
    if (refused == nullptr) {
      ++from_address;
      connections_[client] = std::move(connection);
    } else if (from_address == 0) {
      per_address_.erase(connection->address);
    }
  }
  if (refused != nullptr) log_message(refused);
  return refused == nullptr;
}

void Server::forget(int client, const Connection* record) {
  std::lock_guard<std::mutex> lock(connections_mutex_);
  const auto found = connections_.find(client);
  if (found == connections_.end() || (record != nullptr && found->second.get() != record)) return;
  const auto count = per_address_.find(found->second->address);
  if (count != per_address_.end() && --count->second <= 0) per_address_.erase(count);
  connections_.erase(found);
}

// Shuts down the socket of every connection whose request (headers and
// body) has not come whole within --request_timeout of the connection's
// being ready for it; libmicrohttpd then closes the connection. Its own
// timeout starts again with every byte, so a byte now and then would hold
// a connection for ever.
void Server::reap_slow_requests() {
  const auto limit = std::chrono::duration_cast<SteadyClock::duration>(
                         std::chrono::seconds(options_.request_timeout))
                         .count();
  const auto period = std::chrono::milliseconds(
      std::clamp<std::int64_t>(options_.request_timeout * 1000 / 8, 50, 1000));
  std::unique_lock<std::mutex> wait_lock(reaper_mutex_);
  while (!reaper_wake_.wait_for(wait_lock, period, [this] { return reaper_closing_; })) {
    const std::int64_t now = steady_now();
    std::lock_guard<std::mutex> lock(connections_mutex_);
    for (const auto& [fd, connection] : connections_) {
      const std::int64_t since = connection->waiting_since.load(std::memory_order_relaxed);
      if (since == 0 || now - since <= limit || connection->cut.load(std::memory_order_relaxed))
        continue;
      connection->cut.store(true, std::memory_order_relaxed);
      ::shutdown(fd, SHUT_RDWR);
    }
  }
}

// Takes every waiting connection at once and gives it to libmicrohttpd,
// which spreads the connections over its threads. The limits on
// connections are applied here: refused ones are closed at once.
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
      if (!admit(client, peer, size)) {
        ::close(client);
        continue;
      }
      // The socket is libmicrohttpd's from here on, closed by it even
      // when it cannot take the connection.
      if (MHD_add_connection(daemon_.get(), client, reinterpret_cast<const sockaddr*>(&peer),
                             size) != MHD_YES)
        forget(client);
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
  using NotifyFunction = void (*)(void*, MHD_Connection*, void**, MHD_ConnectionNotificationCode);
  using UriFunction = void* (*)(void*, const char*, MHD_Connection*);
  // libmicrohttpd's own limits are set far above the server's, which it
  // applies before handing a connection over: each worker thread's share
  // of the limit is more than all the connections the server lets in.
  const std::int64_t room = static_cast<std::int64_t>(options_.max_connections) + 1024;
  const auto number = [](auto n) { return static_cast<std::intptr_t>(n); };
  // The logger comes first, so that it takes the messages about the other
  // options too.
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_EXTERNAL_LOGGER,
       reinterpret_cast<std::intptr_t>(static_cast<LoggerFunction>(&Callbacks::log)), this},
      {MHD_OPTION_CONNECTION_LIMIT, number(room * threads_), nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, 0, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, number(options_.timeout), nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, number(options_.connection_memory), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED,
       reinterpret_cast<std::intptr_t>(static_cast<CompletedFunction>(&Callbacks::completed)),
       this},
      {MHD_OPTION_NOTIFY_CONNECTION,
       reinterpret_cast<std::intptr_t>(static_cast<NotifyFunction>(&Callbacks::connection_event)),
       this},
      {MHD_OPTION_URI_LOG_CALLBACK,
       reinterpret_cast<std::intptr_t>(static_cast<UriFunction>(&Callbacks::uri_logged)), this},
  };
  // One thread is the daemon's own; a pool needs two or more.
  if (threads_ > 1) items.push_back({MHD_OPTION_THREAD_POOL_SIZE, number(threads_), nullptr});
  items.push_back({MHD_OPTION_END, 0, nullptr});
  daemon_.reset(MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::access, this,
                                 MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END));
  if (!daemon_) {
    error = "zarnex-serve: cannot start the server on " +
            (passed_socket_ ? address_ + " port " + std::to_string(port_)
                            : options_.address + " port " + std::to_string(options_.port)) +
            ": " + std::strerror(errno);
    stop_accepting();
    return false;
  }
  reaper_thread_ = std::thread([this] { reap_slow_requests(); });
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
