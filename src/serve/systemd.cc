/*
 * Takes over a listening socket that a service manager handed down through LISTEN_PID and
 * LISTEN_FDS, and sends status datagrams to the socket named in NOTIFY_SOCKET. passed_socket
 * checks the variables and the descriptor before it changes any flag or takes ownership.
 * take_passed_socket and Notifier::from_environment read the environment, then unset those
 * variables so processes started later do not inherit them. A Notifier builds its address once and
 * opens a new datagram socket for each send.
 */
#include "serve/systemd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zarnex::serve {
namespace {

// True only for a non-empty text that is entirely one non-negative number, so "", "3x" and "-1"
// are all refused.
template <typename Number>
bool whole_number(std::string_view text, Number& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Why @a fd cannot be listened on, or nullptr when it can.
const char* unusable(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  // F_GETFD fails on a closed descriptor, so the later messages always describe an open one.
  if (::fcntl(fd, F_GETFD) < 0) return "it is not open";
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return "it is not a socket";
  if (type != SOCK_STREAM) return "it is not a stream socket";
  int listening = 0;
  size = sizeof listening;
  // SO_ACCEPTCONN is nonzero only once listen() has been called on the socket.
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0)
    return "it is not listening";
  sockaddr_storage address{};
  size = sizeof address;
  // The family of the bound address tells TCP sockets apart from Unix stream sockets, which are
  // refused.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      (address.ss_family != AF_INET && address.ss_family != AF_INET6))
    return "it is not an IPv4 or IPv6 socket";
  return nullptr;
}

}  // namespace

PassedSocket passed_socket(const char* listen_pid, const char* listen_fds, pid_t self,
                           int first) {
  PassedSocket passed;
  pid_t pid = 0;
  // Variables meant for another process (the one that started this one
  // and left them set) are not this one's.
  if (listen_pid == nullptr || listen_fds == nullptr || !whole_number(listen_pid, pid) ||
      pid != self)
    return passed;
  int count = 0;
  if (!whole_number(std::string_view(listen_fds), count)) {
    passed.error = "zarnex-serve: LISTEN_FDS='" + std::string(listen_fds) +
                   "' from the service manager is not a number of sockets";
    return passed;
  }
  // Zero sockets is not an error: nothing was passed, and the service opens its own.
  if (count == 0) return passed;
  if (count > 1) {
    passed.error = "zarnex-serve: the service manager passed " + std::to_string(count) +
                   " sockets (LISTEN_FDS); zarnex-serve listens on one";
    return passed;
  }
  if (const char* why = unusable(first)) {
    passed.error = "zarnex-serve: descriptor " + std::to_string(first) +
                   " from the service manager is not a listening TCP socket: " + why;
    return passed;
  }
  // The accepting thread takes connections until accept() says there are
  // no more; the workers, started with exec, must not hold the socket.
  const int flags = ::fcntl(first, F_GETFL);
  // Setting the status flags keeps the ones already there; the descriptor flags become just
  // FD_CLOEXEC.
  if (flags < 0 || ::fcntl(first, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fcntl(first, F_SETFD, FD_CLOEXEC) != 0) {
    passed.error = "zarnex-serve: descriptor " + std::to_string(first) +
                   " from the service manager: " + std::strerror(errno);
    return passed;
  }
  // Ownership is taken only here, so on every error above the descriptor stays the caller's,
  // unchanged.
  passed.socket.reset(first);
  return passed;
}

PassedSocket take_passed_socket() {
  PassedSocket passed =
      passed_socket(std::getenv("LISTEN_PID"), std::getenv("LISTEN_FDS"), ::getpid());
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  return passed;
}

Notifier::Notifier(std::string_view socket_name) {
  // A path or an abstract name; the latter has no terminating NUL, so its
  // size ends with its last byte.
  if (socket_name.size() < 2 || socket_name.size() >= sizeof address_.sun_path ||
      (socket_name[0] != '/' && socket_name[0] != '@'))
    return;
  address_.sun_family = AF_UNIX;
  std::memcpy(address_.sun_path, socket_name.data(), socket_name.size());
  // "@abc" becomes "\0abc", and size_ covers the offset plus 4 bytes.
  if (socket_name[0] == '@') address_.sun_path[0] = '\0';
  size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_name.size());
}

Notifier Notifier::from_environment() {
  const char* name = std::getenv("NOTIFY_SOCKET");
  Notifier notifier(name == nullptr ? std::string_view() : std::string_view(name));
  ::unsetenv("NOTIFY_SOCKET");
  return notifier;
}

void Notifier::send(std::string_view message) const {
  if (!enabled()) return;
  // The socket is closed by Descriptor when send returns; MSG_NOSIGNAL keeps a failed send from
  // raising SIGPIPE.
  const Descriptor socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return;
  [[maybe_unused]] const ssize_t sent =
      ::sendto(socket.get(), message.data(), message.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address_), size_);
}

}  // namespace zarnex::serve
