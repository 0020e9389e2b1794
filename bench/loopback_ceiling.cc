// zarnex_loopback_ceiling: how many HTTP requests one thread can answer over
// loopback on this machine when the HTTP handling costs nothing.
//
//   zarnex_loopback_ceiling encode|decode
//
// Listens on a free port of 127.0.0.1 (printed to standard error as
// "listening on 127.0.0.1:PORT") with one thread and epoll, and answers each
// request (its headers, then a body of its Content-Length) with what the
// library makes of the body: the code of a document, or the XML of a code,
// as zarnex-serve's /v1/encode and /v1/decode do. Beyond that it only finds
// where requests end: no HTTP library, no log, no metrics, no allocation
// of its own per request. What it reaches over the tool's bulk throughput
// is the most a server on one thread could reach in the same layout; the
// rest is the kernel's loopback traffic (a read, a write and a wake-up of
// the client per request) and what that traffic does to the caches. Runs
// until killed.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include "serve/descriptor.h"
#include "zarnex/text_buffer.hpp"
#include "zarnex/zarnex.hpp"

namespace {

using zarnex::serve::Descriptor;

// The length of the first whole request in @a text, or 0 while it is not
// whole yet.
std::size_t whole_request(std::string_view text) {
  const std::size_t end = text.find("\r\n\r\n");
  if (end == std::string_view::npos) return 0;
  std::size_t length = 0;
  const std::string_view head = text.substr(0, end);
  for (std::size_t at = 0; at < head.size();) {
    std::size_t next = head.find("\r\n", at);
    if (next == std::string_view::npos) next = head.size();
    std::string_view line = head.substr(at, next - at);
    constexpr std::string_view kName = "content-length:";
    if (line.size() > kName.size()) {
      bool match = true;
      for (std::size_t i = 0; i < kName.size() && match; ++i)
        match = (line[i] | 0x20) == kName[i];
      if (match) length = std::strtoul(std::string(line.substr(kName.size())).c_str(),
                                       nullptr, 10);
    }
    at = next + 2;
  }
  const std::size_t total = end + 4 + length;
  return text.size() >= total ? total : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode != "encode" && mode != "decode") {
    std::fputs("usage: zarnex_loopback_ceiling encode|decode\n", stderr);
    return 2;
  }
  const bool encoding = mode == "encode";
  const std::string_view head = encoding
      ? "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
      : "HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: ";
  zarnex::Context context;
  const zarnex::Options options;
  zarnex::TextBuffer output;
  zarnex::Result result;
  std::string answer;

  Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("zarnex_loopback_ceiling");
    return 1;
  }
  std::fprintf(stderr, "listening on 127.0.0.1:%d\n", ntohs(address.sin_port));

  Descriptor poller(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener.get();
  ::epoll_ctl(poller.get(), EPOLL_CTL_ADD, listener.get(), &event);
  // Each connection's socket and what it sent that is not answered yet.
  struct Connection {
    Descriptor socket;
    std::string text;
  };
  std::unordered_map<int, Connection> connections;
  epoll_event ready[256];
  char buffer[64 * 1024];
  for (;;) {
    const int n = ::epoll_wait(poller.get(), ready, 256, -1);
    for (int i = 0; i < n; ++i) {
      const int fd = ready[i].data.fd;
      if (fd == listener.get()) {
        int client;
        while ((client = ::accept4(listener.get(), nullptr, nullptr,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          event.data.fd = client;
          ::epoll_ctl(poller.get(), EPOLL_CTL_ADD, client, &event);
          connections[client].socket.reset(client);
        }
        continue;
      }
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) {
        connections.erase(fd);
        continue;
      }
      std::string& text = connections[fd].text;
      text.append(buffer, static_cast<std::size_t>(got));
      while (const std::size_t length = whole_request(text)) {
        const std::string_view body =
            std::string_view(text).substr(0, length).substr(text.find("\r\n\r\n") + 4);
        output.clear();
        if (encoding) context.encode(body, options, output, result);
        else context.decode(body, options, output, result);
        answer.assign(head);
        answer.append(std::to_string(output.size())).append("\r\n\r\n");
        answer.append(output.data(), output.size());
        text.erase(0, length);
        if (::write(fd, answer.data(), answer.size()) < 0) break;
      }
    }
  }
}
