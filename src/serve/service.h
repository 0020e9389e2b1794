#ifndef ZARNEX_SERVE_SERVICE_H_
#define ZARNEX_SERVE_SERVICE_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/metrics.h"
#include "serve/worker_pool.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {

class BulkStream;
class PendingAnswer;

/// One HTTP request as the service sees it, independent of the server
/// library: the method, the path (without the query), the two headers that
/// choose the forms, the query's arguments (decoded) and the body (owned: a
/// bulk answer keeps it while it is read).
struct Request {
  std::string_view method;
  std::string_view path;
  std::string_view content_type;
  std::string_view accept;
  std::vector<std::pair<std::string, std::string>> query;
  std::string body;
  /// The client's socket, watched while the request waits for a worker:
  /// its close by the client cancels the work (-1: not watched).
  int connection = -1;
};

/// One answer. A bulk answer carries a stream that writes its body as the
/// client reads it (then body is empty).
struct Response {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  /// The error name counted in the metrics and logged: the library's
  /// ("ERROR_CHECKSUM") or the HTTP layer's ("NOT_FOUND"); empty on success.
  std::string error_name;
  std::unique_ptr<BulkStream> stream;
  /// An answer still being worked out by a worker process: the server
  /// waits for it without holding a thread, then answers take().
  std::shared_ptr<PendingAnswer> pending;
};

/// The answer of a job of the worker pool, once the job has ended.
class PendingAnswer {
 public:
  PendingAnswer(std::shared_ptr<Job> job, Response (*make)(Job& job))
      : job_(std::move(job)), make_(make) {}

  /// Calls @a ready once take() has the answer: at once if it has, or
  /// later on another thread. Set once.
  void on_ready(std::function<void()> ready) { job_->on_end(std::move(ready)); }

  /// The answer; status 0 (and error_name "CLIENT_GONE") when the client
  /// has gone and none is to be sent.
  Response take();

 private:
  std::shared_ptr<Job> job_;
  Response (*make_)(Job& job);
};

/// The limits of the service (see zarnex-serve --help).
struct Limits {
  std::size_t max_body = std::size_t{1} << 20;
  std::size_t max_bulk_body = std::size_t{64} << 20;
};

/// Which of the server's slots for large bodies a request holds while its
/// body is read and answered (see zarnex-serve --max_bulk_requests).
enum class BodySlot { kNone, kBulk, kWorker };

/// The media types a route reads, and the form each stands for.
struct BodyType {
  std::string_view type;
  Form form;
};

/// One route of the service: what it is, what it takes and what it
/// answers.
struct Route {
  std::string_view path;
  Endpoint endpoint = Endpoint::kOther;
  bool post = false;  // POST; otherwise GET (and HEAD)
  /// The Content-Types read (POST), the types answered in order of
  /// preference, the query arguments taken.
  std::span<const BodyType> bodies = {};
  std::span<const std::string_view> answers = {};
  std::span<const std::string_view> query = {};
  bool large_body = false;  // up to Limits::max_bulk_body, not max_body
  BodySlot slot = BodySlot::kNone;
  /// What a worker does for it, in messages ("scan"); empty when no worker
  /// has a part in it.
  std::string_view work = {};
};

/// The endpoints of the service: each request is answered from its
/// method, path, headers, query and body alone; nothing is kept from one
/// request to the next but the metrics.
class Service {
 public:
  /// Scans run in a pool of @a workers, processes of @a worker_program
  /// (the service's own, which becomes a worker with serve/worker.h's
  /// argument), started with the first scan.
  Service(Limits limits, Metrics& metrics, WorkerLimits workers = {},
          std::string worker_program = "/proc/self/exe");

  /// The endpoint a path names (Endpoint::kOther for none).
  static Endpoint endpoint(std::string_view path);

  /// The route of @a path; nullptr for none.
  static const Route* route(std::string_view path);

  /// The largest body the endpoint of @a path takes.
  std::size_t body_limit(Endpoint endpoint) const;

  /// The refusal of a request that its headers and query already decide,
  /// before its body is read: 404, 405, 415, 406, 400 for a query argument
  /// and 413 for a @a content_length beyond the limit; nullopt when the
  /// body is to be read.
  std::optional<Response> refuse(const Request& request,
                                 std::optional<std::size_t> content_length) const;

  /// The answer to a whole request (including the refusals of refuse()).
  Response handle(Request request) const;

  /// The problem+json answer of an HTTP-level refusal: @a status, its
  /// error name ("PAYLOAD_TOO_LARGE") and a sentence for people.
  static Response problem(int status, std::string_view error_name,
                          std::string_view detail);

  /// Kills the worker processes, whatever they do; the requests waiting
  /// for them are answered 503. Later scans are refused.
  void stop_work() const { pool_->stop(); }

 private:
  Response answer(const Route& route, Request& request) const;
  Response submit(const Route& route, JobKind kind, std::string input, int connection) const;

  Limits limits_;
  Metrics& metrics_;
  std::unique_ptr<WorkerPool> pool_;
};

/// The work of a scan job in a worker: @a input is the file followed by
/// the largest size taken (8 bytes) and form=json (1 byte); the answer is
/// the HTTP answer, as "status\nerror_name\ncontent_type\n" and the body.
std::string scan_job(std::string_view input);

/// The work of a stamp job in a worker: @a input as serve/stamp.h packs it;
/// the answer as scan_job()'s.
std::string stamp_job(std::string_view input);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_SERVICE_H_
