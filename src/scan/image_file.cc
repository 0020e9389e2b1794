#include "scan/image_file.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace zarnex::scanning {
namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool starts_with(std::string_view bytes, const unsigned char* prefix, std::size_t size) {
  return bytes.size() >= size && std::memcmp(bytes.data(), prefix, size) == 0;
}

// --- JPEG -----------------------------------------------------------------
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours jumps back (longjmp) into the function that called libjpeg.
// Only the two small functions below call libjpeg, and neither holds an
// object with a destructor between its setjmp and the calls that may jump
// back, so the jump leaves nothing half-destroyed; the session that owns the
// decompressor outlives them and releases it.

struct JpegError {
  jpeg_error_mgr manager;  // first, so that the library's pointer is ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void jpeg_fail(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings (a truncated file, a corrupt segment) are not printed: the image
// is read as far as it goes and the symbol reader judges what is left.
extern "C" void jpeg_quiet(j_common_ptr) {}

struct JpegSession {
  jpeg_decompress_struct cinfo{};
  JpegError error{};
  bool created = false;

  JpegSession() = default;
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;
  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// The decoder's working memory beyond the output rows (a progressive
// file's coefficients): enough for the largest image allowed.
constexpr long kJpegWorkingMemory = 1L << 30;

// Creates the decompressor and reads the header; false with the message set
// on a failure.
bool jpeg_open(JpegSession& session, const unsigned char* data, unsigned long size) {
  session.cinfo.err = jpeg_std_error(&session.error.manager);
  session.error.manager.error_exit = jpeg_fail;
  session.error.manager.output_message = jpeg_quiet;
  if (setjmp(session.error.jump) != 0) return false;
  jpeg_create_decompress(&session.cinfo);
  session.created = true;
  session.cinfo.mem->max_memory_to_use = kJpegWorkingMemory;
  jpeg_mem_src(&session.cinfo, data, size);
  jpeg_read_header(&session.cinfo, TRUE);
  return true;
}

// Decodes the image as gray rows into @a pixels (width bytes a row); false
// with the message set on a failure.
//
// libjpeg turns no four-colour file (CMYK, or YCCK, its transform) into
// gray itself; those rows come as CMYK into @a ink (4 x width bytes, owned
// by the caller) and are turned to gray here. Files written by Adobe's
// programs (an Adobe marker) store the inks inverted: 255 is no ink.
bool jpeg_decode(JpegSession& session, unsigned char* pixels, std::vector<unsigned char>& ink) {
  if (setjmp(session.error.jump) != 0) return false;
  jpeg_decompress_struct& cinfo = session.cinfo;
  const bool four = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = four ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = cinfo.output_width;
  if (four) ink.resize(stride * 4);
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* out = pixels + stride * cinfo.output_scanline;
    JSAMPROW row = four ? ink.data() : out;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (four) cmyk_to_gray(ink.data(), out, stride, inverted);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

// The size a JPEG file's frame header claims, read by walking its marker
// segments up to the first start of frame; false when there is none before
// the scan data. libjpeg refuses sides above 65500 pixels itself, with a
// message of its own; reading the header first gives every image beyond the
// bound one and the same refusal.
bool jpeg_frame_size(std::string_view bytes, std::uint64_t& width, std::uint64_t& height) {
  const auto byte = [&bytes](std::size_t i) -> unsigned { return static_cast<unsigned char>(bytes[i]); };
  std::size_t at = 2;  // past the start-of-image marker
  while (at + 4 <= bytes.size()) {
    if (byte(at) != 0xff) return false;
    const unsigned marker = byte(at + 1);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
    // Start of frame: C0 to CF but for C4 (Huffman tables), C8 (reserved)
    // and CC (arithmetic conditioning); then precision, height and width.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
        marker != 0xcc) {
      if (at + 9 > bytes.size()) return false;
      height = byte(at + 5) << 8 | byte(at + 6);
      width = byte(at + 7) << 8 | byte(at + 8);
      return true;
    }
    if (marker == 0xda || marker == 0xd9 || length < 2) return false;  // scan, end
    at += 2 + length;
  }
  return false;
}

std::string decoder_reason(const char* kind, const char* message) {
  std::string reason = std::string("Not a readable ") + kind + " image";
  if (message != nullptr && *message != '\0') reason.append(": ").append(message);
  // The decoders' messages end without a full stop, or with one.
  if (reason.back() != '.') reason += '.';
  return reason;
}

}  // namespace

FileKind file_kind(std::string_view bytes) {
  static constexpr unsigned char kJpegStart[] = {0xff, 0xd8, 0xff};
  if (starts_with(bytes, kPngSignature, sizeof kPngSignature)) return FileKind::kPng;
  if (starts_with(bytes, kJpegStart, sizeof kJpegStart)) return FileKind::kJpeg;
  if (bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos) return FileKind::kPdf;
  return FileKind::kUnknown;
}

std::string too_many_pixels(std::uint64_t width, std::uint64_t height,
                            std::uint64_t max_pixels) {
  return "Image of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the " + std::to_string(max_pixels) + " that are read.";
}

ReadImage read_png(std::string_view bytes, std::uint64_t max_pixels) {
  ReadImage read;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The simplified interface of libpng catches its own errors and reports
  // them by its return value and image.message.
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    read.status = ReadStatus::kUnreadable;
    read.reason = decoder_reason("PNG", image.message);
    return read;
  }
  const std::uint64_t width = image.width, height = image.height;
  if (width * height > max_pixels) {
    png_image_free(&image);
    read.status = ReadStatus::kTooLarge;
    read.reason = too_many_pixels(width, height, max_pixels);
    return read;
  }
  image.format = PNG_FORMAT_GRAY;
  read.image.reset(static_cast<int>(width), static_cast<int>(height));
  const png_color white{255, 255, 255};
  if (png_image_finish_read(&image, &white, read.image.pixels.data(), 0, nullptr) == 0) {
    read.status = ReadStatus::kUnreadable;
    read.reason = decoder_reason("PNG", image.message);
    read.image = GrayImage();
  }
  return read;
}

ReadImage read_jpeg(std::string_view bytes, std::uint64_t max_pixels) {
  ReadImage read;
  std::uint64_t claimed_width = 0, claimed_height = 0;
  if (jpeg_frame_size(bytes, claimed_width, claimed_height) &&
      claimed_width * claimed_height > max_pixels) {
    read.status = ReadStatus::kTooLarge;
    read.reason = too_many_pixels(claimed_width, claimed_height, max_pixels);
    return read;
  }
  JpegSession session;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!jpeg_open(session, data, static_cast<unsigned long>(bytes.size()))) {
    read.status = ReadStatus::kUnreadable;
    read.reason = decoder_reason("JPEG", session.error.message);
    return read;
  }
  const std::uint64_t width = session.cinfo.image_width;
  const std::uint64_t height = session.cinfo.image_height;
  if (width * height > max_pixels) {
    read.status = ReadStatus::kTooLarge;
    read.reason = too_many_pixels(width, height, max_pixels);
    return read;
  }
  read.image.reset(static_cast<int>(width), static_cast<int>(height));
  std::vector<unsigned char> ink;
  if (!jpeg_decode(session, read.image.pixels.data(), ink)) {
    read.status = ReadStatus::kUnreadable;
    read.reason = decoder_reason("JPEG", session.error.message);
    read.image = GrayImage();
  }
  return read;
}

void cmyk_to_gray(const unsigned char* ink, unsigned char* gray, std::size_t count, bool inverted) {
  for (std::size_t i = 0; i < count; ++i, ink += 4) {
    // The light that each ink lets through, 0 to 255.
    const auto through = [inverted](unsigned char value) -> unsigned {
      return inverted ? value : 255u - value;
    };
    const unsigned k = through(ink[3]);
    const unsigned r = through(ink[0]) * k, g = through(ink[1]) * k, b = through(ink[2]) * k;
    // Luma of R'G'B' (ITU-R BT.601) in 255ths, then to 0..255 rounded.
    gray[i] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 127500) / 255000);
  }
}

}  // namespace zarnex::scanning
