// zarnex: the text buffer that the appending forms of the calls of zarnex.hpp
// append their results to. A front-end that writes many results (a bulk run, a
// server answering with many codes) keeps one buffer and writes it out in
// large blocks; appending costs no allocation once the buffer has grown and
// no filling of the bytes handed out.
#ifndef ZARNEX_TEXT_BUFFER_HPP_
#define ZARNEX_TEXT_BUFFER_HPP_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "zarnex/export.h"

namespace zarnex {
/// A growing text written through a cursor. Unlike std::string it never
/// fills the bytes it hands out for writing (resize() would zero them first),
/// so a buffer kept for every document of a bulk run costs one bounds check
/// per write and nothing else.
class ZARNEX_API TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::size_t capacity) { reserve(capacity); }
  // A buffer moved from is left empty and without storage.
  TextBuffer(TextBuffer&& other) noexcept
      : data_(std::move(other.data_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  /// Makes room for @a n more bytes and returns where they start; the caller
  /// writes all of them.
  char* extend(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    char* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  void append(std::string_view text) {
    if (!text.empty()) std::memcpy(extend(text.size()), text.data(), text.size());
  }
  void append(char c) { *extend(1) = c; }

  std::size_t size() const { return size_; }
  /// How many more bytes fit before the buffer has to grow.
  std::size_t room() const { return capacity_ - size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_.get(); }
  std::string_view view() const { return std::string_view(data(), size_); }

  /// Takes back everything after the first @a size bytes (at most size()).
  void truncate(std::size_t size) { size_ = size; }
  void clear() { size_ = 0; }
  /// Makes sure @a capacity bytes fit without another growth.
  void reserve(std::size_t capacity);

 private:
  void grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zarnex

#endif  // ZARNEX_TEXT_BUFFER_HPP_
