#include "serve/probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "serve/descriptor.h"

namespace zarnex::serve {
namespace {

struct Url {
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

// Everything from the first '/' on, query included, becomes the path; otherwise port and path keep
// 80 and "/". A bracketed host is cut between the brackets and a port is read only right after
// ']': "[H]:8080" gives host "H" and port "8080". An empty host or port, or a port with a
// non-digit, is refused.
bool parse_url(std::string_view text, Url& url) {
  constexpr std::string_view kScheme = "http://";
  if (!text.starts_with(kScheme)) return false;
  text.remove_prefix(kScheme.size());
  const std::size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  if (slash != std::string_view::npos) url.path = std::string(text.substr(slash));
  std::size_t colon = authority.rfind(':');
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    url.host = std::string(authority.substr(1, close - 1));
    colon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1
                                                                         : std::string_view::npos;
  } else {
    url.host = std::string(authority.substr(0, colon));
  }
  if (colon != std::string_view::npos) url.port = std::string(authority.substr(colon + 1));
  return !url.host.empty() && !url.port.empty() &&
         url.port.find_first_not_of("0123456789") == std::string::npos;
}

// Waits until @a fd is ready for @a events or @a deadline has passed.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  // The time left is recomputed on each pass, so a poll interrupted by a signal retries with only
  // what remains; a poll that times out returns 0, and the next pass then returns false.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd item{fd, events, 0};
    const int ready = ::poll(&item, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

int probe(const std::string& url_text, int seconds, std::string& why) {
  Url url;
  if (!parse_url(url_text, url)) {
    why = "not an http:// address: " + url_text;
    return 1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The family is left unspecified, so both IPv4 and IPv6 addresses come back.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int status = ::getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found);
      status != 0) {
    why = url.host + ": " + ::gai_strerror(status);
    return 1;
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
  // Kept only if no socket can be made; each later failure overwrites it, so the last address
  // tried gives the reason.
  why = "no address of " + url.host;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    Descriptor socket(::socket(address->ai_family,
                               address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                               address->ai_protocol));
    if (!socket.valid()) continue;
    // A non-blocking connect normally reports EINPROGRESS; its outcome is read from SO_ERROR once
    // the socket becomes writable.
    if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) != 0 &&
        errno != EINPROGRESS) {
      why = std::string("connect: ") + std::strerror(errno);
      continue;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (!wait_for(socket.get(), POLLOUT, deadline) ||
        ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      why = std::string("connect: ") + (error != 0 ? std::strerror(error) : "timed out");
      continue;
    }
    const std::string request = "GET " + url.path + " HTTP/1.1\r\nHost: " + url.host +
                                "\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of SIGPIPE. A failed or short send
    // ends the probe without trying further addresses.
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      why = std::string("send: ") + std::strerror(errno);
      return 1;
    }
    // The status line is all that is read.
    std::string answer;
    char buffer[256];
    // Stops at the first CRLF or at 1024 bytes; EAGAIN after a wakeup polls again, while end of
    // stream or any other error keeps what was read so far.
    while (answer.find("\r\n") == std::string::npos && answer.size() < 1024) {
      if (!wait_for(socket.get(), POLLIN, deadline)) {
        why = "no answer in " + std::to_string(seconds) + " s";
        return 1;
      }
      const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string status_line = answer.substr(0, answer.find("\r\n"));
    if (status_line.starts_with("HTTP/1.") && status_line.substr(8, 5) == " 200 ") return 0;
    why = status_line.empty() ? "no status line" : status_line;
    return 1;
  }
  return 1;
}

}  // namespace zarnex::serve
