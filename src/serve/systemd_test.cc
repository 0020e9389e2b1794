#include "serve/systemd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace zarnex::serve {
namespace {

// A socket as a service manager would pass it (blocking, inherited by
// exec), listening or not.
int tcp_socket(int type, bool listening) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 4) != 0))
    ADD_FAILURE() << std::strerror(errno);
  return fd;
}

int unix_listener() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name: nothing to remove afterwards.
  const std::string name = "zarnex-test-" + std::to_string(::getpid());
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
      ::listen(fd, 4) != 0)
    ADD_FAILURE() << std::strerror(errno);
  return fd;
}

int pipe_end() {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[1]);
  return ends[0];
}

// The environment a service manager leaves, and what comes of it: the
// socket taken (made non-blocking and close-on-exec), none (the service
// opens its own), or an error line.
TEST(PassedSocket, TakesOneListeningTcpSocket) {
  const std::string self = std::to_string(::getpid());
  const std::string other = std::to_string(::getpid() + 1);
  struct Case {
    std::function<int()> make;  // the descriptor to pass, -1 for a closed one
    const char* listen_pid;
    const char* listen_fds;
    bool taken;
    const char* error;  // a part of the error line; nullptr: none
  };
  const auto listener = [] { return tcp_socket(SOCK_STREAM, true); };
  const Case cases[] = {
      {listener, self.c_str(), "1", true, nullptr},
      // Meant for another process, or nothing passed.
      {listener, other.c_str(), "1", false, nullptr},
      {listener, nullptr, "1", false, nullptr},
      {listener, self.c_str(), nullptr, false, nullptr},
      {listener, "", "1", false, nullptr},
      {listener, self.c_str(), "0", false, nullptr},
      // Passed, but not one socket the service can listen on.
      {listener, self.c_str(), "2", false,
       "zarnex-serve: the service manager passed 2 sockets (LISTEN_FDS); zarnex-serve listens "
       "on one"},
      {listener, self.c_str(), "one", false,
       "zarnex-serve: LISTEN_FDS='one' from the service manager is not a number of sockets"},
      {listener, self.c_str(), "-1", false, "is not a number of sockets"},
      {[] { return tcp_socket(SOCK_DGRAM, false); }, self.c_str(), "1", false,
       "is not a listening TCP socket: it is not a stream socket"},
      {[] { return tcp_socket(SOCK_STREAM, false); }, self.c_str(), "1", false,
       "is not a listening TCP socket: it is not listening"},
      {unix_listener, self.c_str(), "1", false, "it is not an IPv4 or IPv6 socket"},
      {pipe_end, self.c_str(), "1", false, "it is not a socket"},
      {[] { return -1; }, self.c_str(), "1", false, "it is not open"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.listen_pid ? c.listen_pid : "(unset)") + " " +
                              (c.listen_fds ? c.listen_fds : "(unset)") +
                              (c.error ? c.error : "");
    int fd = c.make();
    if (fd < 0) {
      // A number no descriptor has.
      fd = pipe_end();
      ::close(fd);
    }
    PassedSocket passed = passed_socket(c.listen_pid, c.listen_fds, ::getpid(), fd);
    EXPECT_EQ(passed.socket.valid(), c.taken) << label;
    if (c.error == nullptr)
      EXPECT_EQ(passed.error, "") << label;
    else
      EXPECT_NE(passed.error.find(c.error), std::string::npos) << label << ": " << passed.error;
    if (passed.socket.valid()) {
      EXPECT_EQ(passed.socket.get(), fd) << label;
      EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << label;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << label;
    } else if (::fcntl(fd, F_GETFD) >= 0) {
      // Not taken: left as it was, and still the caller's.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << label;
      ::close(fd);
    }
  }
}

// The notifications reach a datagram socket named by a path or by an
// abstract name; a name that is neither sends nothing.
TEST(Notifier, SendsToPathAndAbstractNames) {
  const std::string path = testing::TempDir() + "zarnex-notify-" + std::to_string(::getpid());
  const std::string abstract = "@zarnex-notify-" + std::to_string(::getpid());
  for (const std::string& name : {path, abstract}) {
    const Descriptor receiver(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    ::unlink(path.c_str());
    ASSERT_EQ(::bind(receiver.get(), reinterpret_cast<const sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
              0)
        << name << ": " << std::strerror(errno);
    const Notifier notifier(name);
    ASSERT_TRUE(notifier.enabled()) << name;
    notifier.send("READY=1\nSTATUS=Listening");
    char text[64] = "";
    const ssize_t n = ::recv(receiver.get(), text, sizeof text, MSG_DONTWAIT);
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0),
              "READY=1\nSTATUS=Listening")
        << name;
  }
  ::unlink(path.c_str());
  for (const std::string& name : {std::string(), std::string("@"), std::string("notify"),
                                  "/" + std::string(sizeof(sockaddr_un::sun_path), 'x')})
    EXPECT_FALSE(Notifier(name).enabled()) << name;
}

}  // namespace
}  // namespace zarnex::serve
