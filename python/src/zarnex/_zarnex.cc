// zarnex._zarnex: the library's calls for Python. The package (__init__.py)
// checks and names the arguments; this module turns Python values into
// bytes, runs the library with the interpreter's lock released, and turns
// the results back into Python values, or into the package's exceptions
// (zarnex._errors builds them).
//
// The bulk calls run a whole list on threads of their own, each with its own
// zarnex::Context, with the lock released from the first item to the last;
// they read an iterable in chunks, so that a generator of millions of
// documents is never held whole.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zarnex/lines.hpp"
#include "zarnex/scan.hpp"
#include "zarnex/text_buffer.hpp"
#include "zarnex/zarnex.hpp"

namespace py = pybind11;

namespace {

// The form a document is read in: one of zarnex::Form, or kGuess for "look
// at its first character".
constexpr int kGuess = -1;

// How many documents a bulk call reads from its iterable before it runs
// them (at most kChunk, and no more once they hold kChunkBytes, so that
// Ctrl-C, seen between chunks, is honoured within a fraction of a second
// whatever the documents' size), and how many a thread takes from the
// shared counter at a time.
constexpr std::size_t kChunk = 8192;
constexpr std::size_t kChunkBytes = std::size_t{16} << 20;
constexpr std::size_t kBatch = 16;

// The function of zarnex._errors that builds the exception object of a
// failed call: _from_result(status, text, name, subject, message,
// invoice_id). Looked up at the first failure (zarnex._errors itself reads
// this module's error table when it is imported), kept for the life of the
// process. Called with the lock held.
PyObject* error_factory() {
  static PyObject* factory = py::object(py::module_::import("zarnex._errors")
                                            .attr("_from_result"))
                                 .release()
                                 .ptr();
  return factory;
}

// The bytes of one input, borrowed from its Python object (str and bytes
// are immutable, so they stay valid while the lock is released) or copied
// when the object could change meanwhile (bytearray, memoryview) or has no
// UTF-8 form of its own (a str holding lone surrogates).
struct Input {
  const char* borrowed = nullptr;
  std::string copy;
  std::size_t size = 0;
  bool owned = false;
  bool ok = false;  // false: the object was neither text nor bytes

  std::string_view bytes() const {
    return std::string_view(owned ? copy.data() : borrowed, size);
  }
  void borrow(const char* data, Py_ssize_t length) {
    borrowed = data;
    size = static_cast<std::size_t>(length);
    owned = false;
    ok = true;
  }
  void keep(const char* data, Py_ssize_t length) {
    copy.assign(data, static_cast<std::size_t>(length));
    size = copy.size();
    owned = true;
    ok = true;
  }
};

// Fills @a input from @a object. A str is taken as UTF-8; lone surrogates
// (as os.fsdecode and surrogateescape give) become the bytes they stand
// for, or, for other surrogates, bytes that are not UTF-8, which the library
// then refuses as it refuses such bytes. Leaves a Python error set only when
// Python itself failed (memory).
void read_input(PyObject* object, Input& input) {
  input.ok = false;
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size)) {
      input.borrow(utf8, size);
      return;
    }
    PyErr_Clear();
    PyObject* encoded =
        PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (encoded == nullptr) {
      PyErr_Clear();
      encoded = PyUnicode_AsEncodedString(object, "utf-8", "surrogatepass");
    }
    if (encoded == nullptr) return;
    input.keep(PyBytes_AS_STRING(encoded), PyBytes_GET_SIZE(encoded));
    Py_DECREF(encoded);
  } else if (PyBytes_Check(object)) {
    input.borrow(PyBytes_AS_STRING(object), PyBytes_GET_SIZE(object));
  } else if (PyObject_CheckBuffer(object)) {
    Py_buffer view;
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0) {
      PyErr_Clear();
      return;
    }
    input.keep(static_cast<const char*>(view.buf), view.len);
    PyBuffer_Release(&view);
  }
}

Input input_or_throw(py::handle object, const char* what) {
  Input input;
  read_input(object.ptr(), input);
  if (!input.ok) {
    throw py::type_error(std::string(what) + " must be str or bytes, not " +
                         Py_TYPE(object.ptr())->tp_name);
  }
  return input;
}

// The form of @a bytes when the caller named none: XML for "<", JSON for
// "{", a field sequence for a digit (its type digit); XML otherwise, whose
// reader then reports what it found. Leading white space and a UTF-8 byte
// order mark are skipped.
zarnex::Form guess_form(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  for (char c : bytes) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '{') return zarnex::Form::kJson;
    if (c >= '0' && c <= '9') return zarnex::Form::kSequence;
    break;
  }
  return zarnex::Form::kXml;
}

// The options of an encode of @a bytes; a field-sequence line loses its
// line end, as a line of the tool's bulk input does.
zarnex::Options encode_options(int form, bool invoice_id, bool strict,
                               Input& input) {
  zarnex::Options options;
  options.form = form == kGuess ? guess_form(input.bytes())
                                : static_cast<zarnex::Form>(form);
  options.with_invoice_id = invoice_id;
  options.strict = strict;
  if (options.form == zarnex::Form::kSequence) {
    for (char end : {'\n', '\r'}) {
      const std::string_view bytes = input.bytes();
      if (!bytes.empty() && bytes.back() == end) --input.size;
    }
  }
  return options;
}

// Python values of the library's texts. Decoded documents keep bytes that
// are not UTF-8 (only a code made by another program holds them) as lone
// surrogates, which encode() turns back into the same bytes; error texts,
// read by people, show them as U+FFFD.
py::object text(std::string_view bytes) {
  PyObject* object = PyUnicode_DecodeUTF8(
      bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

py::object message_text(std::string_view bytes) {
  PyObject* object = PyUnicode_DecodeUTF8(
      bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

// What one call gave, kept while the lock is released: the output of a
// success, or the error of a failure.
struct Outcome {
  int status = 0;
  std::string output;
  std::string error;
  std::string error_name;
  std::string subject;
  std::string message;
  bool has_invoice_id = false;
  std::string invoice_id;

  void take(const zarnex::Result& result, std::string_view out) {
    status = result.status;
    has_invoice_id = result.has_invoice_id;
    if (status == 0) {
      output.assign(out);
    } else {
      error = result.error;
      error_name = result.error_name;
      subject = result.subject;
      message = result.message;
      if (has_invoice_id) invoice_id = result.invoice_id;
    }
  }
};

// The exception object of a failed call (not raised).
py::object error_object(int status, std::string_view error,
                        std::string_view name, std::string_view subject,
                        std::string_view message, bool has_invoice_id,
                        std::string_view invoice_id) {
  py::handle factory(error_factory());
  return factory(status, message_text(error), message_text(name),
                 message_text(subject), message_text(message),
                 has_invoice_id ? text(invoice_id) : py::none());
}

py::object error_object(const zarnex::Result& result) {
  return error_object(result.status, result.error, result.error_name,
                      result.subject, result.message, result.has_invoice_id,
                      result.invoice_id);
}

py::object error_object(const Outcome& outcome) {
  return error_object(outcome.status, outcome.error, outcome.error_name,
                      outcome.subject, outcome.message,
                      outcome.has_invoice_id, outcome.invoice_id);
}

[[noreturn]] void raise(py::object error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())),
                  error.ptr());
  throw py::error_already_set();
}

// An encode's value: the code, or with invoice_id the pair (InvoiceID,
// code) that the output "InvoiceID<TAB>code" holds.
py::object encoded_value(std::string_view output, bool invoice_id) {
  if (!invoice_id) return message_text(output);
  const std::size_t tab = output.rfind('\t');
  return py::make_tuple(text(output.substr(0, tab)),
                        message_text(output.substr(tab + 1)));
}

// The single calls share one output buffer and result per thread: after the
// first few calls a call costs no allocation but the Python value it gives.
struct Slot {
  zarnex::TextBuffer out;
  zarnex::Result result;
};
Slot& slot() {
  thread_local Slot slot;
  return slot;
}

py::object encode(py::handle document, int form, bool invoice_id,
                  bool strict) {
  Input input = input_or_throw(document, "document");
  zarnex::Options options =
      encode_options(form, invoice_id, strict, input);
  Slot& s = slot();
  s.out.clear();
  int status;
  {
    py::gil_scoped_release unlocked;
    status = zarnex::encode(input.bytes(), options, s.out, s.result);
  }
  if (status != 0) raise(error_object(s.result));
  return encoded_value(s.out.view(), invoice_id);
}

py::object decode(py::handle code, int form) {
  const Input input = input_or_throw(code, "code");
  zarnex::Options options;
  options.form = static_cast<zarnex::Form>(form);
  Slot& s = slot();
  s.out.clear();
  int status;
  {
    py::gil_scoped_release unlocked;
    status = zarnex::decode(input.bytes(), options, s.out, s.result);
  }
  if (status != 0) raise(error_object(s.result));
  return text(s.out.view());
}

// The findings as tuples (path, line, status, name, subject, message,
// is_warning); the package makes Finding objects of them.
py::list check(py::handle document, int form, bool strict) {
  const Input input = input_or_throw(document, "document");
  zarnex::Options options;
  options.form = form == kGuess ? guess_form(input.bytes())
                                : static_cast<zarnex::Form>(form);
  options.strict = strict;
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::check(input.bytes(), options);
  }
  py::list findings;
  for (const zarnex::Finding& f : result.findings) {
    findings.append(py::make_tuple(
        message_text(f.path), f.line, f.status, message_text(f.error_name),
        message_text(f.subject), message_text(f.message),
        f.severity == zarnex::Severity::kWarning));
  }
  return findings;
}

py::tuple header(py::handle code) {
  const Input input = input_or_throw(code, "code");
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::header(input.bytes());
  }
  if (!result.ok()) raise(error_object(result));
  return py::make_tuple(result.header.type, result.header.version,
                        result.header.sub_kind);
}

py::bytes render_qr(py::handle code, int format, int level, int module_size,
                    int margin) {
  const Input input = input_or_throw(code, "code");
  zarnex::Options options;
  options.qr_format = static_cast<zarnex::QrFormat>(format);
  options.qr_level = static_cast<zarnex::QrLevel>(level);
  options.qr_module_size = module_size;
  options.qr_margin = margin;
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::render_qr(input.bytes(), options);
  }
  if (!result.ok()) raise(error_object(result));
  return py::bytes(result.output);
}

// The threads of a bulk call: one Context per thread, made when a chunk
// first needs that many threads and kept from chunk to chunk of the call.
class Workers {
 public:
  explicit Workers(int threads) : threads_(static_cast<std::size_t>(threads)) {}

  // Runs work(context, buffer, result, i) for every i below @a n, on as
  // many threads as there are contexts (fewer for a short list), the
  // calling thread one of them. Call without the lock held. Rethrows the
  // first exception a thread raised (std::bad_alloc).
  template <class Work>
  void run(std::size_t n, const Work& work) {
    const std::size_t threads = std::min(threads_, (n + kBatch - 1) / kBatch);
    while (contexts_.size() < threads) contexts_.emplace_back();
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto body = [&](zarnex::Context& context) {
      try {
        zarnex::TextBuffer out;
        zarnex::Result result;
        for (;;) {
          const std::size_t begin = next.fetch_add(kBatch);
          if (begin >= n) break;
          const std::size_t end = std::min(n, begin + kBatch);
          for (std::size_t i = begin; i < end; ++i) {
            out.clear();
            work(context, out, result, i);
          }
        }
      } catch (...) {
        next.store(n);
        const std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
    };
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < threads; ++t)
      started.emplace_back(body, std::ref(contexts_[t]));
    if (threads > 0) body(contexts_[0]);
    for (std::thread& thread : started) thread.join();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  std::size_t threads_;
  std::vector<zarnex::Context> contexts_;
};

int thread_count(int threads) {
  if (threads > 0) return std::min(threads, 256);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// One item of a bulk call: its Python object (kept alive while its bytes
// are borrowed), its bytes, and what its call gave. An item that is
// neither text nor bytes, or whose conversion failed, has its exception
// object instead.
struct Item {
  py::object object;
  Input input;
  zarnex::Options options;
  py::object refused;
  Outcome outcome;
};

// Reads up to kChunk items of @a iterator into @a items, passing each dict
// through @a convert first (the package's JSON writer). Returns false when
// the iterator is exhausted and no item was read.
bool read_chunk(py::iterator& iterator, py::handle convert,
                std::vector<Item>& items, const char* what) {
  items.clear();
  items.reserve(kChunk);  // the items never move: their bytes may be borrowed
  std::size_t bytes = 0;
  while (items.size() < kChunk && bytes < kChunkBytes &&
         iterator != py::iterator::sentinel()) {
    Item& item = items.emplace_back();
    item.object = py::reinterpret_borrow<py::object>(*iterator);
    ++iterator;
    if (!convert.is_none() && PyDict_Check(item.object.ptr())) {
      try {
        item.object = convert(item.object);
      } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_TypeError) &&
            !error.matches(PyExc_ValueError))
          throw;
        item.refused = error.value();
        continue;
      }
    }
    read_input(item.object.ptr(), item.input);
    if (PyErr_Occurred()) throw py::error_already_set();
    bytes += item.input.size;
    if (!item.input.ok) {
      item.refused = py::reinterpret_steal<py::object>(PyObject_CallFunction(
          PyExc_TypeError, "s",
          (std::string(what) + " must be str or bytes, not " +
           Py_TYPE(item.object.ptr())->tp_name)
              .c_str()));
    }
  }
  return !items.empty();
}

// The loop of a bulk call: reads @a inputs in chunks; @a prepare sets the
// options of each item that could be read (with the lock held), @a call
// runs the library on it on the call's threads (without the lock), and each
// item gives its value: @a value of its output, or its exception object.
template <class Prepare, class Call, class Value>
py::list run_many(py::iterable inputs, py::handle convert, const char* what,
                  int threads, const Prepare& prepare, const Call& call,
                  const Value& value) {
  py::list values;
  py::iterator iterator = py::iter(inputs);
  Workers workers(thread_count(threads));
  std::vector<Item> items;
  while (read_chunk(iterator, convert, items, what)) {
    // Ctrl-C stops a long call between chunks.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    for (Item& item : items)
      if (item.input.ok) prepare(item);
    {
      py::gil_scoped_release unlocked;
      workers.run(items.size(), [&items, &call](zarnex::Context& context,
                                                zarnex::TextBuffer& out,
                                                zarnex::Result& result,
                                                std::size_t i) {
        Item& item = items[i];
        if (!item.input.ok) return;
        call(context, item, out, result);
        item.outcome.take(result, out.view());
      });
    }
    for (Item& item : items) {
      if (!item.input.ok) {
        values.append(item.refused);
      } else if (item.outcome.status != 0) {
        values.append(error_object(item.outcome));
      } else {
        values.append(value(item.outcome.output));
      }
    }
  }
  return values;
}

py::list encode_many(py::iterable documents, int form, bool invoice_id,
                     bool strict, int threads, py::handle convert) {
  return run_many(
      documents, convert, "document", threads,
      [&](Item& item) {
        item.options = encode_options(form, invoice_id, strict, item.input);
      },
      [](zarnex::Context& context, Item& item, zarnex::TextBuffer& out,
         zarnex::Result& result) {
        context.encode(item.input.bytes(), item.options, out, result);
      },
      [invoice_id](std::string_view output) {
        return encoded_value(output, invoice_id);
      });
}

py::list decode_many(py::iterable codes, int form, int threads) {
  zarnex::Options options;
  options.form = static_cast<zarnex::Form>(form);
  return run_many(
      codes, py::none(), "code", threads, [](Item&) {},
      [&options](zarnex::Context& context, Item& item, zarnex::TextBuffer& out,
                 zarnex::Result& result) {
        context.decode(item.input.bytes(), options, out, result);
      },
      [](std::string_view output) { return text(output); });
}

// The inputs of a bulk text by the line rule of every bulk input
// (zarnex/lines.hpp): (line number, bytes) for each line not skipped, and
// (line number, the error) for a line over the limit.
py::list bulk_lines(const py::bytes& data) {
  const std::string_view text = data;
  py::list inputs;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    if (stop - start > zarnex::kMaxBulkLine) {
      const int status = static_cast<int>(zarnex::Error::kStream);
      const std::string error = zarnex::bulk_line_too_long();
      const std::string_view name = zarnex::error_name(status);
      // The message names no field: its sentence is its subject.
      const std::string_view message = std::string_view(error).substr(name.size() + 2);
      const std::string_view sentence = message.substr(0, message.find_last_not_of(' ') + 1);
      inputs.append(py::make_tuple(
          number, error_object(status, error, name, sentence, message, false, {})));
    } else if (const auto line = zarnex::bulk_line(text.substr(start, stop - start)))
      inputs.append(py::make_tuple(number, py::bytes(line->data(), line->size())));
    start = stop;
  }
  return inputs;
}

// A scan as the package reads it: on failure the error object, otherwise
// (pages, [(page, x, y, text, is_code, document or None, error or None)]).
py::object scan_value(const zarnex::ScanResult& result) {
  if (!result.ok()) {
    return error_object(result.status, result.error, result.error_name, result.subject,
                        result.message, false, {});
  }
  py::list symbols;
  for (const zarnex::ScannedSymbol& symbol : result.symbols) {
    const zarnex::Result& document = symbol.document;
    symbols.append(py::make_tuple(symbol.page, symbol.x, symbol.y, text(symbol.text),
                                  symbol.is_code,
                                  document.ok() ? text(document.output) : py::none(),
                                  document.ok() ? py::none() : error_object(document)));
  }
  return py::make_tuple(result.pages, symbols);
}

zarnex::ScanOptions scan_options(int form, int dpi, bool retry, int threads) {
  zarnex::ScanOptions options;
  options.form = static_cast<zarnex::Form>(form);
  options.dpi = dpi;
  options.retry = retry;
  options.threads = threads;
  return options;
}

// The bytes of a file to scan: a bytes-like object, borrowed.
std::string_view file_bytes(const py::buffer_info& buffer) {
  return {static_cast<const char*>(buffer.ptr), static_cast<std::size_t>(buffer.size)};
}

py::buffer_info file_buffer(py::handle data) {
  if (!PyObject_CheckBuffer(data.ptr())) {
    throw py::type_error(std::string("data must be bytes, not ") + Py_TYPE(data.ptr())->tp_name);
  }
  py::buffer_info buffer = py::reinterpret_borrow<py::buffer>(data).request();
  if (buffer.itemsize != 1 || buffer.ndim > 1)
    throw py::type_error("data must be bytes (a buffer of bytes)");
  return buffer;
}

py::object scan(py::handle data, int form, int dpi, bool retry, int threads) {
  const py::buffer_info buffer = file_buffer(data);
  const zarnex::ScanOptions options = scan_options(form, dpi, retry, thread_count(threads));
  zarnex::ScanResult result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::scan(file_bytes(buffer), options);
  }
  return scan_value(result);
}

// Scans many files on threads of the library, each file on one thread: one
// page's images per thread at a time.
py::list scan_many(py::iterable files, int form, int dpi, bool retry, int threads) {
  std::vector<py::buffer_info> buffers;
  for (py::handle file : files) buffers.push_back(file_buffer(file));
  const zarnex::ScanOptions options = scan_options(form, dpi, retry, 1);
  std::vector<zarnex::ScanResult> results(buffers.size());
  {
    py::gil_scoped_release unlocked;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i; (i = next++) < buffers.size();) {
        try {
          results[i] = zarnex::scan(file_bytes(buffers[i]), options);
        } catch (const std::bad_alloc&) {
          zarnex::ScanResult& failed = results[i];
          failed.status = static_cast<int>(zarnex::Error::kScan);
          failed.error_name = zarnex::error_name(failed.status);
          failed.subject = "Out of memory while scanning.";
          failed.message = failed.subject + " ";
          failed.error = failed.error_name + ": " + failed.message;
        }
      }
    };
    std::vector<std::thread> helpers;
    const int count = std::min<int>(thread_count(threads), static_cast<int>(buffers.size()));
    for (int t = 1; t < count; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
  }
  py::list values;
  for (const zarnex::ScanResult& result : results) values.append(scan_value(result));
  return values;
}

}  // namespace

PYBIND11_MODULE(_zarnex, m) {
  m.doc() = "The zarnex library's calls; use them through the zarnex package.";

  m.attr("GUESS") = kGuess;
  // The library's error table: (code, name, class name without "Error").
  py::list errors;
#define ZARNEX_PYTHON_ERROR_(value, NAME, Name) \
  errors.append(py::make_tuple((value), "ERROR_" #NAME, #Name));
  ZARNEX_ERROR_TABLE(ZARNEX_PYTHON_ERROR_)
#undef ZARNEX_PYTHON_ERROR_
  m.attr("ERROR_TABLE") = errors;
  m.def("version", [] { return std::string(zarnex::version()); });
  m.def("hardware_threads", [] { return thread_count(0); });
  m.def("encode", &encode, py::arg("document"), py::arg("form"),
        py::arg("invoice_id"), py::arg("strict"));
  m.def("decode", &decode, py::arg("code"), py::arg("form"));
  m.def("check", &check, py::arg("document"), py::arg("form"),
        py::arg("strict"));
  m.def("header", &header, py::arg("code"));
  m.def("render_qr", &render_qr, py::arg("code"), py::arg("format"),
        py::arg("level"), py::arg("module_size"), py::arg("margin"));
  m.def("encode_many", &encode_many, py::arg("documents"), py::arg("form"),
        py::arg("invoice_id"), py::arg("strict"), py::arg("threads"),
        py::arg("convert"));
  m.def("bulk_lines", &bulk_lines, py::arg("data"));
  m.attr("MAX_BULK_LINE") = zarnex::kMaxBulkLine;
  m.def("decode_many", &decode_many, py::arg("codes"), py::arg("form"),
        py::arg("threads"));
  m.def("scan", &scan, py::arg("data"), py::arg("form"), py::arg("dpi"), py::arg("retry"),
        py::arg("threads"));
  m.def("scan_many", &scan_many, py::arg("files"), py::arg("form"), py::arg("dpi"),
        py::arg("retry"), py::arg("threads"));
}
