#ifndef ZARNEX_SERVE_WORKER_H_
#define ZARNEX_SERVE_WORKER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "serve/worker_pool.h"

namespace zarnex::serve {

/// The argument that makes zarnex-serve a worker of its pool
/// ("--worker=MEMORY", MEMORY its address-space limit in bytes). The pool
/// starts the service's own program again with it (/proc/self/exe), so a
/// worker is always the code of the service that started it.
inline constexpr std::string_view kWorkerArgument = "--worker=";

/// The descriptor a worker finds its socket at.
inline constexpr int kWorkerSocket = 3;

/// The exit status of a worker whose job ran out of memory.
inline constexpr int kWorkerOutOfMemory = 3;

// AddressSanitizer reserves terabytes of address space at start: a worker
// built with it is bounded by its resident size instead (its
// hard_rss_limit_mb), not by RLIMIT_AS.
#if defined(__SANITIZE_ADDRESS__)
#define ZARNEX_SERVE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNEX_SERVE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZARNEX_SERVE_ADDRESS_SANITIZER
#define ZARNEX_SERVE_ADDRESS_SANITIZER 0
#endif
inline constexpr bool kAddressSanitizer = ZARNEX_SERVE_ADDRESS_SANITIZER;

/// The work of one job: the bytes of the answer to @a input.
std::string run_job(JobKind kind, std::string_view input);

/// The life of a worker (@a argument is the whole "--worker=..."): closes
/// every descriptor but the standard ones and its socket, limits its
/// memory, forbids itself new privileges, installs a seccomp filter that
/// allows what reading pictures and PDF files needs (memory, threads,
/// reading files, its socket) and kills it on any call that starts a
/// program, opens a socket or touches another process, then runs jobs
/// until its socket closes. Returns the exit status.
int run_worker(std::string_view argument);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_WORKER_H_
