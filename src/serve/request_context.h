#ifndef ZARNEX_SERVE_REQUEST_CONTEXT_H_
#define ZARNEX_SERVE_REQUEST_CONTEXT_H_

#include <stop_token>

namespace zarnex::serve {

/// What long work inside a request (a scan) may ask of the server about
/// the request the calling thread is answering. Outside a request both say
/// "go on".

/// True once the client of the current request has closed or reset its
/// connection (or shut down its sending side): nobody waits for the answer.
bool client_gone();

/// Stopped when the server gives up on the requests still in progress: at
/// a stop, once the grace has run out.
std::stop_token shutdown_token();

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_REQUEST_CONTEXT_H_
