// The zarnex Node-API addon: the library's calls for one document on the
// calling thread, and batches and scans on the libuv thread pool. It stands
// on the public interface (include/zarnex) alone. Arguments arrive checked
// and converted by index.cjs: texts as strings (or Uint8Array for scan),
// enumerations as the library's numbers; what fails in the library is
// thrown (or, for a batch item, returned) as the package's ZarnexError,
// whose class index.cjs hands over once at load.

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "promise_worker.h"
#include "zarnex/scan.hpp"
#include "zarnex/zarnex.hpp"

namespace {

// What one instance of the addon keeps (one per Node environment: the main
// thread and each Worker load their own).
struct Instance {
  Napi::FunctionReference error_class;
  zarnex::Context context;
  zarnex::TextBuffer out;
  zarnex::Result result;
  std::string input;  // the last JavaScript string read, reused
};

Instance& instance(Napi::Env env) { return *env.GetInstanceData<Instance>(); }

// Reads a JavaScript string as UTF-8 into @a into, reused from call to call:
// one call into the room it has, and a second only when the text did not fit.
std::string_view read_string(Napi::Env env, napi_value value,
                             std::string& into) {
  if (into.size() < 4096) into.resize(4096);
  std::size_t length = 0;
  NAPI_THROW_IF_FAILED(
      env, napi_get_value_string_utf8(env, value, into.data(), into.size(), &length),
      std::string_view());
  if (length + 1 >= into.size()) {
    NAPI_THROW_IF_FAILED(env,
                         napi_get_value_string_utf8(env, value, nullptr, 0, &length),
                         std::string_view());
    into.resize(length + 1);
    NAPI_THROW_IF_FAILED(
        env, napi_get_value_string_utf8(env, value, into.data(), into.size(), &length),
        std::string_view());
  }
  return std::string_view(into.data(), length);
}

// Whether @a text is all ASCII, eight bytes at a time.
bool is_ascii(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080u) == 0;
}

// @a text (UTF-8) as UTF-16 in @a into; false when it is not well-formed.
// The ASCII runs, most of a document, are widened eight bytes at a time.
bool to_utf16(std::string_view text, std::u16string& into) {
  into.resize(text.size());
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  char16_t* out = into.data();
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      if ((word & 0x8080808080808080u) == 0) {
        for (int k = 0; k < 8; ++k) *out++ = in[i + k];
        i += 8;
        continue;
      }
    }
    const unsigned char lead = in[i];
    std::uint32_t point;
    std::size_t length;
    if (lead < 0x80) {
      point = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      point = lead & 0x1Fu;
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      point = lead & 0x0Fu;
      length = 3;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      point = lead & 0x07u;
      length = 4;
    } else {
      return false;
    }
    if (i + length > size) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((in[i + k] & 0xC0u) != 0x80) return false;
      point = (point << 6) | (in[i + k] & 0x3Fu);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) {
      return false;
    }
    if (point >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(point);
    }
    i += length;
  }
  into.resize(static_cast<std::size_t>(out - into.data()));
  return true;
}

// A JavaScript string of a UTF-8 text. An ASCII one (every code, most
// documents) is copied as Latin-1, any other handed over as UTF-16: V8 then
// copies it as it is, where its own reading of UTF-8 goes over the text twice.
Napi::String utf8(Napi::Env env, std::string_view text) {
  thread_local std::u16string wide;
  napi_value out;
  napi_status status;
  if (is_ascii(text)) {
    status = napi_create_string_latin1(env, text.data(), text.size(), &out);
  } else if (to_utf16(text, wide)) {
    status = napi_create_string_utf16(env, wide.data(), wide.size(), &out);
  } else {
    status = napi_create_string_utf8(env, text.data(), text.size(), &out);
  }
  NAPI_THROW_IF_FAILED(env, status, Napi::String());
  return Napi::String(env, out);
}

// The error of a failed call, as the package's ZarnexError(status, name,
// subject, message, text).
Napi::Value make_error(Napi::Env env, int status, std::string_view name,
                       std::string_view subject, std::string_view message,
                       std::string_view text) {
  return instance(env).error_class.New(
      {Napi::Number::New(env, status), utf8(env, name), utf8(env, subject),
       utf8(env, message), utf8(env, text)});
}

Napi::Value make_error(Napi::Env env, const zarnex::Result& result) {
  return make_error(env, result.status, result.error_name, result.subject,
                    result.message, result.error);
}

[[noreturn]] void throw_error(Napi::Env env, const zarnex::Result& result) {
  throw Napi::Error(env, make_error(env, result));
}

zarnex::Options text_options(const Napi::CallbackInfo& info, std::size_t at) {
  zarnex::Options options;
  options.form = static_cast<zarnex::Form>(info[at].As<Napi::Number>().Int32Value());
  if (info.Length() > at + 1) options.strict = info[at + 1].ToBoolean();
  if (info.Length() > at + 2) options.with_invoice_id = info[at + 2].ToBoolean();
  return options;
}

// encode(text, form, strict, withInvoiceId) -> the code (or "id<TAB>code"),
// and decode(code, form) -> the document's text
template <bool kEncoding>
Napi::Value convert(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Instance& self = instance(env);
  const std::string_view input = read_string(env, info[0], self.input);
  const zarnex::Options options = text_options(info, 1);
  self.out.clear();
  const int status = kEncoding ? self.context.encode(input, options, self.out, self.result)
                               : self.context.decode(input, options, self.out, self.result);
  if (status != 0) throw_error(env, self.result);
  return utf8(env, self.out.view());
}

// check(text, form, strict) -> the findings, each
// [path, line, severity, status, name, subject, message]
Napi::Value check(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Instance& self = instance(env);
  const std::string_view document = read_string(env, info[0], self.input);
  const zarnex::Result result = self.context.check(document, text_options(info, 1));
  Napi::Array findings = Napi::Array::New(env, result.findings.size());
  for (std::size_t i = 0; i < result.findings.size(); ++i) {
    const zarnex::Finding& f = result.findings[i];
    Napi::Array row = Napi::Array::New(env, 7);
    row.Set(0u, utf8(env, f.path));
    row.Set(1u, Napi::Number::New(env, f.line));
    row.Set(2u, Napi::Number::New(env, static_cast<int>(f.severity)));
    row.Set(3u, Napi::Number::New(env, f.status));
    row.Set(4u, utf8(env, f.error_name));
    row.Set(5u, utf8(env, f.subject));
    row.Set(6u, utf8(env, f.message));
    findings.Set(static_cast<uint32_t>(i), row);
  }
  return findings;
}

// header(code) -> [type, version, subKind]
Napi::Value header(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Instance& self = instance(env);
  const std::string_view code = read_string(env, info[0], self.input);
  const zarnex::Result result = self.context.header(code);
  if (!result.ok()) throw_error(env, result);
  Napi::Array out = Napi::Array::New(env, 3);
  out.Set(0u, Napi::Number::New(env, result.header.type));
  out.Set(1u, Napi::Number::New(env, result.header.version));
  out.Set(2u, Napi::Number::New(env, result.header.sub_kind));
  return out;
}

// qr(code, format, level, module, margin) -> SVG text or PNG bytes
Napi::Value qr(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Instance& self = instance(env);
  const std::string_view code = read_string(env, info[0], self.input);
  zarnex::Options options;
  options.qr_format =
      static_cast<zarnex::QrFormat>(info[1].As<Napi::Number>().Int32Value());
  options.qr_level = static_cast<zarnex::QrLevel>(info[2].As<Napi::Number>().Int32Value());
  options.qr_module_size = info[3].As<Napi::Number>().Int32Value();
  options.qr_margin = info[4].As<Napi::Number>().Int32Value();
  const zarnex::Result result = self.context.render_qr(code, options);
  if (!result.ok()) throw_error(env, result);
  if (options.qr_format == zarnex::QrFormat::kSvg) return utf8(env, result.output);
  return Napi::Buffer<char>::Copy(env, result.output.data(), result.output.size());
}

// One item's outcome in a batch: the output, or the error's parts.
struct Outcome {
  int status = 0;
  std::string output;  // the output, or the error text
  std::string error_name;
  std::string subject;
  std::string message;
};

// A slice of a batch (encodeMany, decodeMany), run on a thread of the pool
// with that thread's own Context. Its inputs are copied out of JavaScript
// before it is queued; its outcomes become {ok, value} or {ok, error}
// objects back on the event loop.
class BatchWorker : public zarnex_node::PromiseWorker {
 public:
  BatchWorker(Napi::Env env, bool encoding, zarnex::Options options,
              std::vector<std::string> inputs, std::vector<zarnex::Form> forms)
      : PromiseWorker(env, "zarnex.batch"),
        encoding_(encoding),
        options_(options),
        inputs_(std::move(inputs)),
        forms_(std::move(forms)),
        outcomes_(inputs_.size()) {}

  void Execute() override {
    zarnex::TextBuffer out;
    zarnex::Result result;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      out.clear();
      options_.form = forms_[i];
      const int status =
          encoding_ ? zarnex::encode(inputs_[i], options_, out, result)
                    : zarnex::decode(inputs_[i], options_, out, result);
      Outcome& outcome = outcomes_[i];
      outcome.status = status;
      if (status == 0) {
        outcome.output.assign(out.view());
      } else {
        outcome.output = result.error;
        outcome.error_name = result.error_name;
        outcome.subject = result.subject;
        outcome.message = result.message;
      }
      std::string().swap(inputs_[i]);
    }
  }

  void OnOK() override {
    Napi::Env env = Env();
    Napi::Array items = Napi::Array::New(env, outcomes_.size());
    const Napi::String ok = Napi::String::New(env, "ok");
    const Napi::String value = Napi::String::New(env, "value");
    const Napi::String error = Napi::String::New(env, "error");
    for (std::size_t i = 0; i < outcomes_.size(); ++i) {
      const Outcome& o = outcomes_[i];
      Napi::Object item = Napi::Object::New(env);
      item.Set(ok, Napi::Boolean::New(env, o.status == 0));
      if (o.status == 0) {
        item.Set(value, utf8(env, o.output));
      } else {
        item.Set(error, make_error(env, o.status, o.error_name, o.subject,
                                   o.message, o.output));
      }
      items.Set(static_cast<uint32_t>(i), item);
    }
    deferred_.Resolve(items);
  }

 private:
  bool encoding_;
  zarnex::Options options_;
  std::vector<std::string> inputs_;
  std::vector<zarnex::Form> forms_;  // each input's
  std::vector<Outcome> outcomes_;
};

// encodeBatch(texts, forms, strict, withInvoiceId) and
// decodeBatch(codes, forms) -> Promise of the items; forms a Uint8Array of
// each text's form.
Napi::Value queue_batch(const Napi::CallbackInfo& info, bool encoding) {
  Napi::Env env = info.Env();
  Instance& self = instance(env);
  Napi::Array texts = info[0].As<Napi::Array>();
  Napi::Uint8Array form_bytes = info[1].As<Napi::Uint8Array>();
  std::vector<std::string> inputs(texts.Length());
  std::vector<zarnex::Form> forms(inputs.size());
  for (uint32_t i = 0; i < inputs.size(); ++i) {
    inputs[i].assign(read_string(env, texts.Get(i), self.input));
    forms[i] = static_cast<zarnex::Form>(form_bytes[i]);
  }
  zarnex::Options options;
  if (info.Length() > 2) options.strict = info[2].ToBoolean();
  if (info.Length() > 3) options.with_invoice_id = info[3].ToBoolean();
  auto* worker = new BatchWorker(env, encoding, options, std::move(inputs), std::move(forms));
  Napi::Promise promise = worker->promise();
  worker->Queue();
  return promise;
}

Napi::Value encode_batch(const Napi::CallbackInfo& info) { return queue_batch(info, true); }
Napi::Value decode_batch(const Napi::CallbackInfo& info) { return queue_batch(info, false); }

// A scan of one file's bytes, on a thread of the pool.
class ScanWorker : public zarnex_node::PromiseWorker {
 public:
  ScanWorker(Napi::Env env, std::string file, bool json)
      : PromiseWorker(env, "zarnex.scan"),
        file_(std::move(file)) {
    options_.form = json ? zarnex::Form::kJson : zarnex::Form::kXml;
  }

  void Execute() override {
    result_ = zarnex::scan(file_, options_);
    std::string().swap(file_);
  }

  // {pages, symbols: [{page, x, y, text, isCode, ok, value | error}]}, or a
  // rejection with the file's error.
  void OnOK() override {
    Napi::Env env = Env();
    if (!result_.ok()) {
      deferred_.Reject(make_error(env, result_.status, result_.error_name, result_.subject,
                                  result_.message, result_.error));
      return;
    }
    Napi::Object out = Napi::Object::New(env);
    out.Set("pages", Napi::Number::New(env, result_.pages));
    Napi::Array symbols = Napi::Array::New(env, result_.symbols.size());
    for (std::size_t i = 0; i < result_.symbols.size(); ++i) {
      const zarnex::ScannedSymbol& s = result_.symbols[i];
      Napi::Object symbol = Napi::Object::New(env);
      symbol.Set("page", Napi::Number::New(env, s.page));
      symbol.Set("x", Napi::Number::New(env, s.x));
      symbol.Set("y", Napi::Number::New(env, s.y));
      symbol.Set("text", utf8(env, s.text));
      symbol.Set("isCode", Napi::Boolean::New(env, s.is_code));
      symbol.Set("ok", Napi::Boolean::New(env, s.document.ok()));
      if (s.document.ok()) {
        symbol.Set("value", utf8(env, s.document.output));
      } else {
        symbol.Set("error", make_error(env, s.document));
      }
      symbols.Set(static_cast<uint32_t>(i), symbol);
    }
    out.Set("symbols", symbols);
    deferred_.Resolve(out);
  }

 private:
  std::string file_;
  zarnex::ScanOptions options_;
  zarnex::ScanResult result_;
};

// scan(bytes, json) -> Promise of the symbols
Napi::Value scan(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Uint8Array bytes = info[0].As<Napi::Uint8Array>();
  auto* worker = new ScanWorker(
      env, std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.ByteLength()),
      info[1].ToBoolean());
  Napi::Promise promise = worker->promise();
  worker->Queue();
  return promise;
}

// setErrorClass(ZarnexError): the class failures are made of.
Napi::Value set_error_class(const Napi::CallbackInfo& info) {
  instance(info.Env()).error_class = Napi::Persistent(info[0].As<Napi::Function>());
  return info.Env().Undefined();
}

Napi::Object init(Napi::Env env, Napi::Object exports) {
  env.SetInstanceData(new Instance());
  exports.Set("setErrorClass", Napi::Function::New(env, set_error_class));
  exports.Set("encode", Napi::Function::New(env, convert<true>));
  exports.Set("decode", Napi::Function::New(env, convert<false>));
  exports.Set("check", Napi::Function::New(env, check));
  exports.Set("header", Napi::Function::New(env, header));
  exports.Set("qr", Napi::Function::New(env, qr));
  exports.Set("encodeBatch", Napi::Function::New(env, encode_batch));
  exports.Set("decodeBatch", Napi::Function::New(env, decode_batch));
  exports.Set("scan", Napi::Function::New(env, scan));
  exports.Set("version", Napi::String::New(env, zarnex::version()));
  return exports;
}

}  // namespace

NODE_API_MODULE(zarnex, init)
