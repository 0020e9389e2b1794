#ifndef ZARNEX_SERVE_DESCRIPTOR_H_
#define ZARNEX_SERVE_DESCRIPTOR_H_

#include <unistd.h>

#include <utility>

namespace zarnex::serve {

/// Owns a file descriptor (a socket, an eventfd) and closes it when
/// destroyed or given another.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_DESCRIPTOR_H_
