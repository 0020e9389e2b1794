// libjpeg writes its warnings about damaged data ("Corrupt JPEG data:
// premature end of data segment") to standard error through the error
// manager's output_message, as jpeg_std_error() sets it. Our own decoder
// replaces it (image_file.cc), but poppler's decoder of JPEG images in PDF
// pages keeps it, and the line would stand among the tool's own error lines
// and the service's log.
//
// So this library gives jpeg_std_error() itself: the libraries loaded with
// it (poppler among them) find this one first, which calls libjpeg's and
// then makes its output quiet. Errors still end the decoding as before
// (error_exit is untouched); only the printed warnings go.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace {

extern "C" void jpeg_silent(j_common_ptr) {}

using StdError = jpeg_error_mgr* (*)(jpeg_error_mgr*);

StdError libjpeg_std_error() {
  static const StdError found =
      reinterpret_cast<StdError>(::dlsym(RTLD_NEXT, "jpeg_std_error"));
  return found;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) jpeg_error_mgr* jpeg_std_error(
    jpeg_error_mgr* error) {
  // libjpeg is linked beside this file, so its own is always found.
  jpeg_error_mgr* manager = libjpeg_std_error()(error);
  manager->output_message = jpeg_silent;
  return manager;
}
