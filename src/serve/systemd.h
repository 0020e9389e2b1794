#ifndef ZARNEX_SERVE_SYSTEMD_H_
#define ZARNEX_SERVE_SYSTEMD_H_

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>
#include <string_view>

#include "serve/descriptor.h"

namespace zarnex::serve {

/// The first descriptor a service manager passes (socket activation).
constexpr int kFirstPassedDescriptor = 3;

/// The listening socket a service manager passed, or why it cannot be
/// used. Neither set: none was passed, the service opens its own.
struct PassedSocket {
  Descriptor socket;
  std::string error;  // one line, for standard error
};

/// The socket passed when @a listen_pid (LISTEN_PID) is @a self and
/// @a listen_fds (LISTEN_FDS) counts at least one descriptor from @a first:
/// exactly one, a listening TCP socket (IPv4 or IPv6), made non-blocking
/// and close-on-exec. Null texts are unset variables.
PassedSocket passed_socket(const char* listen_pid, const char* listen_fds, pid_t self,
                           int first = kFirstPassedDescriptor);

/// passed_socket() of this process's environment, whose LISTEN_PID,
/// LISTEN_FDS and LISTEN_FDNAMES are then unset (the scanning workers,
/// started from the service's environment, are not the socket's owners).
PassedSocket take_passed_socket();

/// Tells the service manager how the service is doing: datagrams to the
/// socket named in NOTIFY_SOCKET (a path, or an abstract name written with
/// a leading '@'). Without one, or when it cannot be reached, nothing is
/// sent and nothing fails.
class Notifier {
 public:
  Notifier() = default;
  explicit Notifier(std::string_view socket_name);

  /// The notifier of NOTIFY_SOCKET, which is then unset (the workers have
  /// nothing to tell).
  static Notifier from_environment();

  bool enabled() const { return size_ != 0; }
  /// Sends @a message ("READY=1\nSTATUS=..."), ignoring failures.
  void send(std::string_view message) const;

 private:
  sockaddr_un address_{};
  socklen_t size_ = 0;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_SYSTEMD_H_
