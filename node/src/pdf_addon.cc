// zarnex_pdf.node: stamping for Node.js, an addon of its own so that
// require('zarnex') does not load the PDF and drawing libraries; index.cjs
// loads it on the first stamp() or slip(). Its arguments arrive checked and
// converted by index.cjs; the call runs on a thread of the libuv pool and
// gives the PDF file or the parts of the error, which index.cjs turns into
// its ZarnexError.
//
// It stands on the public C interface of stamping (zarnex/pdf.h), whose
// objects it carries as zarnex.node carries the library's.

#include <napi.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "promise_worker.h"
#include "zarnex/pdf.h"

namespace {

std::string bytes_of(const Napi::Value& value) {
  const Napi::Uint8Array bytes = value.As<Napi::Uint8Array>();
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.ByteLength());
}

// The options index.cjs gives, every one by name; the margin and the bounds
// against hostile files are the library's defaults.
zarnex_pdf_options options_of(const Napi::Object& given) {
  zarnex_pdf_options options{};
  options.size = sizeof options;
  zarnex_pdf_options_init(&options);
  auto flag = [&given](const char* name) { return given.Get(name).ToBoolean() ? 1 : 0; };
  auto number = [&given](const char* name) { return given.Get(name).As<Napi::Number>(); };
  options.input_is_code = flag("isCode");
  options.form = number("form");
  options.strict = flag("strict");
  options.page = number("page");
  options.auto_place = flag("autoPlace");
  options.x_mm = number("x");
  options.y_mm = number("y");
  options.size_mm = number("size");
  options.read_back = flag("readBack");
  options.allow_signed = flag("allowSigned");
  options.slip_size = flag("a6") ? ZARNEX_SLIP_A6 : ZARNEX_SLIP_A4;
  return options;
}

// One stamp (a PDF file given) or slip (none), on a thread of the pool.
class StampWorker : public zarnex_node::PromiseWorker {
 public:
  StampWorker(Napi::Env env, bool is_slip, std::string pdf, std::string input,
              const Napi::Object& given)
      : PromiseWorker(env, "zarnex.stamp"),
        is_slip_(is_slip),
        pdf_(std::move(pdf)),
        input_(std::move(input)),
        options_(options_of(given)) {}

  void Execute() override {
    zarnex_pdf_result* raw = nullptr;
    status_ = is_slip_ ? zarnex_slip(input_.data(), input_.size(), &options_, &raw)
                       : zarnex_stamp(pdf_.data(), pdf_.size(), input_.data(), input_.size(),
                                     &options_, &raw);
    const std::unique_ptr<zarnex_pdf_result, decltype(&zarnex_pdf_result_free)> result(
        raw, zarnex_pdf_result_free);
    std::string().swap(pdf_);
    if (!result) {  // memory ran out (status_ says so)
      name_ = "ERROR_NO_MEMORY";
      subject_ = "Out of memory while stamping.";
      message_ = subject_ + " ";
      text_ = name_ + ": " + message_;
      return;
    }
    if (status_ == 0) {
      std::size_t length = 0;
      const char* bytes = zarnex_pdf_result_output(result.get(), &length);
      file_.assign(bytes, length);
      return;
    }
    zarnex_pdf_error error;
    zarnex_pdf_result_error(result.get(), &error);
    text_ = error.text;
    name_ = error.name;
    subject_ = error.subject;
    message_ = error.message;
  }

  // [status, the PDF file (a Buffer) or null, error text, name, subject,
  // message]
  void OnOK() override {
    Napi::Env env = Env();
    Napi::Array out = Napi::Array::New(env, 6);
    out.Set(0u, Napi::Number::New(env, status_));
    if (status_ == 0) {
      out.Set(1u, Napi::Buffer<char>::Copy(env, file_.data(), file_.size()));
    } else {
      out.Set(1u, env.Null());
    }
    out.Set(2u, Napi::String::New(env, text_));
    out.Set(3u, Napi::String::New(env, name_));
    out.Set(4u, Napi::String::New(env, subject_));
    out.Set(5u, Napi::String::New(env, message_));
    deferred_.Resolve(out);
  }

 private:
  bool is_slip_;
  std::string pdf_;
  std::string input_;
  zarnex_pdf_options options_;
  int status_ = 0;
  std::string file_;
  std::string text_;
  std::string name_;
  std::string subject_;
  std::string message_;
};

// call(pdf: Uint8Array | null, input: Uint8Array, options) -> Promise of the
// outcome; a null pdf makes a slip.
Napi::Value call(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const bool is_slip = info[0].IsNull();
  auto* worker = new StampWorker(env, is_slip, is_slip ? std::string() : bytes_of(info[0]),
                                 bytes_of(info[1]), info[2].As<Napi::Object>());
  Napi::Promise promise = worker->promise();
  worker->Queue();
  return promise;
}

Napi::Object init(Napi::Env env, Napi::Object exports) {
  exports.Set("call", Napi::Function::New(env, call));
  return exports;
}

}  // namespace

NODE_API_MODULE(zarnex_pdf, init)
