#ifndef ZARNEX_CONTENT_BOUNDED_PIPELINE_H_
#define ZARNEX_CONTENT_BOUNDED_PIPELINE_H_

// For the files that read PDF streams with qpdf (compiled as C++17, see
// CMakeLists.txt).
#include <qpdf/Pipeline.hh>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zarnex::content {

/// Collects a stream's decoded data up to @a most bytes. Past that it keeps
/// nothing more and ends the decoding (qpdf takes it as a failed reading),
/// and over() says so: a compressed stream of a few kilobytes that expands
/// to gigabytes costs no more than its bound.
class BoundedPipeline : public Pipeline {
 public:
  explicit BoundedPipeline(std::uint64_t most) : Pipeline("bounded", nullptr), most_(most) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > most_ - data_.size()) {
      over_ = true;
      throw std::length_error("stream data beyond its bound");
    }
    data_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  bool over() const { return over_; }
  std::string& data() { return data_; }

 private:
  std::uint64_t most_;
  bool over_ = false;
  std::string data_;
};

}  // namespace zarnex::content

#endif  // ZARNEX_CONTENT_BOUNDED_PIPELINE_H_
