/*
 * Builds the pictures and files that the scanning tests feed to the tool. Codes are rendered to
 * PNG by render_qr and read back as Picture, a row-major buffer of width x height gray bytes. Its
 * sample method interpolates between pixel centres and reads white outside, which is how scaled
 * and rotated fill their corners. The distortions each return a new picture, paste places one on a
 * page, and png_file and jpeg_file encode the result. PDF files are written object by object with
 * PdfWriter, whose numbering the page builders hard-code; the *_claiming helpers patch headers so
 * a file states sizes its data does not have.
 */
#include "tests/scan_pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// Rounds to the nearest integer, halves away from zero, then clamps: -3 becomes 0, 127.5 becomes
// 128 and 300 becomes 255.
std::uint8_t clamp_gray(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Setting PNG_FORMAT_GRAY between begin and finish makes libpng convert any colour type to one
// 8-bit channel. A row stride of 0 asks for packed rows, which is Picture's layout. Failures throw
// libpng's message.
Picture read_png_gray(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
    throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_GRAY;
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0)
    throw std::runtime_error(image.message);
  return picture;
}

}  // namespace

Picture::Picture(int w, int h, std::uint8_t fill)
    : width(w), height(h),
      pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

// Bilinear interpolation with integer coordinates at pixel centres: sample(1.25, 0) is 0.75 x
// at(1, 0) + 0.25 x at(2, 0). A neighbour outside the picture counts as 255. floor keeps negative
// coordinates right: x = -0.5 weighs the outside white and column 0 equally.
double Picture::sample(double x, double y) const {
  const double fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const double ax = x - fx, ay = y - fy;
  auto value = [this](int px, int py) -> double {
    if (px < 0 || py < 0 || px >= width || py >= height) return 255.0;
    return at(px, py);
  };
  return (1 - ax) * (1 - ay) * value(x0, y0) + ax * (1 - ay) * value(x0 + 1, y0) +
         (1 - ax) * ay * value(x0, y0 + 1) + ax * ay * value(x0 + 1, y0 + 1);
}

std::string example_code(const std::string& example) {
  Result result = encode(read_source_file("examples/" + example));
  if (!result) throw std::runtime_error(result.error);
  return result.output;
}

// The code is rendered at one pixel per module with no margin, so each pixel is one module, dark
// below 128. Rows come out top to bottom, the order pdf_symbol draws them in.
std::vector<std::vector<bool>> symbol_modules(const std::string& code, QrLevel level) {
  Options options;
  options.qr_level = level;
  options.qr_module_size = 1;
  options.qr_margin = 0;
  Result png = render_qr(code, options);
  if (!png) throw std::runtime_error(png.error);
  const Picture picture = read_png_gray(png.output);
  std::vector<std::vector<bool>> modules(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      modules[static_cast<std::size_t>(y)].push_back(picture.at(x, y) < 128);
  }
  return modules;
}

Picture symbol_picture(const std::string& code, QrLevel level, int module_size, int margin) {
  Options options;
  options.qr_level = level;
  options.qr_module_size = module_size;
  options.qr_margin = margin;
  Result png = render_qr(code, options);
  if (!png) throw std::runtime_error(png.error);
  return read_png_gray(png.output);
}

// The size is the input's times factor, rounded and at least 1. Each output pixel maps its 4 x 4
// sub-sample centres back to source coordinates. With factor 0.5, pixel 0 samples source x from
// -0.25 to 1.25, spanning source pixels 0 and 1.
Picture scaled(const Picture& picture, double factor) {
  Picture out(std::max(1, static_cast<int>(std::lround(picture.width * factor))),
              std::max(1, static_cast<int>(std::lround(picture.height * factor))));
  // Each new pixel averages 4 x 4 samples over its footprint, as a sensor
  // or a printer's raster does.
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          sum += picture.sample((x + (i + 0.5) / 4) / factor - 0.5,
                                (y + (j + 0.5) / 4) / factor - 0.5);
        }
      }
      out.at(x, y) = clamp_gray(sum / 16);
    }
  }
  return out;
}

// The output is the bounding box of the turned rectangle, w|cos| + h|sin| by w|sin| + h|cos|, so
// 100 x 100 at 30 degrees becomes 137 x 137. Each output pixel centre is turned back about the two
// pictures' centres and sampled.
Picture rotated(const Picture& picture, double degrees) {
  const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  const double w = picture.width, h = picture.height;
  Picture out(static_cast<int>(std::ceil(std::abs(w * c) + std::abs(h * s))),
              static_cast<int>(std::ceil(std::abs(w * s) + std::abs(h * c))));
  const double cx = w / 2, cy = h / 2, ox = out.width / 2.0, oy = out.height / 2.0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
      out.at(x, y) = clamp_gray(picture.sample(c * dx + s * dy + cx - 0.5,
                                               -s * dx + c * dy + cy - 0.5));
    }
  }
  return out;
}

// A box of width 2 x radius + 1 runs horizontally into pass, then vertically back into out, twice;
// two box passes give tent-shaped weights. At the edges the window is cut and n shrinks, so no
// padding enters the average. Integer division truncates.
Picture blurred(const Picture& picture, int radius) {
  Picture out = picture;
  Picture pass(picture.width, picture.height);
  for (int round = 0; round < 2; ++round) {
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        int sum = 0, n = 0;
        for (int k = std::max(0, x - radius); k <= std::min(out.width - 1, x + radius); ++k, ++n)
          sum += out.at(k, y);
        pass.at(x, y) = static_cast<std::uint8_t>(sum / n);
      }
    }
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        int sum = 0, n = 0;
        for (int k = std::max(0, y - radius); k <= std::min(out.height - 1, y + radius); ++k, ++n)
          sum += pass.at(x, k);
        out.at(x, y) = static_cast<std::uint8_t>(sum / n);
      }
    }
  }
  return out;
}

// A linear congruential step with 32-bit unsigned wrap-around gives the same noise for the same
// seed. Bits 8 and up are used because the low bits of such a generator have short periods.
// Offsets are uniform over -amplitude..amplitude (21 values for 10), and amplitude 0 changes
// nothing.
Picture noisy(const Picture& picture, int amplitude, std::uint32_t seed) {
  Picture out = picture;
  std::uint32_t state = seed;
  for (std::uint8_t& pixel : out.pixels) {
    state = state * 1664525u + 1013904223u;
    const int offset = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(2 * amplitude + 1)) -
                       amplitude;
    pixel = clamp_gray(pixel + offset);
  }
  return out;
}

// A linear map from 0 to dark and 255 to light: with 80 and 160, a pixel of 128 becomes 80 + 80 x
// 128 / 255 = 120.2, stored as 120.
Picture low_contrast(const Picture& picture, int dark, int light) {
  Picture out = picture;
  for (std::uint8_t& pixel : out.pixels) pixel = clamp_gray(dark + (light - dark) * pixel / 255.0);
  return out;
}

Picture inverted(const Picture& picture) {
  Picture out = picture;
  for (std::uint8_t& pixel : out.pixels) pixel = static_cast<std::uint8_t>(255 - pixel);
  return out;
}

// The top corners move in by amount x w from each side while the bottom corners stay put, and m
// maps unit-square (u, v) onto that trapezoid. With amount 0, g and hh are 0 and m only scales by
// w and h, so the picture is just resampled.
Picture skewed(const Picture& picture, double amount) {
  // The projective map of the unit square onto the trapezoid whose top edge
  // is shrunk (Heckbert's square-to-quad), inverted to sample the source.
  const double w = picture.width, h = picture.height;
  const double x0 = amount * w, y0 = 0, x1 = (1 - amount) * w, y1 = 0;
  const double x2 = w, y2 = h, x3 = 0, y3 = h;
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den, hh = (dx1 * sy - sx * dy1) / den;
  const double m[3][3] = {{x1 - x0 + g * x1, x3 - x0 + hh * x3, x0},
                          {y1 - y0 + g * y1, y3 - y0 + hh * y3, y0},
                          {g, hh, 1}};
  // The inverse by cofactors.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double inv[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The cyclic indices give the 2 x 2 minor of m[j][i] with its sign already right. inv is the
      // transposed cofactor matrix over det, which is the inverse.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  }
  Picture out(picture.width, picture.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double uw = inv[0][0] * px + inv[0][1] * py + inv[0][2];
      const double vw = inv[1][0] * px + inv[1][1] * py + inv[1][2];
      const double ww = inv[2][0] * px + inv[2][1] * py + inv[2][2];
      const double u = uw / ww, v = vw / ww;
      // Pixels that map outside the unit square lie outside the trapezoid and keep the fill
      // Picture(w, h) gave them.
      if (u < 0 || u > 1 || v < 0 || v > 1) continue;
      out.at(x, y) = clamp_gray(picture.sample(u * w - 0.5, v * h - 0.5));
    }
  }
  return out;
}

// Overwrites the page without blending, dropping any part that falls outside it, including at
// negative offsets.
void paste(Picture& page, const Picture& picture, int x, int y) {
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      if (x + i >= 0 && y + j >= 0 && x + i < page.width && y + j < page.height)
        page.at(x + i, y + j) = picture.at(i, j);
    }
  }
}

// Called twice: with a null buffer libpng only reports the needed size, then it writes into a
// string of that size, which is trimmed to what was written.
std::string png_file(const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr) == 0)
    throw std::runtime_error(image.message);
  std::string file(size, '\0');
  if (png_image_write_to_memory(&image, file.data(), &size, 0, picture.pixels.data(), 0,
                                nullptr) == 0)
    throw std::runtime_error(image.message);
  file.resize(size);
  return file;
}

// jpeg_mem_dest has libjpeg allocate the output buffer. Its bytes are copied out before the
// compressor is destroyed and the buffer freed. Gray rows are passed as they are; CMYK rows are
// rebuilt in inks.
std::string jpeg_file(const Picture& picture, int quality, JpegInk ink) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  const bool cmyk = ink != JpegInk::kGray;
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = cmyk ? 4 : 1;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  // jpeg_set_defaults reads in_color_space, so that field is set first. write_Adobe_marker is set
  // after, since the defaults overwrite it.
  jpeg_set_defaults(&cinfo);
  cinfo.write_Adobe_marker = ink == JpegInk::kAdobeCmyk ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> inks(static_cast<std::size_t>(picture.width) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* gray = picture.pixels.data() +
                               static_cast<std::size_t>(cinfo.next_scanline) *
                                   static_cast<std::size_t>(picture.width);
    auto* row = const_cast<JSAMPROW>(gray);
    if (cmyk) {
      // No colour, the gray as black ink (stored inverted by Adobe's rule).
      const bool inverted = ink == JpegInk::kAdobeCmyk;
      for (int x = 0; x < picture.width; ++x) {
        unsigned char* pixel = inks.data() + static_cast<std::size_t>(x) * 4;
        // Without the Adobe marker, K = 255 - gray puts full ink on black. With it every channel
        // is stored inverted: C, M and Y are 255 (no ink) and K is the gray itself.
        pixel[0] = pixel[1] = pixel[2] = inverted ? 255 : 0;
        pixel[3] = static_cast<unsigned char>(inverted ? gray[x] : 255 - gray[x]);
      }
      row = inks.data();
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string file(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return file;
}

namespace {

// Writes PDF objects in order, then the cross-reference table and trailer.
class PdfWriter {
 public:
  // Adds object number next() with its body.
  int add(const std::string& body) {
    // The offset is taken before the object is appended, since that is the position its
    // cross-reference entry must give. Objects are numbered 1, 2, 3 in the order they are added.
    offsets_.push_back(text_.size());
    const int number = static_cast<int>(offsets_.size());
    text_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return number;
  }
  // The table starts at object 0, the free-list head, so it has one entry more than there are
  // objects. Each entry is exactly 20 bytes, as PDF requires. text_ is moved out, so the writer is
  // spent afterwards.
  std::string finish(int root) {
    const std::size_t xref = text_.size();
    text_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets_) {
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      text_ += entry;
    }
    text_ += "trailer\n<</Size " + std::to_string(offsets_.size() + 1) + "/Root " +
             std::to_string(root) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(text_);
  }

 private:
  std::string text_ = "%PDF-1.4\n";
  std::vector<std::size_t> offsets_;
};

// Length counts the data only; the newline before endstream is not part of the stream.
std::string stream(const std::string& dictionary, const std::string& data) {
  return "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>stream\n" + data +
         "\nendstream";
}

}  // namespace

// Each page gets three objects in a fixed order, so the numbers follow from the index: two pages
// give kids "3 0 R 6 0 R ". A page with no image, or one of width 0, gets a 1 x 1 white image so
// /Im always resolves. F1 serves pdf_text.
std::string pdf_file(const std::vector<std::string>& contents, const std::vector<Picture>& images,
                     const std::string& media_box) {
  PdfWriter pdf;
  // 1: catalog, 2: page tree; then per page its content, image and page.
  const int catalog = pdf.add("<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  const int count = static_cast<int>(contents.size());
  // Object numbers: the page tree is 2; page i takes 3 + 3i (page),
  // 4 + 3i (content) and 5 + 3i (image).
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.add("<</Type/Pages/MediaBox[" + media_box + "]/Count " + std::to_string(count) +
          "/Kids[" + kids + "]>>");
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    pdf.add("<</Type/Page/Parent 2 0 R/Contents " + std::to_string(4 + 3 * i) +
            " 0 R/Resources<</XObject<</Im " + std::to_string(5 + 3 * i) +
            " 0 R>>/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>");
    pdf.add(stream("", contents[index]));
    if (index < images.size() && images[index].width > 0) {
      const Picture& image = images[index];
      pdf.add(stream("/Type/XObject/Subtype/Image/Width " + std::to_string(image.width) +
                         "/Height " + std::to_string(image.height) +
                         "/ColorSpace/DeviceGray/BitsPerComponent 8",
                     std::string(image.pixels.begin(), image.pixels.end())));
    } else {
      pdf.add(stream("/Type/XObject/Subtype/Image/Width 1/Height 1"
                     "/ColorSpace/DeviceGray/BitsPerComponent 8",
                     std::string(1, '\xff')));
    }
  }
  return pdf.finish(catalog);
}

// k = 72 / 25.4 converts millimetres to points, measured down from the top of an 842-point page
// while PDF y runs upward, so each rectangle's lower edge is 842 minus the distance to the row's
// bottom. 0 g sets black fill, and the single f fills every rectangle. Row 1 1 0 1 gives two
// rectangles.
std::string pdf_symbol(const std::vector<std::vector<bool>>& modules, double x_mm, double y_mm,
                       double module_mm) {
  const double k = 72 / 25.4;
  std::string ops = "0 g\n";
  char op[96];
  for (std::size_t r = 0; r < modules.size(); ++r) {
    const std::vector<bool>& row = modules[r];
    // Runs of dark modules in a row as one rectangle each.
    for (std::size_t c = 0; c < row.size();) {
      if (!row[c]) {
        ++c;
        continue;
      }
      std::size_t end = c;
      while (end < row.size() && row[end]) ++end;
      const double x = (x_mm + static_cast<double>(c) * module_mm) * k;
      const double y = 842 - (y_mm + static_cast<double>(r + 1) * module_mm) * k;
      std::snprintf(op, sizeof op, "%.3f %.3f %.3f %.3f re\n", x, y,
                    static_cast<double>(end - c) * module_mm * k, module_mm * k);
      ops += op;
      c = end;
    }
  }
  return ops + "f\n";
}

namespace {

// Computes the reflected CRC-32 that PNG chunks carry, one bit at a time. 0u - (crc & 1u) is all
// ones only when the low bit is set, so only then is the polynomial XORed in.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

}  // namespace

// The 8 x 8 PNG's IHDR is made to state other dimensions, and its CRC is recomputed so the header
// stays well formed. The CRC at 29 covers the 17 bytes from 12: the type and 13 bytes of data.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string file = png_file(Picture(8, 8));
  // The signature (8 bytes), then IHDR: length (4), "IHDR" (4), width,
  // height and five more bytes, then the CRC of type and data.
  put_be32(file, 16, width);
  put_be32(file, 20, height);
  put_be32(file, 29, crc32(file.substr(12, 17)));
  return file;
}

// The dimensions are 16-bit big-endian fields after the first FF C0 in the file, while the scan
// data still holds an 8 x 8 picture.
std::string jpeg_claiming(std::uint16_t width, std::uint16_t height) {
  std::string file = jpeg_file(Picture(8, 8), 90);
  // The baseline frame header: FF C0, length (2), precision (1), height
  // (2), width (2).
  const std::size_t sof = file.find("\xff\xc0");
  if (sof == std::string::npos) throw std::runtime_error("no SOF0 marker");
  file[sof + 5] = static_cast<char>(height >> 8);
  file[sof + 6] = static_cast<char>(height & 0xff);
  file[sof + 7] = static_cast<char>(width >> 8);
  file[sof + 8] = static_cast<char>(width & 0xff);
  return file;
}

std::string pdf_text(int lines) {
  // Opens a text object with F1 at 9 points and a 12-point leading, starting at 40, 800. The '
  // operator moves to the next line before showing, and % inside parentheses is string text, not a
  // comment.
  std::string ops = "BT /F1 9 Tf 12 TL 40 800 Td\n";
  for (int i = 0; i < lines; ++i) {
    ops += "(Item " + std::to_string(i + 1) +
           ": consulting services, 3 h at 85.00 EUR, VAT 22 %, total 311.10 EUR @#%&) '\n";
  }
  return ops + "ET\n";
}

// Six objects in the order their references assume: page 3, content 4, form 5 and image 6. The
// form scales the image to the full 595 x 842 page, and only 16 data bytes follow the stated size.
std::string pdf_image_claiming(std::uint32_t width, std::uint32_t height) {
  // Drawn inside a form XObject: the bound looks into them too.
  PdfWriter pdf;
  const int catalog = pdf.add("<</Type/Catalog/Pages 2 0 R>>");
  pdf.add("<</Type/Pages/MediaBox[0 0 595 842]/Count 1/Kids[3 0 R]>>");
  pdf.add("<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Fm 5 0 R>>>>>>");
  pdf.add(stream("", "q /Fm Do Q"));
  pdf.add(stream("/Type/XObject/Subtype/Form/BBox[0 0 595 842]/Resources<</XObject<</Im 6 0 R>>>>",
                 "q 595 0 0 842 0 0 cm /Im Do Q"));
  pdf.add(stream("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                     std::to_string(height) + "/ColorSpace/DeviceGray/BitsPerComponent 1",
                 std::string(16, '\0')));
  return pdf.finish(catalog);
}

// Starts 40 bytes past FF DA and stops before the last two bytes, so the end-of-image marker
// stays.
std::string jpeg_corrupted(const Picture& picture) {
  std::string jpeg = jpeg_file(picture, 90);
  // Past the start of scan (FF DA) and its header, every other byte of the
  // entropy-coded data becomes a marker byte: libjpeg warns of corrupt data.
  const std::size_t scan = jpeg.find("\xff\xda");
  for (std::size_t i = scan + 40; i + 2 < jpeg.size(); i += 2) jpeg[i] = '\xff';
  return jpeg;
}

// The JPEG goes in unchanged with DCTDecode, using the dictionary's width and height, and is drawn
// as a 300-point square at 100, 400.
std::string pdf_of_jpeg(const std::string& jpeg, int width, int height) {
  PdfWriter pdf;
  const int catalog = pdf.add("<</Type/Catalog/Pages 2 0 R>>");
  pdf.add("<</Type/Pages/MediaBox[0 0 595 842]/Count 1/Kids[3 0 R]>>");
  pdf.add("<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Im 5 0 R>>>>>>");
  pdf.add(stream("", "q 300 0 0 300 100 400 cm /Im Do Q"));
  pdf.add(stream("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                     std::to_string(height) +
                     "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/DCTDecode",
                 jpeg));
  return pdf.finish(catalog);
}

// With form_matrix empty, the page runs content directly and the form is empty. Otherwise the page
// only calls /Fm, and the form runs content with that matrix. The form's resources name both the
// image and the form itself, so its content can draw the form again. content_entries go into the
// content stream's dictionary, such as a /Filter.
std::string pdf_with_image(int width, int height, const std::string& entries,
                           const std::string& data, const std::string& content,
                           const std::string& page_entries, const std::string& form_matrix,
                           const std::string& content_entries) {
  PdfWriter pdf;
  const int catalog = pdf.add("<</Type/Catalog/Pages 2 0 R>>");
  pdf.add("<</Type/Pages/MediaBox[0 0 595 842]/Count 1/Kids[3 0 R]>>");
  // The page (3), its content (4), the image (5) and the form (6).
  pdf.add("<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Im 5 0 R/Fm 6 0 R>>>>" +
          page_entries + ">>");
  pdf.add(stream(content_entries, form_matrix.empty() ? content : "q /Fm Do Q"));
  pdf.add(stream("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                     std::to_string(height) + entries,
                 data));
  pdf.add(stream("/Type/XObject/Subtype/Form/BBox[-1000 -1000 2000 2000]/Matrix[" +
                     (form_matrix.empty() ? std::string("1 0 0 1 0 0") : form_matrix) +
                     "]/Resources<</XObject<</Im 5 0 R/Fm 6 0 R>>>>",
                 form_matrix.empty() ? "" : content));
  return pdf.finish(catalog);
}

// The pages have no content or resources and are objects 3 to pages + 2. reserve only sizes the
// buffer ahead, at about ten characters per reference.
std::string pdf_of_pages(int pages) {
  PdfWriter pdf;
  const int catalog = pdf.add("<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  kids.reserve(static_cast<std::size_t>(pages) * 10);
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  pdf.add("<</Type/Pages/MediaBox[0 0 595 842]/Count " + std::to_string(pages) + "/Kids[" +
          kids + "]>>");
  for (int i = 0; i < pages; ++i) pdf.add("<</Type/Page/Parent 2 0 R>>");
  return pdf.finish(catalog);
}

}  // namespace zarnex::testing
