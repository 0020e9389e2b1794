// zarnex._pdf: stamping for Python, a module of its own so that importing
// the package does not load the PDF and drawing libraries; zarnex.stamp and
// zarnex.slip import it on their first call. It takes bytes that the
// package has made of its arguments, runs the library with the
// interpreter's lock released, and gives the PDF file or the parts of the
// error, which the package turns into its exception.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "zarnex/pdf.hpp"

namespace py = pybind11;

namespace {

// (status, pdf bytes, error, error name, subject, message)
py::tuple outcome(const zarnex::Result& result) {
  return py::make_tuple(result.status, py::bytes(result.output), result.error,
                        result.error_name, result.subject, result.message);
}

// The options the package gives by name; those it leaves out keep their
// defaults.
zarnex::StampOptions options_of(const py::dict& given) {
  zarnex::StampOptions options;
  auto take = [&given](const char* name, auto& member) {
    if (given.contains(name)) member = given[name].cast<std::remove_reference_t<decltype(member)>>();
  };
  take("is_code", options.input_is_code);
  take("strict", options.document.strict);
  take("page", options.page);
  take("auto_place", options.auto_place);
  take("x_mm", options.x_mm);
  take("y_mm", options.y_mm);
  take("size_mm", options.size_mm);
  take("read_back", options.read_back);
  take("allow_signed", options.allow_signed);
  if (given.contains("form")) options.document.form = static_cast<zarnex::Form>(given["form"].cast<int>());
  if (given.contains("a6") && given["a6"].cast<bool>()) options.slip_size = zarnex::SlipSize::kA6;
  return options;
}

// stamp (a PDF file given) or slip (none), the lock released.
py::tuple call(const py::object& pdf, const py::bytes& input, const py::dict& given) {
  const zarnex::StampOptions options = options_of(given);
  // bytes are immutable: their views stay valid while the lock is released.
  std::string_view file;
  if (!pdf.is_none()) file = py::reinterpret_borrow<py::bytes>(pdf);
  const std::string_view text = input;
  const bool is_slip = pdf.is_none();
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = is_slip ? zarnex::slip(text, options) : zarnex::stamp(file, text, options);
  }
  return outcome(result);
}

}  // namespace

PYBIND11_MODULE(_pdf, m) {
  m.doc() = "Stamping for the zarnex package (use zarnex.stamp and zarnex.slip)";
  m.def("call", &call);
}
