#ifndef ZARNEX_SCAN_IMAGE_FILE_H_
#define ZARNEX_SCAN_IMAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/gray_image.h"

namespace zarnex::scanning {

/// The kinds of file that are scanned, told by their first bytes (a PNG
/// signature, a JPEG start-of-image marker, "%PDF-" within the first 1024
/// bytes, as PDF readers accept it), never by a name.
enum class FileKind { kUnknown, kPng, kJpeg, kPdf };
FileKind file_kind(std::string_view bytes);

/// How reading an image file ended.
enum class ReadStatus {
  kOk,
  kUnreadable,  // not a well-formed file of its kind
  kTooLarge,    // its header claims more pixels than allowed
};

/// An image file read into gray pixels, or why not. The reason is one
/// sentence ("Image of 65535 x 65535 pixels, more than the 100000000 that
/// are read.") for the caller's error line.
struct ReadImage {
  ReadStatus status = ReadStatus::kOk;
  GrayImage image;
  std::string reason;
};

/// Reads a PNG or JPEG file into gray pixels, transparency laid on white.
/// Its size is taken from the header first: an image of more than
/// @a max_pixels pixels is refused before any row is decoded, so a small
/// file that claims a huge picture costs no memory. Errors of the decoders
/// end the reading with kUnreadable; they never print or end the process.
ReadImage read_png(std::string_view bytes, std::uint64_t max_pixels);
ReadImage read_jpeg(std::string_view bytes, std::uint64_t max_pixels);

/// The reason given for an image of @a width x @a height pixels beyond
/// @a max_pixels (images and rendered pages alike).
std::string too_many_pixels(std::uint64_t width, std::uint64_t height,
                            std::uint64_t max_pixels);

/// The gray of @a count CMYK pixels (4 bytes each, 255 full ink; with
/// @a inverted, 0 full ink, as Adobe's programs store it): each ink takes
/// its share of the light of its complementary colour, as paper shows it
/// (no colour profile).
void cmyk_to_gray(const unsigned char* ink, unsigned char* gray, std::size_t count,
                  bool inverted);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_IMAGE_FILE_H_
