// zarnex._pdf: stamping for Python, a module of its own so that importing
// the package does not load the PDF and drawing libraries; zarnex.stamp and
// zarnex.slip import it on their first call. It takes bytes that the
// package has made of its arguments, runs the library with the
// interpreter's lock released, and gives the PDF file or the parts of the
// error, which the package turns into its exception.

#include <pybind11/pybind11.h>

#include <string>

#include "zarnex/pdf.hpp"

namespace py = pybind11;

namespace {

// (status, pdf bytes, error, error name, subject, message)
py::tuple outcome(const zarnex::Result& result) {
  return py::make_tuple(result.status, py::bytes(result.output), result.error,
                        result.error_name, result.subject, result.message);
}

zarnex::StampOptions options_of(bool is_code, int form, bool strict, int page, bool auto_place,
                                double x_mm, double y_mm, double size_mm, bool read_back,
                                bool allow_signed, int slip_size) {
  zarnex::StampOptions options;
  options.input_is_code = is_code;
  options.document.form = static_cast<zarnex::Form>(form);
  options.document.strict = strict;
  options.page = page;
  options.auto_place = auto_place;
  options.x_mm = x_mm;
  options.y_mm = y_mm;
  options.size_mm = size_mm;
  options.read_back = read_back;
  options.allow_signed = allow_signed;
  options.slip_size = static_cast<zarnex::SlipSize>(slip_size);
  return options;
}

py::tuple stamp(const py::bytes& pdf, const py::bytes& input, bool is_code, int form,
                bool strict, int page, bool auto_place, double x_mm, double y_mm,
                double size_mm, bool read_back, bool allow_signed) {
  // bytes are immutable: their views stay valid while the lock is released.
  const std::string_view file = pdf;
  const std::string_view text = input;
  const zarnex::StampOptions options = options_of(is_code, form, strict, page, auto_place, x_mm,
                                                  y_mm, size_mm, read_back, allow_signed, 0);
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::stamp(file, text, options);
  }
  return outcome(result);
}

py::tuple slip(const py::bytes& input, bool is_code, int form, bool strict, double size_mm,
               bool read_back, int slip_size) {
  const std::string_view text = input;
  const zarnex::StampOptions options = options_of(is_code, form, strict, 1, true, 0, 0, size_mm,
                                                  read_back, false, slip_size);
  zarnex::Result result;
  {
    py::gil_scoped_release unlocked;
    result = zarnex::slip(text, options);
  }
  return outcome(result);
}

}  // namespace

PYBIND11_MODULE(_pdf, m) {
  m.doc() = "Stamping for the zarnex package (use zarnex.stamp and zarnex.slip)";
  m.def("stamp", &stamp);
  m.def("slip", &slip);
}
