#ifndef ZARNEX_SERVE_STAMP_H_
#define ZARNEX_SERVE_STAMP_H_

#include <string>
#include <string_view>

#include "zarnex/pdf.hpp"
#include "zarnex/scan.hpp"

namespace zarnex::serve {

/// A stamp request as it travels to a worker: the options of the query,
/// the PDF file and the document or code (views into the request's body,
/// or into the packed job).
struct StampJob {
  StampOptions options;
  bool preview = false;  // answer the stamped page as a PNG image
  std::string_view pdf;
  std::string_view input;
};

/// Reads the parts of a POST /v1/stamp body into @a job: "pdf" (the file)
/// and either "document" (an XML or JSON document: JSON when the part says
/// application/json or, without a type of XML, its first non-blank byte is
/// '{') or "code" (a code, blanks and line ends around it dropped). Returns
/// an empty string, or the sentence of a 400 answer.
std::string read_stamp_parts(std::string_view content_type, std::string_view body,
                             StampJob& job);

/// The bytes of a job for the worker, and @a job again from them (false for
/// bytes that are not a packed job). The views of the unpacked job point
/// into @a packed.
std::string pack_stamp_job(const StampJob& job);
bool unpack_stamp_job(std::string_view packed, StampJob& job);

/// The preview of page @a page (StampOptions::page: kLastPage and kNewPage
/// both stand for the last page) of the stamped file @a pdf: at
/// kPreviewDpi, or less for a page that would take more than
/// kPreviewPixels.
inline constexpr int kPreviewDpi = 96;
inline constexpr std::uint64_t kPreviewPixels = 4'000'000;
PageImage preview_page(std::string_view pdf, int page);

/// The PNG file of @a image (8-bit gray); empty when it cannot be made.
std::string png_file(const PageImage& image);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_STAMP_H_
